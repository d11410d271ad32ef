// The workers of the view library and the handler that runs them on the UI thread.
#include "view_library.h"

#include <cstring>
#include <vector>

#include "set_res_text.h"
#include "ui_find.h"

namespace vd::resource {

using namespace DuiLib;

ViewLibrary& Library() {
    static ViewLibrary* library = new ViewLibrary;  // lives as long as the process, as its table does
    return *library;
}

HWND ViewLibrary::Window() {
    CPaintManagerUI* pm = PaintManager();
    return pm ? pm->GetPaintWindow() : nullptr;
}

bool ViewLibrary::OnUiThread() const {
    std::thread::id ui = m_uiThread.load();
    return ui == std::thread::id() || ui == std::this_thread::get_id();
}

int ViewLibrary::InitViews(CPaintManagerUI* pm) {
    if (!pm) return -1;
    if (CPaintManagerUI* current = PaintManager()) return current == pm ? 0 : -1;  // once per process
    m_uiThread.store(std::this_thread::get_id());
    m_manager.Context().SetPaintManager(pm);
    AddWorkspace("default_workspace");
    AppendTab("default_workspace", "HexTab", "default_hex_tab", "Device Data", nullptr);
    struct {
        int type;
        const char* name;
    } defaults[] = {{kResResource, "default_resource"},
                    {kResProperty, "default_property"},
                    {kResRunLog, "default_logview"}};
    for (const auto& d : defaults) {
        int index = m_manager.AddRes(d.type);
        if (CResourceBase* container = m_manager.GetRes(index, d.type)) container->SetName(d.name);
    }
    m_manager.AddMessageCallback(VD_CALLBACK_CUSTOM_MESSAGE, &ViewLibrary::OnResMessage, nullptr);
    return 0;
}

int ViewLibrary::AppendTab(const char* workspace, const char* type, const char* name, const char* shown,
                           const char* skin) {
    CResourceBase* target = m_manager.FindResByName(kResWorkspace, workspace);
    return target ? target->AppendItem(type, name, shown, skin) : -1;
}

int ViewLibrary::AddWorkspace(const char* name) {
    int index = m_manager.AddRes(kResWorkspace);
    if (CResourceBase* workspace = m_manager.GetRes(index, kResWorkspace)) workspace->SetName(OrEmpty(name));
    return index;
}

CControlUI* ViewLibrary::FindRes(int type, CControlUI* container, const char* name) {
    return m_manager.Find(type, container, name);
}

int ViewLibrary::SetResText(CControlUI* target, const void* data, int length, int append) {
    return SetResTextWorker(target, data, length, append);
}

int ViewLibrary::AppendResourceTab(const char* name, const char* shown, const char* skin) {
    CResourceBase* pane = m_manager.GetRes(0, kResResource);
    return pane ? pane->AppendItem("ResTab", name, shown, skin) : -1;
}

CContainerUI* ViewLibrary::GetPropertyLayout(int clear) {
    CResourceBase* pane = m_manager.FindResByName(kResProperty, "default_property");
    if (!pane) return nullptr;
    if (clear) {
        CContainerUI* holder = pane->GetLayout() ? pane->GetLayout() : pane;
        holder->RemoveAll();
    }
    return pane->GetLayout();
}

int ViewLibrary::AppendPropertyItem(const char* valueName, const char* label, const char* value,
                                    const char* skin) {
    CResourceBase* pane = m_manager.FindResByName(kResProperty, "default_property");
    return pane ? pane->AppendItem(valueName, label, value, skin) : -1;
}

int ViewLibrary::GetResText(CControlUI* target, char* destination, int size) {
    if (!target || !destination || size < 1) return -1;
    CDuiString text = target->GetText();
    size_t copied = std::min(text.size(), static_cast<size_t>(size) - 1);
    memcpy(destination, text.data(), copied);
    destination[copied] = '\0';
    return text.GetLength();
}

CControlUI* ViewLibrary::FindLayout(int type, CControlUI* container, const char* name) {
    return m_manager.GetLayoutByName(type, container, name);
}

void ViewLibrary::SetBusy(bool busy) {
    CResourceBase* pane = m_manager.GetRes(0, kResResource);
    if (!pane || !pane->GetLayout()) return;
    if (CControlUI* chooser = FindNamed(pane->GetLayout(), "workspace_tab_option"))
        chooser->SetEnabled(!busy);
}

int ViewLibrary::OnResMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL* handled, void*) {
    try {
        return Library().HandleResMessage(message, wParam, lParam, handled);
    } catch (...) {
        return 0;
    }
}

int ViewLibrary::HandleResMessage(UINT message, WPARAM wParam, LPARAM lParam, BOOL* handled) {
    if (message == UM_BUSY_STATE) {
        SetBusy(wParam != 0);
        return 0;
    }
    bool ours = (message >= UM_RES_APPEND_TAB && message <= UM_RES_FIND_LAYOUT);
    if (!ours || (message != UM_RES_GET_PROPERTY_LAYOUT && wParam == 0)) return 0;
    if (handled) *handled = TRUE;
    intptr_t result = -1;
    switch (message) {
        case UM_RES_APPEND_TAB: {
            auto* r = reinterpret_cast<const VdResAppendTabRecord*>(wParam);
            result = AppendTab(r->workspace, r->tab_type, r->tab_name, r->shown_name, r->skin);
            break;
        }
        case UM_RES_ADD_WORKSPACE:
            result = AddWorkspace(reinterpret_cast<const VdResAddWorkspaceRecord*>(wParam)->name);
            break;
        case UM_RES_FIND_RES: {
            auto* r = reinterpret_cast<const VdResFindRecord*>(wParam);
            result = reinterpret_cast<intptr_t>(FindRes(r->type, r->container, r->name));
            break;
        }
        case UM_RES_SET_TEXT: {
            auto* r = reinterpret_cast<const VdResSetTextRecord*>(wParam);
            result = SetResText(r->target, r->data, r->length, r->append);
            break;
        }
        case UM_RES_APPEND_RESOURCE_TAB: {
            auto* r = reinterpret_cast<const VdResAppendResourceTabRecord*>(wParam);
            result = AppendResourceTab(r->name, r->shown_name, r->skin);
            break;
        }
        case UM_RES_APPEND_PROPERTY_ITEM: {
            auto* r = reinterpret_cast<const VdResAppendPropertyItemRecord*>(wParam);
            result = AppendPropertyItem(r->value_name, r->label, r->value, r->skin);
            break;
        }
        case UM_RES_GET_PROPERTY_LAYOUT:
            result = reinterpret_cast<intptr_t>(GetPropertyLayout(static_cast<int>(wParam)));
            break;
        case UM_RES_GET_TEXT: {
            auto* r = reinterpret_cast<const VdResGetTextRecord*>(wParam);
            result = GetResText(r->target, r->destination, r->size);
            break;
        }
        case UM_RES_FIND_LAYOUT: {
            auto* r = reinterpret_cast<const VdResFindRecord*>(wParam);
            result = reinterpret_cast<intptr_t>(FindLayout(r->type, r->container, r->name));
            break;
        }
        default:
            break;
    }
    if (lParam) *reinterpret_cast<intptr_t*>(lParam) = result;
    return 0;
}

}  // namespace vd::resource
