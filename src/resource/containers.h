#pragma once
// The view library's containers: controllers that stand for a pane of the main window. Each builds
// or finds its control tree in the window (its layout) and is itself never shown.
#include <memory>
#include <string>
#include <vector>

#include "ui/kit.h"

namespace vd::resource {

class ViewContext;

// Resource types (the values of FindRes and FindLayout).
enum ResType { kResWorkspace = 4, kResResource = 8, kResProperty = 16, kResRunLog = 64 };

class CResourceBase : public DuiLib::CContainerUI {
  public:
    explicit CResourceBase(ViewContext& context) : m_context(context) {}
    ~CResourceBase() override = default;

    // Every container and tab answers "VardoResource"; that is how the library tells them apart
    // from ordinary controls.
    DuiLib::LPCTSTR GetClass() const override;
    void* GetInterface(DuiLib::LPCTSTR pstrName) override;

    // Four texts whose meaning depends on the class; the base answers -2 (not supported).
    virtual int AppendItem(const char* a, const char* b, const char* c, const char* d);
    // The item of that name: the base looks inside its layout (itself without one).
    virtual DuiLib::CControlUI* FindItem(const char* name);
    virtual int GetIndex() const { return m_index; }
    virtual void SetIndex(int index) { m_index = index; }
    virtual DuiLib::CControlUI* GetOwner() const { return m_owner; }
    virtual void SetOwner(DuiLib::CControlUI* owner) { m_owner = owner; }
    virtual DuiLib::CContainerUI* GetLayout() const { return m_layout; }
    virtual void SetLayout(DuiLib::CContainerUI* layout) { m_layout = layout; }
    // Tabs bring themselves to the front; containers do nothing.
    virtual void Refresh() {}

  protected:
    ViewContext& m_context;
    int m_index = 0;
    DuiLib::CControlUI* m_owner = nullptr;
    DuiLib::CContainerUI* m_layout = nullptr;
};

class CWorkTabBase;

// A holder of tabs: the workspace (work tabs) and the resource pane (resource tabs).
class CResTabHolder : public CResourceBase {
  public:
    using CResourceBase::CResourceBase;
    ~CResTabHolder() override;
    // The tab whose name equals `name`, ignoring case.
    DuiLib::CControlUI* FindItem(const char* name) override;
    size_t TabCount() const { return m_tabs.size(); }

  protected:
    // Creates, loads and keeps a tab of `type`; its position, or -1.
    int AddTab(const char* type, const char* group, const char* name, const char* shown, const char* skin);

    std::vector<std::unique_ptr<CWorkTabBase>> m_tabs;
};

// The workspace: "workspace.xml" in "workspaces_frame", holding work tabs.
class CResWorkspace : public CResTabHolder {
  public:
    using CResTabHolder::CResTabHolder;
    bool Create();
    // (tab type, tab name, shown name, skin) -> index of the tab or -1.
    int AppendItem(const char* type, const char* name, const char* shown, const char* skin) override;
};

// The resource pane: "resworkspace.xml" in "resource_frame", holding resource tabs chosen from a
// drop-down list.
class CResResource : public CResTabHolder {
  public:
    using CResTabHolder::CResTabHolder;
    bool Create();
    // (tab type, name, shown name, skin) -> index or -1; always a "ResTab" whatever the type.
    int AppendItem(const char* type, const char* name, const char* shown, const char* skin) override;
};

// The property pane: rows built from item skins in the window's "property_root".
class CResProperty : public CResourceBase {
  public:
    using CResourceBase::CResourceBase;
    bool Create();
    // (value name, label, value, skin) -> index counted from the pane's creation, or -1.
    int AppendItem(const char* valueName, const char* label, const char* value, const char* skin) override;

  private:
    std::vector<DuiLib::CControlUI*> m_items;  // every row appended, also after the pane was cleared
};

// The run log: the window's "SimpleLogView" with its text control "runlog_view".
class CResRunLog : public CResourceBase {
  public:
    using CResourceBase::CResourceBase;
    bool Create();
    DuiLib::CDuiString GetText() const override;
    // Sets the log text and scrolls to its end.
    void SetText(DuiLib::LPCTSTR text) override;

  private:
    DuiLib::CControlUI* m_text = nullptr;
};

}  // namespace vd::resource
