// bind.ini reading and the combine slots' write-back.
#include "bind_config.h"

#include <strings.h>

#include <cstdio>

#include "platform/ini.h"

namespace vd::binder {

namespace {
std::string ReadText(const char* section, const char* key, const char* def, uint32_t size,
                     const std::string& path) {
    std::string value(size, '\0');
    uint32_t n = vd_ini_get_string(section, key, def, value.data(), size, path.c_str());
    value.resize(n);
    return value;
}

std::string SectionName(int number) {
    char name[32];
    snprintf(name, sizeof name, "COMBINE%d", number);
    return name;
}
}  // namespace

BindConfig ReadBindConfig(const std::string& ini_path) {
    BindConfig config;
    config.max = vd_ini_get_int("base", "max", 1, ini_path.c_str());
    std::string mode = ReadText("base", "mode", "simple", 128, ini_path);
    if (strcasecmp(mode.c_str(), "combine") == 0)
        config.mode = kModeCombine;
    else if (strcasecmp(mode.c_str(), "multi") == 0)
        config.mode = kModeMulti;
    config.cls_text = ReadText("base", "cls", "", 128, ini_path);
    if (config.mode == kModeMulti) config.cls1_text = ReadText("base", "cls1", "", 128, ini_path);
    return config;
}

void ReadCombineSlot(const std::string& ini_path, int number, DeviceItem* item) {
    std::string section = SectionName(number);
    CopyField(item->usb, ReadText(section.c_str(), "usb", "", sizeof item->usb, ini_path).c_str());
    CopyField(item->com, ReadText(section.c_str(), "com", "", sizeof item->com, ini_path).c_str());
}

bool WriteCombineSlot(const std::string& ini_path, int number, const DeviceItem& item) {
    std::string section = SectionName(number);
    char usb[sizeof item.usb];
    char com[sizeof item.com];
    CopyField(usb, item.usb);
    CopyField(com, item.com);
    return vd_ini_write_string(section.c_str(), "usb", usb, ini_path.c_str()) &&
           vd_ini_write_string(section.c_str(), "com", com, ini_path.c_str());
}

}  // namespace vd::binder
