// A small module for the loader and plug-in centre tests: its table answers a fixed number and
// remembers the GUID text its GetInterface was given.
#include <string.h>

#include <string>

#include "platform/module.h"
#include "vd/export.h"

namespace {
struct TestModuleInterface {
    int (*Answer)(void);
    const char* (*LastGuid)(void);
    const char* (*Folder)(void);
};

std::string g_last_guid;  // the module's own state: what its GetInterface was last given
std::string g_folder;

int answer() {
    return 42;
}
const char* last_guid() {
    return g_last_guid.c_str();
}
const char* folder() {
    g_folder = vd_this_module_dir();
    return g_folder.c_str();
}

const TestModuleInterface kTable = {answer, last_guid, folder};
}  // namespace

VD_EXPORT const void* GetInterface(const char* guid) {
    g_last_guid = guid ? guid : "";
    return &kTable;
}
