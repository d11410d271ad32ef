#pragma once
// DeviceListInterface: the table of the USB device binder "Pintle" (the event-handler registry and
// broadcast, device enumeration and the binder's own device-change path), with the records that
// cross modules with it. Exact layouts: DeviceItem is 588 bytes and DeviceList 16,516 bytes.
#include <stddef.h>
#include <stdint.h>

#include "vd/adb.h"

#ifdef __cplusplus
extern "C" {
#endif

// The GUID text under which the plug-in centre hands out this table (module "pintle.dll").
#define VD_DEVICE_LIST_INTERFACE_GUID "4B9F32C2-5F62-42d4-8A20-E7463F008BC7"
// Device interface class of FEL and FES devices: what EnumUsbInterfaces lists.
#define VD_FEX_DEVICE_CLASS_GUID "{0E57C50F-0CCC-4AD2-A895-93C5ED119860}"
// Device interface class of adb devices: the binder's default notification class.
#define VD_ANDROID_USB_CLASS_GUID "{F72FE0D4-CBCB-407D-8814-9ED673D0DD6B}"

typedef struct FexTransportInterface FexTransportInterface;

// Device events passed with a DeviceItem.
enum {
    USB_EVENT_PLUGIN = 1,      // a device arrived (adb or plain)
    USB_EVENT_PLUGOUT = 2,     // a device left
    USB_EVENT_FULL = 3,        // more devices than bind.ini allows; never reaches a handler
    USB_EVENT_FAILED = 4,      // an arrival could not be bound; never reaches a handler
    USB_EVENT_PLUGIN_FEL = 5,  // a USB-boot device in FEL (DeviceStatus.mode 1)
    USB_EVENT_PLUGIN_FES = 6,  // a USB-boot device in FES (DeviceStatus.mode 2)
};

enum {
    VD_DEVICE_NAME_WIDTH = 128,  // DeviceItem.dbcc_name; every device path is shorter
    VD_PORT_PATH_WIDTH = 256,    // DeviceItem.usb
    VD_DEVICE_ID_WIDTH = 128,    // DeviceItem.deviceid
    VD_COM_WIDTH = 68,           // DeviceItem.com
    VD_DEVICE_LIST_MAX = 32,     // entries of a DeviceList
    VD_DEVICE_LIST_ENTRY = 516,  // width of one DeviceList entry
};

// One device as the binder and the main program announce it. Text fields are NUL-terminated and
// hold at most their width less one; unused fields are zero.
typedef struct DeviceItem {
    int32_t index;         // position in the selector's list when made, or the slot number (combine)
    char dbcc_name[128];   // device interface path; the device name of FEL and FES devices
    char usb[256];         // physical port path such as "0#3#2#"; bind.ini key "usb"
    char deviceid[128];    // adb serial; the device name of adb devices
    char com[68];          // COM text of a combine slot; bind.ini key "com"
    uint32_t iHardwareID;  // chip identifier from the FEL verify reply
} DeviceItem;

// The enumeration buffer: count, then that many device interface paths. Callers zero it first:
// EnumUsbInterfaces appends at the count it finds.
typedef struct DeviceList {
    int32_t count;
    char names[32][516];
} DeviceList;

// A registered device-event handler: reads the item during the call and copies what it keeps.
// A non-zero result stops the broadcast (every handler of the system answers 0).
typedef int (*DeviceEventHandler)(const FexTransportInterface* transport, int event, DeviceItem* item);

// Optional host callback of InitBinder, called after the handlers for events of the binder's own
// device-change path: (window, event, item, 0).
typedef int (*BinderHostCallback)(void* window, int event, DeviceItem* item, intptr_t reserved);

// Window handles are opaque pointer-sized values; wParam is uintptr_t, lParam intptr_t.
typedef struct DeviceListInterface {
    // Slot 0: starts the binder: reads bind.ini of the program directory, registers the window for
    // device-change messages of the configured classes, creates the selector. Answers 0.
    int (*InitBinder)(void* window, const AdbInterface* adb, const FexTransportInterface* transport,
                      BinderHostCallback callback);
    // Slot 1: stops the binder; waits for its own broadcast threads first. Answers 0. Every slot
    // called afterwards answers safely (0, NULL, nothing).
    int (*UninitBinder)(void);
    // Slot 2: appends a handler (the same one twice is called twice); allowed before InitBinder.
    int (*AddHandler)(DeviceEventHandler handler);
    // Slot 3: the binder's own device-change path: takes a device-change message (0x219) of the
    // configured classes, arrival 0x8000 or removal 0x8004, and broadcasts on a thread of its own.
    // lParam is the device-interface record of platform/device_discovery.h. Answers 0.
    int (*HandleDeviceMessage)(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    // Slot 4: item count of the selector (combine mode only; else 0).
    int (*GetItemCount)(void);
    // Slot 5: item of the selector, NULL for an index out of range or outside combine mode.
    DeviceItem* (*GetItem)(int index);
    // Slot 6: writes a combine slot back to bind.ini; nothing in other modes.
    void (*SaveItem)(int index);
    // Slot 7: calls the handlers in registration order with (transport, event, item) until one
    // answers non-zero; a NULL item calls none. Answers 0.
    int (*NotifyEvent)(int event, DeviceItem* item);
    // Slot 8: appends the present FEL/FES devices to the list (up to 32 in all); answers the count,
    // or -1 when the device set cannot be opened or the list is NULL or its count outside 0..32.
    int (*EnumUsbInterfaces)(int unused1, int unused2, DeviceList* list);
} DeviceListInterface;

// The one-slot table of the enumeration library "Barbican".
typedef struct DeviceEnumInterface {
    int (*EnumUsbInterfaces)(int unused1, int unused2, DeviceList* list);
} DeviceEnumInterface;

// Export of both libraries; the argument is ignored.
typedef const DeviceListInterface* (*DeviceListGetInterfaceFn)(const void* unused);
typedef const DeviceEnumInterface* (*DeviceEnumGetInterfaceFn)(const void* unused);

#ifdef __cplusplus
}
#endif

#ifdef __cplusplus
static_assert(sizeof(DeviceItem) == 588, "DeviceItem layout");
static_assert(offsetof(DeviceItem, dbcc_name) == 4, "DeviceItem layout");
static_assert(offsetof(DeviceItem, usb) == 132, "DeviceItem layout");
static_assert(offsetof(DeviceItem, deviceid) == 388, "DeviceItem layout");
static_assert(offsetof(DeviceItem, com) == 516, "DeviceItem layout");
static_assert(offsetof(DeviceItem, iHardwareID) == 584, "DeviceItem layout");
static_assert(sizeof(DeviceList) == 16516, "DeviceList layout");
static_assert(offsetof(DeviceList, names) == 4, "DeviceList layout");
static_assert(sizeof(DeviceListInterface) == 9 * sizeof(void*), "DeviceListInterface has 9 slots");
#else
_Static_assert(sizeof(DeviceItem) == 588, "DeviceItem layout");
_Static_assert(sizeof(DeviceList) == 16516, "DeviceList layout");
#endif
