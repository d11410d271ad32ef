// The USB tree walk over sysfs and the port-path lookup.
#include "usb_tree.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>

#include "platform/device_discovery.h"

namespace vd::binder {

namespace {

// Reads the host's USB tree from sysfs into a snapshot and searches it for the port of the device
// with a given serial. Each bus found becomes a controller, and its hubs are walked recursively by
// deriving the folder names of their children; a port with a device keeps that device's strings.
// The search works on the snapshot alone and extends the path text by one port number per level.
// Each lookup builds a new snapshot, so nothing is cached between calls.
constexpr int kMaxHubDepth = 8;  // USB allows seven tiers; anything deeper is not a real tree
constexpr size_t kMaxStringBytes = kPortPathSize - 1;

bool Exists(const std::string& path) {
    struct stat st {};
    // stat follows symbolic links, so a link whose target is gone counts as missing.
    return stat(path.c_str(), &st) == 0;
}

// A one-line attribute, trimmed; false when the file cannot be read.
bool ReadAttribute(const std::string& dir, const char* name, std::string* value) {
    std::ifstream in(dir + "/" + name);
    // On failure *value keeps its old content, so callers must look at the result. An empty file
    // gives true and an empty text.
    if (!in) return false;
    std::string text;
    std::getline(in, text);
    while (!text.empty() && (text.back() == '\r' || text.back() == ' ' || text.back() == '\t'))
        text.pop_back();
    *value = text.substr(0, kMaxStringBytes);
    return true;
}

// Interface folders of a device: "<sysname>:<config>.<interface>".
std::vector<std::string> InterfaceFolders(const std::string& devices, const std::string& sysname) {
    std::vector<std::string> folders;
    DIR* d = opendir((devices + "/" + sysname).c_str());
    if (!d) return folders;
    // The colon keeps child devices out: for "1-2" the folder "1-2:1.0" is taken, "1-2.1" is not.
    std::string prefix = sysname + ":";
    while (dirent* e = readdir(d))
        if (std::string(e->d_name).rfind(prefix, 0) == 0) folders.push_back(e->d_name);
    closedir(d);
    // readdir returns entries in no fixed order; sorting keeps the order of the strings stable.
    std::sort(folders.begin(), folders.end());
    return folders;
}

// The strings a device names: manufacturer, product and serial number, then the configuration's
// and each interface's string.
std::vector<std::string> DeviceStrings(const std::string& devices, const std::string& sysname) {
    std::vector<std::string> strings;
    std::string dir = devices + "/" + sysname;
    std::string value;
    for (const char* name : {"manufacturer", "product", "serial", "configuration"})
        if (ReadAttribute(dir, name, &value) && !value.empty()) strings.push_back(value);
    for (const std::string& folder : InterfaceFolders(devices, sysname))
        if (ReadAttribute(dir + "/" + folder, "interface", &value) && !value.empty())
            strings.push_back(value);
    return strings;
}

void WalkHub(const std::string& devices, const std::string& sysname, bool root, int depth, UsbHubNode* hub) {
    hub->name = sysname;
    std::string count_text;
    if (!ReadAttribute(devices + "/" + sysname, "maxchild", &count_text)) return;  // unreadable: no ports
    // Text that is not a number gives 0 ports, and so does a negative value.
    int count = std::clamp(atoi(count_text.c_str()), 0, 255);
    hub->ports.resize(count);
    // Children of root hub "usbN" are "N-p"; children of hub "N-p" are "N-p.q".
    std::string child_prefix = root ? sysname.substr(3) + "-" : sysname + ".";
    for (int i = 0; i < count; ++i) {
        // Ports count from 1: on "usb1" i = 2 gives "1-3", and on the hub "1-3" i = 1 gives
        // "1-3.2".
        std::string child = child_prefix + std::to_string(i + 1);
        std::string dir = devices + "/" + child;
        // No folder means nothing is plugged in; the port stays kEmpty but keeps its place, so
        // later port numbers do not shift.
        if (!Exists(dir)) continue;
        UsbPort& port = hub->ports[i];
        std::string device_class;
        ReadAttribute(dir, "bDeviceClass", &device_class);
        // 09 is the USB class code for hubs. The root hub has depth 1, so a hub found below depth
        // 8 is stored as a plain device, which ends the recursion.
        if (device_class == "09" && depth < kMaxHubDepth) {
            port.kind = UsbPort::kHub;
            port.hub = std::make_unique<UsbHubNode>();
            WalkHub(devices, child, false, depth + 1, port.hub.get());
        } else {
            port.kind = UsbPort::kDevice;
            port.strings = DeviceStrings(devices, child);
        }
    }
}

std::string BaseName(const std::string& path) {
    size_t slash = path.find_last_of('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

}  // namespace

bool BuildUsbTopology(const std::string& sysfs_root, UsbTopology* topology) {
    topology->controllers.clear();
    std::string devices = sysfs_root + "/bus/usb/devices";
    if (!Exists(devices)) return false;
    for (int n = 0; n < kMaxControllers; ++n) {
        std::string sysname = "usb" + std::to_string(n + 1);
        std::string dir = devices + "/" + sysname;
        if (!Exists(dir)) continue;
        UsbController controller;
        controller.number = n;
        // The bus folder is a link to the root hub, so its resolved parent is the host controller,
        // whose folder name becomes the key. realpath allocates the result, hence the free; if it
        // fails, the key stays empty.
        if (char* real = realpath((dir + "/..").c_str(), nullptr)) {
            controller.driver_key = BaseName(real);
            free(real);
        }
        ReadAttribute(dir, "product", &controller.description);
        WalkHub(devices, sysname, true, 1, &controller.root_hub);
        topology->controllers.push_back(std::move(controller));
    }
    return true;
}

bool FindPortPath(const UsbTopology& topology, const char* serial, std::string* path) {
    if (!serial || !path) return false;
    // Holds plain pointers into the snapshot, which must stay unchanged during the search.
    struct Pending {
        const UsbHubNode* hub;
        std::string path;
    };
    std::vector<Pending> stack;
    // Pushed in reverse, so the lowest controller is taken first.
    for (auto it = topology.controllers.rbegin(); it != topology.controllers.rend(); ++it)
        if (stack.size() < kMaxHubStack) stack.push_back({&it->root_hub, std::to_string(it->number) + "#"});
    while (!stack.empty()) {
        // Moved out rather than referenced, because a push in the loop below may reallocate the
        // stack.
        Pending current = std::move(stack.back());
        stack.pop_back();
        for (size_t i = 0; i < current.hub->ports.size(); ++i) {
            const UsbPort& port = current.hub->ports[i];
            // For "0#3#2#" the root hub starts as "0#", its port 3 pushes a hub with "0#3#", and
            // port 2 of that hub completes the path.
            std::string port_path = current.path + std::to_string(i + 1) + "#";
            if (port.kind == UsbPort::kHub) {
                if (stack.size() < kMaxHubStack) stack.push_back({port.hub.get(), port_path});
            } else if (port.kind == UsbPort::kDevice) {
                for (const std::string& text : port.strings) {
                    // Any stored string can match, a product name as well as a serial number.
                    // Empty strings are not stored, so an empty serial finds nothing. A path that
                    // is too long is skipped and the search goes on.
                    if (strcasecmp(text.c_str(), serial) == 0 && port_path.size() < kPortPathSize) {
                        *path = port_path;
                        return true;
                    }
                }
            }
        }
    }
    return false;
}

bool LookupPortPath(const char* serial, std::string* path) {
    UsbTopology topology;
    // A missing bus folder and an unknown serial both end in false, with *path unchanged.
    if (!BuildUsbTopology(vd_discovery_sysfs_root(), &topology)) return false;
    return FindPortPath(topology, serial, path);
}

}  // namespace vd::binder
