// config/global.ini of the main program.
#include "settings.h"

#include <vector>

#include "common/module_dir.h"
#include "platform/ini.h"

namespace vardodebug {

namespace {
const char kSection[] = "global";
}

std::string SettingsFilePath() {
    char path[1024];
    if (GetModuleDir("config/global.ini", path, sizeof path) < 0) return "";
    return path;
}

int ReadSetting(const std::string& path, const char* key, int def) {
    return vd_ini_get_int(kSection, key, def, path.c_str());
}

MainSettings ReadMainSettings(const std::string& path) {
    MainSettings s;
    s.felautojumpuboot = ReadSetting(path, "felautojumpuboot", 0);
    s.adbautojumpfel = ReadSetting(path, "adbautojumpfel", 0);
    s.showproppan = ReadSetting(path, "showproppan", 1);
    // Read into more room than the field has, so that a value too long for it is seen and refused
    // instead of being shown cut.
    std::vector<char> value(4 * kFirmwarePathField);
    uint32_t n =
        vd_ini_get_string(kSection, "firmfilepath", "", value.data(), uint32_t(value.size()), path.c_str());
    std::string firmware(value.data(), n);
    s.firmfilepath = IsUsableFirmwarePath(firmware) ? firmware : "";
    return s;
}

bool WriteSetting(const std::string& path, const char* key, int value) {
    return vd_ini_write_string(kSection, key, std::to_string(value).c_str(), path.c_str());
}

bool IsUsableFirmwarePath(const std::string& firmware) {
    if (firmware.empty() || firmware.size() >= kFirmwarePathField) return false;
    return firmware.find_first_of("\r\n") == std::string::npos && firmware.find('\0') == std::string::npos;
}

bool WriteFirmwarePath(const std::string& path, const std::string& firmware) {
    if (!IsUsableFirmwarePath(firmware)) return false;
    return vd_ini_write_string(kSection, "firmfilepath", firmware.c_str(), path.c_str());
}

}  // namespace vardodebug
