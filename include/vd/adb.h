#pragma once
// AdbInterface: the table of the adb client "Lanyard". The workbench uses slot 0 (start), slot 11
// (device list) and the command slots 12 and 13; slots 1 to 10 are never called.
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

// The GUID text under which the plug-in centre hands out this table (module "Lanyard.dll").
#define VD_ADB_INTERFACE_GUID "8C6B9EBF-2B1B-4180-A198-47D644F0F985"

enum {
    VD_ADB_LIST_MAX = 32,  // entries of an AdbDeviceList
    VD_ADB_SERIAL_WIDTH = 128,
    VD_ADB_STATE_READY = 1,  // AdbDeviceEntry.state of a device that answers ("device")
};

typedef struct AdbDeviceEntry {
    char serial[128];  // NUL-terminated adb serial
    int32_t state;     // 1 = ready; any other value: present but not usable (offline, unauthorized, ...)
    int32_t reserved;  // 0
} AdbDeviceEntry;

// The list ListAdbDevices fills; callers zero it first and read at most the first 32 entries,
// whatever count says.
typedef struct AdbDeviceList {
    int32_t count;
    AdbDeviceEntry entries[32];
} AdbDeviceList;

typedef struct AdbInterface {
    // Slot 0: starts the client (finds the adb program, starts its server when needed).
    // 0 success, -1 failure; callers do not look at it.
    int (*InitAdb)(void);
    void* reserved[10];  // slots 1 to 10: never called
    // Slot 11: lists the attached devices into the caller's zeroed list. 0 success, -1 failure
    // (no adb, no server); on failure the list may be left as it came.
    int (*ListAdbDevices)(AdbDeviceList* list);
    // Slot 12: runs one adb command line such as "adb -s SERIAL reboot efex" or
    // "adb shell cd D; echo 0x120 >dump;cat dump". The line is split at blanks into an argument
    // vector (the first word "adb" names the adb program) and started without a host shell; words
    // after "shell" go to the device's shell as adb does. Waits at most timeout_ms, then ends the
    // child. *output receives the child's standard output and error as one NUL-terminated text
    // allocated by the client (NULL when none), *output_length its length in bytes.
    // 0 when the program ran and exited with 0; -1 otherwise (not started, time-out, exit status).
    int (*RunAdbCommand)(const char* command_line, int timeout_ms, char** output, int* output_length);
    // Slot 13: frees an output of RunAdbCommand; NULL is ignored.
    void (*FreeAdbOutput)(char* output);
} AdbInterface;

typedef const AdbInterface* (*AdbGetInterfaceFn)(const void* unused);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(sizeof(AdbDeviceEntry) == 136, "AdbDeviceEntry layout");
static_assert(sizeof(AdbDeviceList) == 4356, "AdbDeviceList layout");
static_assert(offsetof(AdbInterface, ListAdbDevices) == 11 * sizeof(void*), "ListAdbDevices is slot 11");
static_assert(sizeof(AdbInterface) == 14 * sizeof(void*), "AdbInterface has 14 slots");
#else
_Static_assert(sizeof(AdbDeviceList) == 4356, "AdbDeviceList layout");
#endif
