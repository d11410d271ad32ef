// The containers: workspace, resource pane, property pane and run log.
#include "containers.h"

#include "ui_find.h"
#include "vd/host_ui.h"
#include "view_context.h"
#include "work_tabs.h"

namespace vd::resource {

using namespace DuiLib;

namespace {

const char* kNavigationImage = "file='navigationbar.bmp' source='0,0,18,18' corner='1,1,1,1'";

// Builds `skin` with the main window's paint manager and adds it to the window's `frame`; the new
// tree, or NULL (and nothing added).
CContainerUI* BuildIntoFrame(CPaintManagerUI* pm, const char* skin, const char* frame) {
    if (!pm) return nullptr;
    auto* target = dynamic_cast<CContainerUI*>(pm->FindControl(frame));
    if (!target) return nullptr;
    CDialogBuilder builder;
    CControlUI* built = builder.Create(skin, nullptr, nullptr, pm);
    auto* layout = dynamic_cast<CContainerUI*>(built);
    if (!layout || !target->Add(layout)) {
        delete built;
        return nullptr;
    }
    return layout;
}

}  // namespace

// ---- CResourceBase ----

LPCTSTR CResourceBase::GetClass() const {
    return VD_RESOURCE_CLASS;
}

void* CResourceBase::GetInterface(LPCTSTR pstrName) {
    if (StrEqNoCase(pstrName, VD_RESOURCE_CLASS)) return this;
    return CContainerUI::GetInterface(pstrName);
}

int CResourceBase::AppendItem(const char*, const char*, const char*, const char*) {
    return -2;
}

CControlUI* CResourceBase::FindItem(const char* name) {
    return FindNamed(m_layout ? static_cast<CControlUI*>(m_layout) : this, name);
}

// ---- CResTabHolder ----

CResTabHolder::~CResTabHolder() = default;

CControlUI* CResTabHolder::FindItem(const char* name) {
    if (!name) return nullptr;
    for (auto& tab : m_tabs)
        if (StrEqNoCase(tab->GetName().c_str(), name)) return tab.get();
    return nullptr;
}

int CResTabHolder::AddTab(const char* type, const char* group, const char* name, const char* shown,
                          const char* skin) {
    std::unique_ptr<CWorkTabBase> tab = CreateWorkTab(m_context, type);
    if (!tab) return -1;
    tab->SetOwner(m_layout);
    tab->SetName(OrEmpty(name));
    if (group) tab->SetGroup(group);
    if (tab->LoadTab(name, shown, skin) != 0) return -1;  // the tab is deleted here
    m_tabs.push_back(std::move(tab));
    return static_cast<int>(m_tabs.size()) - 1;
}

// ---- CResWorkspace ----

bool CResWorkspace::Create() {
    m_layout = BuildIntoFrame(m_context.PaintManager(), "workspace.xml", "workspaces_frame");
    return m_layout != nullptr;
}

int CResWorkspace::AppendItem(const char* type, const char* name, const char* shown, const char* skin) {
    int index = AddTab(type, "default_res_group", name, shown, skin);
    if (index >= 0) m_tabs[static_cast<size_t>(index)]->Refresh();
    return index;
}

// ---- CResResource ----

bool CResResource::Create() {
    m_layout = BuildIntoFrame(m_context.PaintManager(), "resworkspace.xml", "resource_frame");
    return m_layout != nullptr;
}

int CResResource::AppendItem(const char*, const char* name, const char* shown, const char* skin) {
    return AddTab("ResTab", nullptr, name, shown, skin);
}

// ---- CResProperty ----

bool CResProperty::Create() {
    CPaintManagerUI* pm = m_context.PaintManager();
    if (!pm) return false;
    auto* root = dynamic_cast<CContainerUI*>(pm->FindControl("property_root"));
    if (!root) return false;
    if (auto* strip = dynamic_cast<CContainerUI*>(pm->FindControl("property_root_option"))) {
        auto* option = new COptionUI;
        option->SetName("property");
        option->SetText("property");
        option->SetBorderSize(2);
        int width = strip->GetFixedWidth() - 2;
        option->SetFixedWidth(width > 0 ? width : 0);
        option->SetNormalImage(kNavigationImage);
        option->SetSelectedImage(kNavigationImage);
        if (!strip->Add(option)) delete option;
    }
    m_layout = root;
    return true;
}

int CResProperty::AppendItem(const char* valueName, const char* label, const char* value, const char* skin) {
    CPaintManagerUI* pm = m_context.PaintManager();
    if (!m_layout || !pm) return -1;
    const char* file = IsEmptyText(skin) ? "default_property_item.xml" : skin;
    CDialogBuilder builder;
    CControlUI* item = builder.Create(file, nullptr, nullptr, pm);
    if (!item) return -1;
    // Named before the item joins the window, so the value control is registered under its name.
    if (CControlUI* valueControl = FindNamed(item, "property_item_value")) {
        valueControl->SetName(OrEmpty(valueName));
        valueControl->SetText(OrEmpty(value));
    }
    if (CControlUI* nameControl = FindNamed(item, "property_item_name")) nameControl->SetText(OrEmpty(label));
    if (!m_layout->Add(item)) {
        delete item;
        return -1;
    }
    m_items.push_back(item);
    return static_cast<int>(m_items.size()) - 1;
}

// ---- CResRunLog ----

bool CResRunLog::Create() {
    CPaintManagerUI* pm = m_context.PaintManager();
    if (!pm) return false;
    auto* view = dynamic_cast<CContainerUI*>(pm->FindControl("SimpleLogView"));
    if (!view) return false;
    m_text = FindNamed(view, "runlog_view");
    if (!m_text) return false;
    m_layout = view;
    return true;
}

CDuiString CResRunLog::GetText() const {
    return m_text ? m_text->GetText() : CDuiString();
}

void CResRunLog::SetText(LPCTSTR text) {
    if (!m_text) return;
    m_text->SetText(text);
    m_text->Invalidate();
    if (auto* scrolled = dynamic_cast<CContainerUI*>(m_text)) {
        // The control measures its text as it changes once it has a place; before the first layout
        // of the window the range is not known yet, so lay out once then.
        const RECT& rc = m_text->GetPos();
        if (rc.right <= rc.left || rc.bottom <= rc.top) {
            if (CPaintManagerUI* pm = m_text->GetManager()) pm->UpdateLayout();
        }
        SIZE range = scrolled->GetScrollRange();
        scrolled->SetScrollPos(SIZE{scrolled->GetScrollPos().cx, range.cy});
    }
}

}  // namespace vd::resource
