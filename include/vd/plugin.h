#pragma once
// PluginInterface: the table every tool plug-in and every test-case library hands out from its export
// GetInterface, with the records that cross that boundary: PluginInfo, tag_CONTROLINFO, RunContext,
// the ResultCallback and the HostInterfaceBlock of the five host tables.
//
// Layouts: PluginInfo (2932 bytes) and tag_CONTROLINFO (660 bytes) hold no pointers and keep their
// byte layout exactly. RunContext holds pointers and keeps its fields in order with natural 64-bit
// alignment (1016 bytes on 64 bits); its sizes and offsets are asserted at the end of this file.
// Every text is zero-terminated, narrow, in the process code page.
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The host tables, declared by their own headers (host_ui.h, device_command.h, device_list.h,
// image.h, adb.h).
typedef struct HostUiInterface HostUiInterface;
typedef struct DeviceCommandInterface DeviceCommandInterface;
typedef struct DeviceListInterface DeviceListInterface;
typedef struct ImageInterface ImageInterface;
typedef struct AdbInterface AdbInterface;

// Device stages a test-case library may name in PluginInfo.stage.
#define VD_PLUGIN_STAGE_FEL "FEL"
#define VD_PLUGIN_STAGE_FES "FES"
#define VD_PLUGIN_STAGE_ANDROID "Android"
#define VD_PLUGIN_STAGE_NEVER "unknow"  // a case that never runs

// What GetInfo fills (2932 bytes).
typedef struct PluginInfo {
    char author[260];        // author, shown in the case list's tooltip
    char date[260];          // release date "year/month/day", shown in the tooltip
    char description[1024];  // what the case does, shown in the tooltip
    char guid[1024];         // GUID text of the library (its own use)
    char module[260];        // module name (its own use)
    char stage[100];         // "FEL", "FES", "Android"; "unknow" = never runs
    int32_t stop_enable;     // non-zero: the runner enables its stop button when Run returns
} PluginInfo;

// Property row kinds of tag_CONTROLINFO.type.
#define VD_CONTROL_TYPE_EDIT "edit"  // the default
#define VD_CONTROL_TYPE_SAVE_BUTTON "save_button"
#define VD_CONTROL_TYPE_OPEN_BUTTON "open_button"

// One row of a case property INI file (660 bytes).
typedef struct tag_CONTROLINFO {
    char type[100];    // "edit" (default), "save_button" or "open_button"
    char name[100];    // row label
    char relate[100];  // button rows: the name of the row whose value receives the chosen file
    char ext[100];     // carried, not interpreted
    char value[260];   // the row's value
} tag_CONTROLINFO;

// The run block the runner hands to a test-case library's Run. The runner sets every field before
// each run: the texts (cut to fit, keeping the zero), read_size 0, start_address NULL, rw_type "flash",
// save_path an empty text. The library may set read_size and point start_address and save_path at
// texts of its own. Valid until the next run starts.
typedef struct RunContext {
    char case_name[200];        // name of the test case
    char case_ini_path[260];    // <program dir>/functions/base/<platform>/<case>.ini
    char image_path[260];       // firmware image path shown in the main window at the run
    char device_name[264];      // device-interface path (FEL/FES) or adb serial (Android)
    int32_t read_size;          // 0 from the runner; set by the library
    const char* start_address;  // NULL from the runner; set by the library
    const char* rw_type;        // "flash"
    const char* save_path;      // "" from the runner; the library may point it at its save row
} RunContext;

// Tab names a library passes to the ResultCallback.
#define VD_RESULT_TAB_LIST "default_list_tab"  // data: one 32776-byte list-tab record
#define VD_RESULT_TAB_TEXT "default_text_tab"  // data: a zero-terminated text for the run log
#define VD_RESULT_TAB_HEX "default_hex_tab"    // data: bytes for the hex view
enum { VD_RESULT_LIST_RECORD_SIZE = 32776 };

// Hands a result of Run to the runner's views; callable from any thread; answers 0. A NULL tab name
// or a length <= 0 is ignored.
typedef int (*ResultCallback)(const void* data, int32_t length, const char* tab_name);

// The table of GetInterface. A slot a module does not implement is NULL; the table is static and
// never changes.
typedef struct PluginInterface {
    // Slot 0: receives the five host tables in HostInterfaceBlock order and keeps them for the life
    // of the process (test-case libraries are given only the first four; the fifth is NULL then).
    // 0 = ready. Called once, on the UI thread.
    int (*Init)(const HostUiInterface* ui, const DeviceCommandInterface* command,
                const DeviceListInterface* devices, const ImageInterface* image, const AdbInterface* adb);
    // Slot 1: runs a test case on the caller's thread; the result is not looked at.
    int (*Run)(RunContext* context, ResultCallback callback);
    // Slot 2: asks a running case to stop; the result is not looked at.
    int (*Stop)(void);
    // Slot 3: fills the caller's PluginInfo; 0 = filled.
    int (*GetInfo)(PluginInfo* info);
} PluginInterface;

// The export "GetInterface" of a plug-in or test-case library; the argument is ignored (callers
// pass NULL) and every call returns the same table.
typedef const PluginInterface* (*PluginGetInterfaceFn)(const void* unused);

// The five host tables, in the order Init takes them. The main program fills one and lends it to the
// plug-in manager for the duration of InitPluginManager.
typedef struct HostInterfaceBlock {
    const HostUiInterface* ui;
    const DeviceCommandInterface* command;
    const DeviceListInterface* devices;
    const ImageInterface* image;
    const AdbInterface* adb;
} HostInterfaceBlock;

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
#define VD_PLUGIN_ASSERT static_assert
#else
#define VD_PLUGIN_ASSERT _Static_assert
#endif
VD_PLUGIN_ASSERT(sizeof(PluginInfo) == 2932, "PluginInfo size");
VD_PLUGIN_ASSERT(offsetof(PluginInfo, date) == 260, "PluginInfo.date");
VD_PLUGIN_ASSERT(offsetof(PluginInfo, description) == 520, "PluginInfo.description");
VD_PLUGIN_ASSERT(offsetof(PluginInfo, guid) == 1544, "PluginInfo.guid");
VD_PLUGIN_ASSERT(offsetof(PluginInfo, module) == 2568, "PluginInfo.module");
VD_PLUGIN_ASSERT(offsetof(PluginInfo, stage) == 2828, "PluginInfo.stage");
VD_PLUGIN_ASSERT(offsetof(PluginInfo, stop_enable) == 2928, "PluginInfo.stop_enable");

VD_PLUGIN_ASSERT(sizeof(tag_CONTROLINFO) == 660, "tag_CONTROLINFO size");
VD_PLUGIN_ASSERT(offsetof(tag_CONTROLINFO, name) == 100, "tag_CONTROLINFO.name");
VD_PLUGIN_ASSERT(offsetof(tag_CONTROLINFO, relate) == 200, "tag_CONTROLINFO.relate");
VD_PLUGIN_ASSERT(offsetof(tag_CONTROLINFO, ext) == 300, "tag_CONTROLINFO.ext");
VD_PLUGIN_ASSERT(offsetof(tag_CONTROLINFO, value) == 400, "tag_CONTROLINFO.value");

// RunContext on 64 bits: the texts as specified, then read_size, then the three pointers each on an
// 8-byte boundary (4 bytes of padding after read_size).
VD_PLUGIN_ASSERT(sizeof(void*) == 8, "the workbench is built for 64-bit targets");
VD_PLUGIN_ASSERT(offsetof(RunContext, case_ini_path) == 200, "RunContext.case_ini_path");
VD_PLUGIN_ASSERT(offsetof(RunContext, image_path) == 460, "RunContext.image_path");
VD_PLUGIN_ASSERT(offsetof(RunContext, device_name) == 720, "RunContext.device_name");
VD_PLUGIN_ASSERT(offsetof(RunContext, read_size) == 984, "RunContext.read_size");
VD_PLUGIN_ASSERT(offsetof(RunContext, start_address) == 992, "RunContext.start_address");
VD_PLUGIN_ASSERT(offsetof(RunContext, rw_type) == 1000, "RunContext.rw_type");
VD_PLUGIN_ASSERT(offsetof(RunContext, save_path) == 1008, "RunContext.save_path");
VD_PLUGIN_ASSERT(sizeof(RunContext) == 1016, "RunContext size");

VD_PLUGIN_ASSERT(sizeof(PluginInterface) == 4 * sizeof(void*), "PluginInterface has 4 slots");
VD_PLUGIN_ASSERT(sizeof(HostInterfaceBlock) == 5 * sizeof(void*), "HostInterfaceBlock holds 5 tables");
#undef VD_PLUGIN_ASSERT
