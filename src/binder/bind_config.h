#pragma once
// bind.ini: the binder's mode and limits (section "base") and the port slots of combine mode
// (sections "COMBINE1" .. "COMBINE<max>").
#include <string>

#include "platform/device_discovery.h"
#include "vd/device_list.h"

namespace vd::binder {

enum BindMode { kModeSimple = 0, kModeCombine = 3, kModeMulti = 4 };

struct BindConfig {
    int max = 1;
    BindMode mode = kModeSimple;
    std::string cls_text;   // as read (at most 127 characters); "" keeps the default class
    std::string cls1_text;  // read in multi mode only
};

// Reads section "base"; a missing file or key gives the defaults.
BindConfig ReadBindConfig(const std::string& ini_path);

// Slot `number` (1-based) of combine mode: usb and com into a zeroed item.
void ReadCombineSlot(const std::string& ini_path, int number, DeviceItem* item);
// Writes usb and com of a slot back to its section; false when the file cannot be written.
bool WriteCombineSlot(const std::string& ini_path, int number, const DeviceItem& item);

// Copies text into a fixed field, cut to the field and always NUL-terminated.
template <size_t N>
void CopyField(char (&field)[N], const char* text) {
    size_t i = 0;
    for (; text && text[i] && i + 1 < N; ++i) field[i] = text[i];
    field[i] = '\0';
}
inline void CopyField(char* field, size_t size, const char* text) {
    size_t i = 0;
    for (; text && text[i] && i + 1 < size; ++i) field[i] = text[i];
    if (size) field[i] = '\0';
}

}  // namespace vd::binder
