#pragma once
// A snapshot of the host's USB tree (controllers, hubs, ports, and the strings of each connected
// device) and the lookup of the port path of the device that carries a given serial.
//
// A port path is the controller number and "#", then per hub level the port number and "#":
// "0#3#" is port 3 of controller 0's root hub, "0#3#2#" port 2 of a hub on that port. Controller n
// is USB bus n + 1 ("usb<n+1>" in sysfs).
#include <memory>
#include <string>
#include <vector>

namespace vd::binder {

struct UsbHubNode;

struct UsbPort {
    enum Kind { kEmpty, kHub, kDevice } kind = kEmpty;
    std::unique_ptr<UsbHubNode> hub;   // kHub
    std::vector<std::string> strings;  // kDevice: its string descriptors, as text
};

struct UsbHubNode {
    std::string name;
    std::vector<UsbPort> ports;  // ports[i] is port i + 1
};

struct UsbController {
    int number = 0;
    std::string driver_key;   // the controller's own device name
    std::string description;  // its root hub's product text
    UsbHubNode root_hub;
};

struct UsbTopology {
    std::vector<UsbController> controllers;  // ascending numbers, at most kMaxControllers
};

inline constexpr int kMaxControllers = 16;
inline constexpr size_t kMaxHubStack = 32;
inline constexpr size_t kPortPathSize = 1024;

// Builds the snapshot from a sysfs tree. A controller that is missing is skipped; a hub whose
// port count cannot be read counts as a hub without ports. False when the tree has no USB bus
// folder at all.
bool BuildUsbTopology(const std::string& sysfs_root, UsbTopology* topology);

// Searches the snapshot for a device one of whose strings equals `serial` (without regard to
// case): lowest controller first, then the ports of the current hub in order, then the most
// recently found hub; at most 32 hubs are waiting at once (further hubs are not searched).
// True with *path set on a find.
bool FindPortPath(const UsbTopology& topology, const char* serial, std::string* path);

// BuildUsbTopology on the discovery sysfs root, then FindPortPath.
bool LookupPortPath(const char* serial, std::string* path);

}  // namespace vd::binder
