#pragma once
// Pieces shared by the device discovery sources: the class table and its match rules, the sysfs
// reader and the simulator folder reader.
#include <functional>
#include <string>
#include <vector>

#include "platform/device_discovery.h"

namespace vd::discovery {

// What a rule may ask of a present device (from libudev or from a sysfs tree).
struct DeviceFacts {
    std::string subsystem;  // "usb", "tty"
    std::string devtype;    // "usb_device", "usb_interface" or ""
    std::string sysname;    // "1-2", "1-2:1.0", "ttyUSB0"
    std::string devpath;    // below the sysfs root: "/devices/pci0000:00/.../1-2"
    std::function<std::string(const char* attribute)> attribute;  // trimmed value, "" when missing
};

// What a rule may ask of a removal event (the device's attributes are gone by then).
struct EventFacts {
    std::string subsystem;
    std::string devtype;
    std::string sysname;
    std::string devpath;
    std::function<std::string(const char* property)> property;  // "" when missing
};

struct ClassRule {
    const VdGuid* guid;
    const char* subsystem;  // the sysfs subsystem its members live in
    bool simulated;         // the simulator folder's devices belong to the class too
    bool (*present)(const DeviceFacts& device);
    bool (*removed)(const EventFacts& event);
    std::string (*name)(const std::string& sysname);
};

// The rule of a class, or NULL when the class has no members.
const ClassRule* FindClassRule(const VdGuid& cls);
// Every rule (for the monitor, which matches each event against each class).
const std::vector<ClassRule>& ClassRules();

// True when a device path is short enough for a broadcast record.
inline bool FitsDeviceName(const std::string& name) {
    return !name.empty() && name.size() < VD_DEVICE_NAME_MAX;
}

// Present members of a rule read from a sysfs tree at `root`; false when the tree is unreadable.
bool EnumerateSysfs(const std::string& root, const ClassRule& rule, std::vector<std::string>* names);
// Present members of a rule through libudev (the real /sys); false when libudev fails.
bool EnumerateUdev(const ClassRule& rule, std::vector<std::string>* names);
// Device paths ("sim:<name>") of the sockets in the simulator folder, sorted; a missing folder is
// an empty set.
std::vector<std::string> EnumerateSimDir(const std::string& dir);

// True when a devpath runs through a USB bus ("/usbN/" component).
bool DevpathOnUsb(const std::string& devpath);

}  // namespace vd::discovery
