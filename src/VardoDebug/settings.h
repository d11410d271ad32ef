#pragma once
// The program's settings in config/global.ini (section "global") of the program directory.
#include <string>

namespace vardodebug {

enum { kFirmwarePathField = 1024 };  // the firmware path field, terminator included

struct MainSettings {
    int felautojumpuboot = 0;
    int adbautojumpfel = 0;
    int showproppan = 1;
    std::string firmfilepath;  // "" when none is saved (or the saved one cannot be used)
};

// The full path of config/global.ini in the program directory ("" when it does not fit 1024 bytes).
std::string SettingsFilePath();

// Reads the four keys with their defaults. A saved firmware path that holds CR or LF or does not
// fit its field reads as "" (it was not written by us).
MainSettings ReadMainSettings(const std::string& path);
// Reads one integer key with its default.
int ReadSetting(const std::string& path, const char* key, int def);

// Writes an integer key as "1"/"0"-style text. False when the file cannot be written.
bool WriteSetting(const std::string& path, const char* key, int value);

// A firmware path fit for the field and for one INI line: not empty, no CR or LF, shorter than the
// field. Anything else is refused and never written.
bool IsUsableFirmwarePath(const std::string& firmware);
// Writes `firmfilepath`; false (file untouched) for a path IsUsableFirmwarePath refuses.
bool WriteFirmwarePath(const std::string& path, const std::string& firmware);

}  // namespace vardodebug
