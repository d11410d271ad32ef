// Enumeration of present device interfaces: libudev for the real /sys, a plain reader for a sysfs
// tree set up elsewhere (fixtures), and the simulator folder.
#include <dirent.h>
#include <libudev.h>
#include <sys/stat.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <mutex>

#include "device_discovery_internal.h"
#include "sim/sim_dir.h"

namespace {

// Settings set by the process (tests, the program); guarded by settings_mutex.
std::mutex settings_mutex;
std::string sysfs_root_setting;
std::string sim_dir_setting;

std::string Trim(std::string s) {
    size_t end = s.find_last_not_of(" \t\r\n");
    s.erase(end == std::string::npos ? 0 : end + 1);
    size_t start = s.find_first_not_of(" \t\r\n");
    return start == std::string::npos ? std::string() : s.substr(start);
}

std::string ReadSmallFile(const std::string& path) {
    std::ifstream in(path);
    if (!in) return {};
    std::string text;
    std::getline(in, text, '\0');
    return text;
}

std::string RealPath(const std::string& path) {
    char* real = realpath(path.c_str(), nullptr);
    if (!real) return {};
    std::string result(real);
    free(real);
    return result;
}

std::vector<std::string> ListFolder(const std::string& dir, bool* ok) {
    std::vector<std::string> entries;
    DIR* d = opendir(dir.c_str());
    if (ok) *ok = d != nullptr;
    if (!d) return entries;
    while (dirent* e = readdir(d)) {
        if (e->d_name[0] == '.') continue;
        entries.emplace_back(e->d_name);
    }
    closedir(d);
    std::sort(entries.begin(), entries.end());
    return entries;
}

// DEVTYPE from a sysfs uevent file; interface names carry a ':' when the file says nothing.
std::string SysfsDevtype(const std::string& dir, const std::string& sysname, const std::string& subsystem) {
    std::string uevent = ReadSmallFile(dir + "/uevent");
    size_t at = uevent.find("DEVTYPE=");
    if (at != std::string::npos && (at == 0 || uevent[at - 1] == '\n')) {
        size_t end = uevent.find('\n', at);
        return uevent.substr(at + 8, end == std::string::npos ? std::string::npos : end - at - 8);
    }
    if (subsystem != "usb") return {};
    return sysname.find(':') != std::string::npos ? "usb_interface" : "usb_device";
}

struct UdevDeleter {
    void operator()(udev* u) const { udev_unref(u); }
    void operator()(udev_enumerate* e) const { udev_enumerate_unref(e); }
    void operator()(udev_device* d) const { udev_device_unref(d); }
};

}  // namespace

void vd_discovery_set_sysfs_root(const char* root) {
    std::lock_guard lock(settings_mutex);
    sysfs_root_setting = root ? root : "";
}

std::string vd_discovery_sysfs_root() {
    {
        std::lock_guard lock(settings_mutex);
        if (!sysfs_root_setting.empty()) return sysfs_root_setting;
    }
    if (const char* env = getenv("VD_SYSFS_ROOT"); env && *env) return env;
    return "/sys";
}

void vd_discovery_set_sim_dir(const char* dir) {
    std::lock_guard lock(settings_mutex);
    sim_dir_setting = dir ? dir : "";
}

std::string vd_discovery_sim_dir() {
    {
        std::lock_guard lock(settings_mutex);
        if (!sim_dir_setting.empty()) return sim_dir_setting;
    }
    return vd::sim::SimDir();
}

namespace vd::discovery {

bool EnumerateSysfs(const std::string& root, const ClassRule& rule, std::vector<std::string>* names) {
    std::string real_root = RealPath(root);
    std::string folder = root + (std::string(rule.subsystem) == "usb" ? "/bus/usb/devices" : "/class/tty");
    bool ok = false;
    std::vector<std::string> entries = ListFolder(folder, &ok);
    if (real_root.empty() || !ok) return false;
    for (const std::string& sysname : entries) {
        std::string dir = folder + "/" + sysname;
        std::string real = RealPath(dir);
        DeviceFacts facts;
        facts.subsystem = rule.subsystem;
        facts.sysname = sysname;
        facts.devtype = SysfsDevtype(dir, sysname, facts.subsystem);
        facts.devpath =
            real.compare(0, real_root.size(), real_root) == 0 ? real.substr(real_root.size()) : real;
        facts.attribute = [&dir](const char* attribute) {
            return Trim(ReadSmallFile(dir + "/" + attribute));
        };
        if (!rule.present(facts)) continue;
        std::string name = rule.name(sysname);
        if (FitsDeviceName(name)) names->push_back(name);
    }
    return true;
}

bool EnumerateUdev(const ClassRule& rule, std::vector<std::string>* names) {
    std::unique_ptr<udev, UdevDeleter> context(udev_new());
    if (!context) return false;
    std::unique_ptr<udev_enumerate, UdevDeleter> enumerate(udev_enumerate_new(context.get()));
    if (!enumerate || udev_enumerate_add_match_subsystem(enumerate.get(), rule.subsystem) < 0 ||
        udev_enumerate_scan_devices(enumerate.get()) < 0)
        return false;
    udev_list_entry* entry;
    udev_list_entry_foreach(entry, udev_enumerate_get_list_entry(enumerate.get())) {
        std::unique_ptr<udev_device, UdevDeleter> device(
            udev_device_new_from_syspath(context.get(), udev_list_entry_get_name(entry)));
        if (!device) continue;
        udev_device* raw = device.get();
        auto text = [](const char* s) { return std::string(s ? s : ""); };
        DeviceFacts facts;
        facts.subsystem = text(udev_device_get_subsystem(raw));
        facts.devtype = text(udev_device_get_devtype(raw));
        facts.sysname = text(udev_device_get_sysname(raw));
        facts.devpath = text(udev_device_get_devpath(raw));
        facts.attribute = [raw](const char* attribute) {
            const char* value = udev_device_get_sysattr_value(raw, attribute);
            return Trim(value ? value : "");
        };
        if (!rule.present(facts)) continue;
        std::string name = rule.name(facts.sysname);
        if (FitsDeviceName(name)) names->push_back(name);
    }
    return true;
}

std::vector<std::string> EnumerateSimDir(const std::string& dir) {
    std::vector<std::string> names;
    for (const std::string& file : ListFolder(dir, nullptr)) {
        std::string name = vd::sim::NameFromSocketFile(file);
        struct stat st {};
        if (name.empty() || lstat((dir + "/" + file).c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) continue;
        names.push_back(vd::sim::DevicePathFor(name));
    }
    return names;
}

}  // namespace vd::discovery

bool vd_enumerate_device_interfaces(const VdGuid& cls, std::vector<std::string>* names) {
    if (!names) return false;
    names->clear();
    const vd::discovery::ClassRule* rule = vd::discovery::FindClassRule(cls);
    if (!rule) return true;
    try {
        std::string root = vd_discovery_sysfs_root();
        bool ok = root == "/sys" ? vd::discovery::EnumerateUdev(*rule, names)
                                 : vd::discovery::EnumerateSysfs(root, *rule, names);
        if (!ok) {
            names->clear();
            return false;
        }
        if (rule->simulated) {
            std::vector<std::string> simulated = vd::discovery::EnumerateSimDir(vd_discovery_sim_dir());
            names->insert(names->end(), simulated.begin(), simulated.end());
        }
        return true;
    } catch (...) {
        names->clear();
        return false;
    }
}
