#pragma once
// Device discovery: the stand-in for SetupAPI enumeration and RegisterDeviceNotification.
//
// A device interface class (a GUID) names a kind of device. Present members of a class are listed by
// vd_enumerate_device_interfaces; arrivals and removals reach a registered window as WM_DEVICECHANGE
// (0x219) with wParam DBT_DEVICEARRIVAL (0x8000) or DBT_DEVICEREMOVECOMPLETE (0x8004) and lParam a
// DEV_BROADCAST_DEVICEINTERFACE record, or reach a registered callback with the same two values. The
// record lives on the delivering thread's stack: a window gets it by a synchronous SendMessage, so it
// stays valid while the message is handled, and must be copied by whoever keeps it.
//
// Classes and where their members come from:
//   VD_GUID_FEX_DEVICE_CLASS    USB devices c0de:efe8 ("/sys/bus/usb/devices/<sysname>") and the
//                               simulated devices of the simulator folder ("sim:<name>", one socket
//                               "<name>.sock" each: a socket that appears is an arrival, one that goes
//                               a removal)
//   VD_GUID_ADB_INTERFACE_CLASS adb interfaces (class ff, subclass 42, protocol 01) of USB devices
//                               ("/sys/bus/usb/devices/<interface sysname>")
//   VD_GUID_COMPORT_CLASS       serial ports on USB ("/dev/<tty name>")
// Any other class has no members. A device name is the same string in the list, in the record and as
// the transport's open argument, and is shorter than 128 bytes (longer ones are left out).
//
// Real devices are read through libudev (enumeration, and a monitor thread for changes; removals are
// matched by the event's properties, since the device's attributes are gone by then). When the sysfs
// root is set to a folder other than "/sys", enumeration reads that folder as a sysfs tree instead
// and no real-device changes are reported (a fixture tree is static).
//
// All functions may be called from any thread; none throws.
#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <string>
#include <vector>

#include "platform/win_window.h"

struct VdGuid {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
    bool operator==(const VdGuid&) const = default;
};

extern const VdGuid VD_GUID_FEX_DEVICE_CLASS;     // {0E57C50F-0CCC-4AD2-A895-93C5ED119860}
extern const VdGuid VD_GUID_ADB_INTERFACE_CLASS;  // {F72FE0D4-CBCB-407D-8814-9ED673D0DD6B}
extern const VdGuid VD_GUID_COMPORT_CLASS;        // {86E0D1E0-8089-11D0-9CE4-08003E301F73}

// Parses "{XXXXXXXX-XXXX-XXXX-XXXX-XXXXXXXXXXXX}" (hex digits of either case; the braces may be
// left out). False, with *out untouched, for any other text.
bool vd_guid_parse(const char* text, VdGuid* out);
// The braced, upper-case text of a GUID.
std::string vd_guid_text(const VdGuid& guid);

// Broadcast device types.
enum : uint32_t { DBT_DEVTYP_DEVICEINTERFACE = 5 };
// RegisterDeviceNotification flags.
enum : uint32_t { DEVICE_NOTIFY_WINDOW_HANDLE = 0 };

enum { VD_DEVICE_NAME_MAX = 128 };  // width of dbcc_name, terminator included

// The header every device-change broadcast starts with.
struct DEV_BROADCAST_HDR {
    uint32_t dbch_size;        // bytes of the whole record
    uint32_t dbch_devicetype;  // DBT_DEVTYP_DEVICEINTERFACE for the records of this layer
    uint32_t dbch_reserved;    // 0
};

// A device-interface broadcast, and the filter given to RegisterDeviceNotification (whose name is
// not looked at).
struct DEV_BROADCAST_DEVICEINTERFACE {
    uint32_t dbcc_size;                  // sizeof(DEV_BROADCAST_DEVICEINTERFACE)
    uint32_t dbcc_devicetype;            // DBT_DEVTYP_DEVICEINTERFACE
    uint32_t dbcc_reserved;              // 0
    VdGuid dbcc_classguid;               // the device interface class
    char dbcc_name[VD_DEVICE_NAME_MAX];  // NUL-terminated device name
};
static_assert(sizeof(DEV_BROADCAST_HDR) == 12);
static_assert(offsetof(DEV_BROADCAST_DEVICEINTERFACE, dbcc_classguid) == 12);
static_assert(offsetof(DEV_BROADCAST_DEVICEINTERFACE, dbcc_name) == 28);

// ---- Settings (set them before registering; a change applies to later registrations) ----

// The folder read as sysfs: the value set here, else the VD_SYSFS_ROOT environment variable, else
// "/sys". NULL or "" returns to the default.
void vd_discovery_set_sysfs_root(const char* root);
std::string vd_discovery_sysfs_root();
// The simulator folder watched for device sockets: the value set here, else the VD_SIM_DIR
// environment variable, else the simulator's default folder. NULL or "" returns to the default.
void vd_discovery_set_sim_dir(const char* dir);
std::string vd_discovery_sim_dir();

// ---- Enumeration ----

// Replaces *names with the present members of the class: real devices in sysfs order, then
// simulated ones sorted by name. False (and *names emptied) when the device set cannot be opened
// (libudev or the sysfs root unusable); an unknown class is an empty set, not a failure.
bool vd_enumerate_device_interfaces(const VdGuid& cls, std::vector<std::string>* names);

// ---- Notifications ----

struct VdDeviceNotification;
typedef VdDeviceNotification* HDEVNOTIFY;

// Called on the discovery thread with DBT_DEVICEARRIVAL or DBT_DEVICEREMOVECOMPLETE and the record.
using VdDeviceChangeCallback =
    std::function<void(uint32_t event, const DEV_BROADCAST_DEVICEINTERFACE& record)>;

// Registers `window` for changes of the class named by `filter` (a DEV_BROADCAST_DEVICEINTERFACE
// with dbcc_devicetype DBT_DEVTYP_DEVICEINTERFACE and a dbcc_size that covers the class GUID).
// NULL for a NULL window, a bad filter or flags other than DEVICE_NOTIFY_WINDOW_HANDLE.
// Changes that happen after the call returns are reported.
HDEVNOTIFY RegisterDeviceNotification(HWND window, const void* filter, uint32_t flags);
// The same with a callback in place of a window; NULL for an empty callback.
HDEVNOTIFY vd_register_device_callback(const VdGuid& cls, VdDeviceChangeCallback callback);
// Ends a registration (of either kind); FALSE for NULL or an unknown handle. Once it returns, no
// callback of this registration runs any more (unless called from inside that callback); a
// window registration does not wait for a message being delivered (the window may be the caller's).
BOOL UnregisterDeviceNotification(HDEVNOTIFY handle);
