// VardoResource: the workspace and view library module.
#include "vd/export.h"
#include "view_library.h"

VD_EXPORT const HostUiInterface* GetInterface(const void* /*unused*/) {
    return vd::resource::HostUiTable();
}
