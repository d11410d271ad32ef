#pragma once
// The plug-in centre ("Bollard", also serving as "VdPluginVector"): loads a module named by a
// PluginTableRow and hands out the interface table of a loaded module by its GUID text.
#include <stddef.h>

#ifdef __cplusplus
extern "C" {
#endif

// One row of a module-loading table (324 bytes, read by the plug-in centre).
typedef struct PluginTableRow {
    char guid[64];     // interface GUID text without braces, NUL-terminated
    char module[260];  // bare module file name ("VardoCommand.dll"), NUL-terminated
} PluginTableRow;

typedef struct PluginCenterInterface {
    // Slot 0: loads the row's module from the program directory (a module already loaded for that
    // GUID counts as loaded). Answers non-zero when the module is loaded, 0 on failure.
    int (*LoadPlugin)(const PluginTableRow* row);
    // Slot 1: the interface table of the module loaded for `guid` (GUID text matched without regard
    // to case): the result of the module's GetInterface(guid). NULL when no such module is loaded.
    void* (*QueryInterface)(const char* guid);
} PluginCenterInterface;

// The export "GetPluginMan" of the plug-in centre module.
typedef const PluginCenterInterface* (*GetPluginManFn)(void);
// The export "GetInterface" of every module (most ignore the argument).
typedef void* (*ModuleGetInterfaceFn)(const char* guid);

#ifdef __cplusplus
}
static_assert(sizeof(PluginTableRow) == 324);
static_assert(offsetof(PluginTableRow, module) == 64);
#endif
