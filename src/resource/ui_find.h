#pragma once
// Small lookups in the kit's control tree shared by the containers and the tabs.
#include "ui/kit.h"

namespace vd::resource {

class CResourceBase;

// The control named `name` (ignoring case) in the tree of `root`, `root` itself included. Each
// control is tested before its children, so a page stack or option strip is found without walking
// the pages below it (a hex page holds one row per 32 bytes). NULL for a NULL root or empty name.
DuiLib::CControlUI* FindNamed(DuiLib::CControlUI* root, const char* name);

// The library's own container or tab behind a control pointer, or NULL: the class name is
// "VardoResource" (ignoring case) and the object is one of ours.
CResourceBase* AsResource(DuiLib::CControlUI* control);

// Text of a possibly NULL C string.
inline const char* OrEmpty(const char* text) {
    return text ? text : "";
}
inline bool IsEmptyText(const char* text) {
    return !text || !*text;
}

}  // namespace vd::resource
