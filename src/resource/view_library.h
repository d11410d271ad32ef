#pragma once
// The view library behind HostUiInterface: its one manager, the workers that run on the UI thread
// and the handler that takes the marshalled calls there. The table's slots (host_ui_table.cpp)
// pack their arguments and send them to the main window; the main window hands the message back
// through ForwardCustomMessage, which reaches OnResMessage.
#include <atomic>
#include <thread>

#include "res_manager.h"
#include "vd/host_ui.h"

namespace vd::resource {

class ViewLibrary {
  public:
    ViewLibrary() = default;
    ViewLibrary(const ViewLibrary&) = delete;
    ViewLibrary& operator=(const ViewLibrary&) = delete;

    CResManager& Manager() { return m_manager; }
    DuiLib::CPaintManagerUI* PaintManager() { return m_manager.Context().PaintManager(); }
    // The window the marshalled calls are sent to: the paint manager's window (NULL before InitViews).
    HWND Window();
    // True on the thread that ran InitViews (and before it, on any thread).
    bool OnUiThread() const;

    int InitViews(DuiLib::CPaintManagerUI* pm);

    // Workers; they run on the UI thread.
    int AppendTab(const char* workspace, const char* type, const char* name, const char* shown,
                  const char* skin);
    int AddWorkspace(const char* name);
    DuiLib::CControlUI* FindRes(int type, DuiLib::CControlUI* container, const char* name);
    int SetResText(DuiLib::CControlUI* target, const void* data, int length, int append);
    int AppendResourceTab(const char* name, const char* shown, const char* skin);
    DuiLib::CContainerUI* GetPropertyLayout(int clear);
    int AppendPropertyItem(const char* valueName, const char* label, const char* value, const char* skin);
    int GetResText(DuiLib::CControlUI* target, char* destination, int size);
    DuiLib::CControlUI* FindLayout(int type, DuiLib::CControlUI* container, const char* name);
    // UM_BUSY_STATE: the resource pane's chooser is disabled while busy.
    void SetBusy(bool busy);

    // The custom-message callback registered first by InitViews.
    static int OnResMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL* handled, void* user);
    int HandleResMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL* handled);

  private:
    CResManager m_manager;
    std::atomic<std::thread::id> m_uiThread{};  // set by InitViews
};

// The process's view library (created on first use, never released).
ViewLibrary& Library();

// The static table (GetInterface answers it).
const HostUiInterface* HostUiTable();

}  // namespace vd::resource
