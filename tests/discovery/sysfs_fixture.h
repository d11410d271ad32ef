#pragma once
// A small sysfs tree in a temporary folder: USB devices and interfaces below a controller, their
// bus/usb/devices links, serial ports in class/tty. Attributes are plain files.
#include <stdlib.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>

namespace vd::test {

class SysfsFixture {
  public:
    using Attributes = std::map<std::string, std::string>;

    SysfsFixture() {
        std::string pattern = (std::filesystem::temp_directory_path() / "vd-sysfs-XXXXXX").string();
        root_ = mkdtemp(pattern.data());
        std::filesystem::create_directories(root_ + "/bus/usb/devices");
        std::filesystem::create_directories(root_ + "/class/tty");
        std::filesystem::create_directories(Controller());
    }
    ~SysfsFixture() {
        std::error_code ignored;
        std::filesystem::remove_all(root_, ignored);
    }
    SysfsFixture(const SysfsFixture&) = delete;
    SysfsFixture& operator=(const SysfsFixture&) = delete;

    const std::string& root() const { return root_; }

    // A USB device ("usb1" root hub, "1-2", "1-2.3" ...) below its parent (added first).
    void AddUsbDevice(const std::string& sysname, const Attributes& attributes) {
        Add(sysname, ParentDir(sysname), "usb_device", attributes);
    }
    // An interface "1-2:1.0" of device "1-2".
    void AddUsbInterface(const std::string& sysname, const Attributes& attributes) {
        Add(sysname, dirs_.at(sysname.substr(0, sysname.find(':'))), "usb_interface", attributes);
    }
    // A serial port; `parent` is a USB interface sysname, or "" for a port that is not on USB.
    void AddTty(const std::string& name, const std::string& parent) {
        std::string base = parent.empty() ? root_ + "/devices/platform/serial8250" : dirs_.at(parent);
        std::string dir = base + "/tty/" + name;
        std::filesystem::create_directories(dir);
        Write(dir + "/dev", "188:0");
        std::filesystem::create_directory_symlink(dir, root_ + "/class/tty/" + name);
    }
    // Removes an attribute file (an unreadable attribute).
    void RemoveAttribute(const std::string& sysname, const std::string& attribute) {
        std::filesystem::remove(dirs_.at(sysname) + "/" + attribute);
    }

  private:
    std::string Controller() const { return root_ + "/devices/pci0000:00/0000:00:14.0"; }

    std::string ParentDir(const std::string& sysname) const {
        if (sysname.rfind("usb", 0) == 0) return Controller();
        size_t dot = sysname.find_last_of('.');
        if (dot != std::string::npos) return dirs_.at(sysname.substr(0, dot));
        return dirs_.at("usb" + sysname.substr(0, sysname.find('-')));
    }

    void Add(const std::string& sysname, const std::string& parent, const char* devtype,
             const Attributes& attributes) {
        std::string dir = parent + "/" + sysname;
        std::filesystem::create_directories(dir);
        Write(dir + "/uevent", std::string("DEVTYPE=") + devtype + "\n");
        for (const auto& [name, value] : attributes) Write(dir + "/" + name, value + "\n");
        std::filesystem::create_directory_symlink(dir, root_ + "/bus/usb/devices/" + sysname);
        dirs_[sysname] = dir;
    }

    static void Write(const std::string& path, const std::string& text) { std::ofstream(path) << text; }

    std::string root_;
    std::map<std::string, std::string> dirs_;
};

// Attributes of a FEL/FES device.
inline SysfsFixture::Attributes FexDeviceAttributes() {
    return {{"idVendor", "c0de"}, {"idProduct", "efe8"}, {"bDeviceClass", "00"}};
}
// Attributes of a hub with `ports` ports.
inline SysfsFixture::Attributes HubAttributes(int ports) {
    return {{"idVendor", "1d6b"},
            {"idProduct", "0002"},
            {"bDeviceClass", "09"},
            {"maxchild", std::to_string(ports)}};
}

}  // namespace vd::test
