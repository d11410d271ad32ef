#pragma once
// The adb server's host protocol, as bytes: a request is its length in four hexadecimal digits
// followed by the service text ("000chost:version"); an answer starts with "OKAY" or "FAIL", and
// "FAIL" and the host queries follow with a length-prefixed text of the same form.
#include <stddef.h>

#include <optional>
#include <string>
#include <string_view>

#include "vd/adb.h"

namespace lanyard {

// The longest service text a request can carry.
constexpr size_t kMaxRequestLength = 0xFFFF;

// "%04x" + service; nullopt when the service is empty or longer than kMaxRequestLength.
std::optional<std::string> EncodeRequest(std::string_view service);

// The value of four hexadecimal digits (either case); nullopt when `digits` is not exactly that.
std::optional<size_t> ParseLength(std::string_view digits);

// The device state word of a listing as an AdbDeviceEntry.state: "device" is ready (1), every
// other word (offline, unauthorized, recovery, ...) is present but not usable (0).
int32_t DeviceState(std::string_view word);

// Fills `list` from the text of "host:devices": one "serial<TAB>state" line per device. Lines without
// a tab, with an empty serial, or with a serial that does not fit the entry are left out (a cut serial
// would name another device). At most VD_ADB_LIST_MAX entries; count is the number filled. Returns
// the number of lines left out.
int ParseDeviceList(std::string_view text, AdbDeviceList* list);

}  // namespace lanyard
