// The device interface classes discovery knows, and how a device is told to belong to one.
#include <strings.h>

#include <cstdio>
#include <cstring>

#include "device_discovery_internal.h"

const VdGuid VD_GUID_FEX_DEVICE_CLASS = {
    0x0E57C50F, 0x0CCC, 0x4AD2, {0xA8, 0x95, 0x93, 0xC5, 0xED, 0x11, 0x98, 0x60}};
const VdGuid VD_GUID_ADB_INTERFACE_CLASS = {
    0xF72FE0D4, 0xCBCB, 0x407D, {0x88, 0x14, 0x9E, 0xD6, 0x73, 0xD0, 0xDD, 0x6B}};
const VdGuid VD_GUID_COMPORT_CLASS = {
    0x86E0D1E0, 0x8089, 0x11D0, {0x9C, 0xE4, 0x08, 0x00, 0x3E, 0x30, 0x1F, 0x73}};

namespace {

int HexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Reads `digits` hex digits at *p into *value.
bool ReadHex(const char*& p, int digits, uint64_t* value) {
    uint64_t v = 0;
    for (int i = 0; i < digits; ++i) {
        int h = HexValue(p[i]);
        if (h < 0) return false;
        v = (v << 4) | (uint64_t)h;
    }
    p += digits;
    *value = v;
    return true;
}

bool Expect(const char*& p, char c) {
    if (*p != c) return false;
    ++p;
    return true;
}

bool EqualNoCase(const std::string& a, const char* b) {
    return strcasecmp(a.c_str(), b) == 0;
}

std::string UsbDeviceName(const std::string& sysname) {
    return "/sys/bus/usb/devices/" + sysname;
}
std::string TtyDeviceName(const std::string& sysname) {
    return "/dev/" + sysname;
}

// FEL/FES devices: the boot ROM's and the FES stage's USB id.
bool FexPresent(const vd::discovery::DeviceFacts& d) {
    return d.devtype == "usb_device" && EqualNoCase(d.attribute("idVendor"), "c0de") &&
           EqualNoCase(d.attribute("idProduct"), "efe8");
}
bool FexRemoved(const vd::discovery::EventFacts& e) {
    // PRODUCT is "vendor/product/bcdDevice" in lower-case hex without leading zeros.
    return e.devtype == "usb_device" && strncasecmp(e.property("PRODUCT").c_str(), "c0de/efe8/", 10) == 0;
}

// adb: the vendor-specific interface with subclass 0x42, protocol 1.
bool AdbPresent(const vd::discovery::DeviceFacts& d) {
    return d.devtype == "usb_interface" && EqualNoCase(d.attribute("bInterfaceClass"), "ff") &&
           EqualNoCase(d.attribute("bInterfaceSubClass"), "42") &&
           EqualNoCase(d.attribute("bInterfaceProtocol"), "01");
}
bool AdbRemoved(const vd::discovery::EventFacts& e) {
    // INTERFACE is "class/subclass/protocol" in decimal.
    return e.devtype == "usb_interface" && e.property("INTERFACE") == "255/66/1";
}

// Serial ports whose device sits on a USB bus (USB serial adapters, CDC ACM phones).
bool ComPresent(const vd::discovery::DeviceFacts& d) {
    return vd::discovery::DevpathOnUsb(d.devpath);
}
bool ComRemoved(const vd::discovery::EventFacts& e) {
    return vd::discovery::DevpathOnUsb(e.devpath);
}

}  // namespace

bool vd_guid_parse(const char* text, VdGuid* out) {
    if (!text || !out) return false;
    const char* p = text;
    bool braced = *p == '{';
    if (braced) ++p;
    uint64_t d1, d2, d3, d4, d5;
    if (!ReadHex(p, 8, &d1) || !Expect(p, '-') || !ReadHex(p, 4, &d2) || !Expect(p, '-') ||
        !ReadHex(p, 4, &d3) || !Expect(p, '-') || !ReadHex(p, 4, &d4) || !Expect(p, '-') ||
        !ReadHex(p, 12, &d5))
        return false;
    if (braced && !Expect(p, '}')) return false;
    if (*p != '\0') return false;
    VdGuid g{};
    g.Data1 = (uint32_t)d1;
    g.Data2 = (uint16_t)d2;
    g.Data3 = (uint16_t)d3;
    g.Data4[0] = (uint8_t)(d4 >> 8);
    g.Data4[1] = (uint8_t)d4;
    for (int i = 0; i < 6; ++i) g.Data4[2 + i] = (uint8_t)(d5 >> (40 - 8 * i));
    *out = g;
    return true;
}

std::string vd_guid_text(const VdGuid& g) {
    char text[40];
    snprintf(text, sizeof text, "{%08X-%04X-%04X-%02X%02X-%02X%02X%02X%02X%02X%02X}", g.Data1, g.Data2,
             g.Data3, g.Data4[0], g.Data4[1], g.Data4[2], g.Data4[3], g.Data4[4], g.Data4[5], g.Data4[6],
             g.Data4[7]);
    return text;
}

namespace vd::discovery {

const std::vector<ClassRule>& ClassRules() {
    static const std::vector<ClassRule> rules = {
        {&VD_GUID_FEX_DEVICE_CLASS, "usb", true, FexPresent, FexRemoved, UsbDeviceName},
        {&VD_GUID_ADB_INTERFACE_CLASS, "usb", false, AdbPresent, AdbRemoved, UsbDeviceName},
        {&VD_GUID_COMPORT_CLASS, "tty", false, ComPresent, ComRemoved, TtyDeviceName},
    };
    return rules;
}

const ClassRule* FindClassRule(const VdGuid& cls) {
    for (const ClassRule& rule : ClassRules())
        if (*rule.guid == cls) return &rule;
    return nullptr;
}

bool DevpathOnUsb(const std::string& devpath) {
    for (size_t at = devpath.find("/usb"); at != std::string::npos; at = devpath.find("/usb", at + 1)) {
        size_t digit = at + 4;
        if (digit < devpath.size() && devpath[digit] >= '0' && devpath[digit] <= '9') return true;
    }
    return false;
}

}  // namespace vd::discovery
