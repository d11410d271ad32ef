#include "ui_find.h"

#include "containers.h"
#include "vd/host_ui.h"

namespace vd::resource {

namespace {

DuiLib::CControlUI* MatchName(DuiLib::CControlUI* control, void* data) {
    const DuiLib::CDuiString& own = control->GetName();
    return (!own.empty() && DuiLib::StrEqNoCase(own.c_str(), static_cast<const char*>(data))) ? control
                                                                                              : nullptr;
}

}  // namespace

DuiLib::CControlUI* FindNamed(DuiLib::CControlUI* root, const char* name) {
    if (!root || IsEmptyText(name)) return nullptr;
    return root->FindControl(MatchName, const_cast<char*>(name), DuiLib::UIFIND_ME_FIRST);
}

CResourceBase* AsResource(DuiLib::CControlUI* control) {
    if (!control || !DuiLib::StrEqNoCase(control->GetClass(), VD_RESOURCE_CLASS)) return nullptr;
    return dynamic_cast<CResourceBase*>(control);
}

}  // namespace vd::resource
