#include "adb_protocol.h"

#include <stdio.h>
#include <string.h>

namespace lanyard {

std::optional<std::string> EncodeRequest(std::string_view service) {
    if (service.empty() || service.size() > kMaxRequestLength) return std::nullopt;
    char prefix[5];
    snprintf(prefix, sizeof prefix, "%04zx", service.size());
    std::string request(prefix, 4);
    request.append(service);
    return request;
}

std::optional<size_t> ParseLength(std::string_view digits) {
    if (digits.size() != 4) return std::nullopt;
    size_t value = 0;
    for (char c : digits) {
        int v;
        if (c >= '0' && c <= '9')
            v = c - '0';
        else if (c >= 'a' && c <= 'f')
            v = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            v = c - 'A' + 10;
        else
            return std::nullopt;
        value = value * 16 + size_t(v);
    }
    return value;
}

int32_t DeviceState(std::string_view word) {
    return word == "device" ? VD_ADB_STATE_READY : 0;
}

int ParseDeviceList(std::string_view text, AdbDeviceList* list) {
    AdbDeviceList out{};
    int left_out = 0;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        text = end == std::string_view::npos ? std::string_view() : text.substr(end + 1);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        if (line.empty()) continue;
        size_t tab = line.find('\t');
        std::string_view serial = line.substr(0, tab);
        if (tab == std::string_view::npos || serial.empty() ||
            serial.size() >= sizeof out.entries[0].serial || serial.find('\0') != std::string_view::npos ||
            out.count >= VD_ADB_LIST_MAX) {
            ++left_out;
            continue;
        }
        AdbDeviceEntry& entry = out.entries[out.count++];
        memcpy(entry.serial, serial.data(), serial.size());
        entry.state = DeviceState(line.substr(tab + 1));
    }
    *list = out;
    return left_out;
}

}  // namespace lanyard
