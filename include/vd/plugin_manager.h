#pragma once
// PluginManagerInterface: the table of the plug-in manager "VardoPluginManager", which loads the tool
// plug-ins and hands each the five host tables.
//
// Where plug-ins live: every folder directly below "<program dir>/plugins/" is one plug-in, and the
// folder <name> holds its module "<name>.so" (the base name matched without regard to case) beside
// its own language file and whatever else it needs:
//   bin/plugins/VardoFuncExecute/VardoFuncExecute.so
//   bin/plugins/VardoFuncExecute/Quoin.so, lang.ini
// Folders are taken in byte order of their names; hidden folders (".name") are skipped.
#include "vd/plugin.h"

#ifdef __cplusplus
extern "C" {
#endif

// The GUID text under which the plug-in centre hands out this table (module "VardoPluginManager.dll").
#define VD_PLUGIN_MANAGER_GUID "46AA39FC-7CAA-44AE-BD81-FBE4A4683B02"
// The plug-in folder below the program directory.
#define VD_PLUGIN_FOLDER "plugins"

typedef struct PluginManagerInterface {
    // Slot 0: loads every plug-in of the plug-in folder and calls its Init with the block's five
    // tables, on the calling thread, before returning. The block is only read during the call. A
    // plug-in whose module, GetInterface, table or Init slot cannot be had is skipped (and unloaded)
    // with a log line; one whose Init answers non-zero is logged and stays loaded (it may already
    // have registered callbacks). Answers the number of plug-ins whose Init answered 0, or -1 for a
    // NULL block or a second call (plug-ins are initialised once per process).
    int (*InitPluginManager)(const HostInterfaceBlock* block);
} PluginManagerInterface;

// The export "GetInterface"; the argument is ignored.
typedef const PluginManagerInterface* (*PluginManagerGetInterfaceFn)(const void* unused);

#ifdef __cplusplus
}
#endif
