#pragma once
// CResManager: the registry of the view library. It creates and keeps the containers that stand
// for the main window's panes, finds them and their tabs by type and name, and holds the callback
// lists that the main window's notifications and messages are relayed to. UI thread only.
#include <memory>
#include <vector>

#include "containers.h"
#include "vd/host_ui.h"
#include "view_context.h"

namespace vd::resource {

struct CallbackEntry {
    int kind;                         // VD_CALLBACK_NOTIFY, VD_CALLBACK_MESSAGE or VD_CALLBACK_CUSTOM_MESSAGE
    NotifyCallback notify = nullptr;  // kind VD_CALLBACK_NOTIFY
    MessageCallback message = nullptr;  // the two message kinds
    void* user = nullptr;               // handed back on every call
};

class CResManager {
  public:
    CResManager() = default;
    CResManager(const CResManager&) = delete;
    CResManager& operator=(const CResManager&) = delete;

    ViewContext& Context() { return m_context; }

    // Creates a container of the type (4, 8, 16, 64) and answers its position in the type's list;
    // -1 for any other type or when its skin or window controls are missing.
    int AddRes(int type);
    // The container at `index` of the type's list, or NULL.
    CResourceBase* GetRes(int index, int type) const;
    // The first container of the type whose name equals `name`, ignoring case, or NULL.
    CResourceBase* FindResByName(int type, const char* name) const;
    // Lookup by type and name without a container (FindRes).
    DuiLib::CControlUI* FindByTypeAndName(int type, const char* name) const;
    // FindRes with or without a container.
    DuiLib::CControlUI* Find(int type, DuiLib::CControlUI* container, const char* name) const;
    // FindLayout: as Find, but a container or tab of the library answers its layout.
    DuiLib::CControlUI* GetLayoutByName(int type, DuiLib::CControlUI* container, const char* name) const;

    // Callback lists, in registration order; no duplicate check, nothing is ever removed.
    void AddNotifyCallback(NotifyCallback callback, void* user);
    // kind VD_CALLBACK_MESSAGE or VD_CALLBACK_CUSTOM_MESSAGE.
    void AddMessageCallback(int kind, MessageCallback callback, void* user);
    // Calls every entry of the kind (skipping NULL functions), entries added meanwhile included.
    void RelayNotify(DuiLib::TNotifyUI* notification);
    void RelayMessage(int kind, UINT message, WPARAM wParam, LPARAM lParam, BOOL* handled);
    size_t CallbackCount(int kind) const;

  private:
    std::vector<std::unique_ptr<CResourceBase>>* ListOf(int type);
    const std::vector<std::unique_ptr<CResourceBase>>* ListOf(int type) const;

    ViewContext m_context;
    std::vector<std::unique_ptr<CResourceBase>> m_workspaces;
    std::vector<std::unique_ptr<CResourceBase>> m_resources;
    std::vector<std::unique_ptr<CResourceBase>> m_properties;
    std::vector<std::unique_ptr<CResourceBase>> m_runLogs;
    std::vector<CallbackEntry> m_notify;
    std::vector<CallbackEntry> m_message;
    std::vector<CallbackEntry> m_custom;
};

}  // namespace vd::resource
