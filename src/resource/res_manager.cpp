// CResManager: containers by type, lookups by type and name, and the callback lists.
#include "res_manager.h"

#include <utility>

#include "ui_find.h"
#include "work_tabs.h"

namespace vd::resource {

using namespace DuiLib;

namespace {

template <typename Container>
std::unique_ptr<CResourceBase> MakeContainer(ViewContext& context) {
    auto container = std::make_unique<Container>(context);
    if (!container->Create()) return nullptr;
    return container;
}

}  // namespace

std::vector<std::unique_ptr<CResourceBase>>* CResManager::ListOf(int type) {
    return const_cast<std::vector<std::unique_ptr<CResourceBase>>*>(std::as_const(*this).ListOf(type));
}

const std::vector<std::unique_ptr<CResourceBase>>* CResManager::ListOf(int type) const {
    switch (type) {
        case kResWorkspace:
            return &m_workspaces;
        case kResResource:
            return &m_resources;
        case kResProperty:
            return &m_properties;
        case kResRunLog:
            return &m_runLogs;
        default:
            return nullptr;
    }
}

int CResManager::AddRes(int type) {
    auto* list = ListOf(type);
    if (!list) return -1;
    std::unique_ptr<CResourceBase> container;
    switch (type) {
        case kResWorkspace:
            container = MakeContainer<CResWorkspace>(m_context);
            break;
        case kResResource:
            container = MakeContainer<CResResource>(m_context);
            break;
        case kResProperty:
            container = MakeContainer<CResProperty>(m_context);
            break;
        default:
            container = MakeContainer<CResRunLog>(m_context);
            break;
    }
    if (!container) return -1;
    list->push_back(std::move(container));
    return static_cast<int>(list->size()) - 1;
}

CResourceBase* CResManager::GetRes(int index, int type) const {
    const auto* list = ListOf(type);
    if (!list || index < 0 || static_cast<size_t>(index) >= list->size()) return nullptr;
    return (*list)[static_cast<size_t>(index)].get();
}

CResourceBase* CResManager::FindResByName(int type, const char* name) const {
    const auto* list = ListOf(type);
    if (!list || !name) return nullptr;
    for (const auto& c : *list)
        if (StrEqNoCase(c->GetName().c_str(), name)) return c.get();
    return nullptr;
}

CControlUI* CResManager::FindByTypeAndName(int type, const char* name) const {
    switch (type) {
        case kResWorkspace:
            return FindResByName(kResWorkspace, name);
        case kResResource: {
            CResourceBase* pane = FindResByName(kResResource, "default_resource");
            return pane ? pane->FindItem(name) : nullptr;
        }
        case kResProperty: {
            CResourceBase* pane = FindResByName(kResProperty, "default_property");
            if (!pane) return nullptr;
            return IsEmptyText(name) ? pane : pane->FindItem(name);
        }
        case kResRunLog:
            return FindResByName(kResRunLog, "default_logview");
        default:
            return nullptr;
    }
}

CControlUI* CResManager::Find(int type, CControlUI* container, const char* name) const {
    if (container) {
        if (CResourceBase* own = AsResource(container)) return own->FindItem(name);
        return FindNamed(container, name);
    }
    if (type < kResWorkspace || type > kResRunLog) return nullptr;
    return FindByTypeAndName(type, name);
}

CControlUI* CResManager::GetLayoutByName(int type, CControlUI* container, const char* name) const {
    CControlUI* found = container ? Find(type, container, name) : FindByTypeAndName(type, name);
    if (CResourceBase* own = AsResource(found)) return own->GetLayout();
    return found;
}

void CResManager::AddNotifyCallback(NotifyCallback callback, void* user) {
    m_notify.push_back(CallbackEntry{VD_CALLBACK_NOTIFY, callback, nullptr, user});
}

void CResManager::AddMessageCallback(int kind, MessageCallback callback, void* user) {
    CallbackEntry entry{kind, nullptr, callback, user};
    if (kind == VD_CALLBACK_MESSAGE) m_message.push_back(entry);
    if (kind == VD_CALLBACK_CUSTOM_MESSAGE) m_custom.push_back(entry);
}

size_t CResManager::CallbackCount(int kind) const {
    switch (kind) {
        case VD_CALLBACK_NOTIFY:
            return m_notify.size();
        case VD_CALLBACK_MESSAGE:
            return m_message.size();
        case VD_CALLBACK_CUSTOM_MESSAGE:
            return m_custom.size();
        default:
            return 0;
    }
}

void CResManager::RelayNotify(TNotifyUI* notification) {
    // By index: a callback may register another, which this walk then reaches too.
    for (size_t i = 0; i < m_notify.size(); ++i) {
        CallbackEntry entry = m_notify[i];
        if (entry.notify) entry.notify(notification, entry.user);
    }
}

void CResManager::RelayMessage(int kind, UINT message, WPARAM wParam, LPARAM lParam, BOOL* handled) {
    std::vector<CallbackEntry>& list = kind == VD_CALLBACK_MESSAGE ? m_message : m_custom;
    for (size_t i = 0; i < list.size(); ++i) {
        CallbackEntry entry = list[i];
        if (entry.message) entry.message(message, wParam, lParam, handled, entry.user);
    }
}

}  // namespace vd::resource
