// Control requests of a served device (sim/control.h).
#include "sim/control.h"

#include <cstdio>
#include <sstream>
#include <vector>

#include "sim/programs.h"

namespace vd::sim {

namespace {

// 1 MiB, the limit for one read, sum or write request. As hex text that is twice as many
// characters.
constexpr uint64_t kMaxDump = 1u << 20;

// Takes the whole word or nothing. Base 0 lets the prefix choose: "10" is 10, "0x10" is 16 and
// "010" is 8.
bool ParseNumber(const std::string& text, uint64_t* value) {
    if (text.empty()) return false;
    size_t used = 0;
    try {
        *value = std::stoull(text, &used, 0);
    } catch (...) {
        // std::stoull throws both for text that is no number and for one too large for 64 bits; a
        // bad request should yield an error reply, not end the server.
        return false;
    }
    // Trailing characters make the number invalid: "12k" parses as 12 but uses 2 of 3 characters.
    return used == text.size();
}

bool ParseMode(const std::string& text, uint16_t* mode) {
    if (text == "fel")
        *mode = VD_DEVICE_MODE_FEL;
    else if (text == "fes")
        *mode = VD_DEVICE_MODE_FES;
    else
        return false;
    return true;
}

// High digit first, ending in a newline: the bytes 0A FF become "0aff" and a line break. No bytes
// give an empty line.
std::string Hex(const std::vector<uint8_t>& bytes) {
    static const char digits[] = "0123456789abcdef";
    std::string out;
    out.reserve(bytes.size() * 2 + 1);
    for (uint8_t b : bytes) {
        out.push_back(digits[b >> 4]);
        out.push_back(digits[b & 15]);
    }
    out.push_back('\n');
    return out;
}

// Inverse of Hex without the newline; it accepts both letter cases but no "0x" prefix. Empty text
// is valid and gives no bytes. After a failure *bytes may hold the part decoded so far, so callers
// must not use it.
bool Unhex(const std::string& text, std::vector<uint8_t>* bytes) {
    if (text.size() % 2 != 0 || text.size() / 2 > kMaxDump) return false;
    auto nibble = [](char c) -> int {
        if (c >= '0' && c <= '9') return c - '0';
        if (c >= 'a' && c <= 'f') return c - 'a' + 10;
        if (c >= 'A' && c <= 'F') return c - 'A' + 10;
        return -1;
    };
    bytes->clear();
    for (size_t i = 0; i < text.size(); i += 2) {
        int hi = nibble(text[i]), lo = nibble(text[i + 1]);
        if (hi < 0 || lo < 0) return false;
        bytes->push_back(static_cast<uint8_t>(hi << 4 | lo));
    }
    return true;
}

// "key=value" options after the request's fixed words.
bool Option(const std::vector<std::string>& words, size_t from, const std::string& key, std::string* value) {
    // The match must start at the beginning of the word. When a key is given twice the first one
    // counts, and *value is left alone when the key is missing. Words that no caller asks for are
    // ignored, so a misspelled option goes unreported.
    for (size_t i = from; i < words.size(); ++i)
        if (words[i].rfind(key + "=", 0) == 0) {
            *value = words[i].substr(key.size() + 1);
            return true;
        }
    return false;
}

std::string Error(const std::string& reason) {
    return "error " + reason + "\n";
}

// Options left out keep the defaults of Fault. The fault is injected after everything has parsed,
// so a request with one bad option changes nothing on the device.
std::string HandleFault(Device& device, const std::vector<std::string>& words) {
    Fault fault;
    if (words.size() < 2 || !ParseFaultKind(words[1], &fault.kind)) return Error("unknown fault kind");
    std::string text;
    uint64_t number = 0;
    if (Option(words, 2, "at", &text)) {
        // Zero is rejected for at= but allowed for count=. Both are limited to 32 bits before the
        // cast, which would otherwise cut off the high bits silently.
        if (!ParseNumber(text, &number) || number == 0 || number > 0xFFFFFFFFu) return Error("bad at=");
        fault.at = static_cast<uint32_t>(number);
    }
    if (Option(words, 2, "count", &text)) {
        if (!ParseNumber(text, &number) || number > 0xFFFFFFFFu) return Error("bad count=");
        fault.count = static_cast<uint32_t>(number);
    }
    if (Option(words, 2, "phase", &text) && !ParsePhase(text, &fault.phase)) return Error("bad phase=");
    device.InjectFault(fault);
    return "ok\n";
}

std::string HandleSet(Device& device, const std::vector<std::string>& words) {
    uint64_t value = 0;
    if (words.size() != 3 || !ParseNumber(words[2], &value)) return Error("usage: set KEY VALUE");
    const std::string& key = words[1];
    // Handled before the 32-bit check below because a sector count may need all 64 bits; the
    // remaining settings are 32-bit.
    if (key == "flash-sectors") {
        device.SetFlashSectors(value);
        return "ok\n";
    }
    if (value > 0xFFFFFFFFu) return Error("value out of range");
    auto v = static_cast<uint32_t>(value);
    if (key == "storage-type")
        device.SetStorageType(v);
    else if (key == "secure-type")
        device.SetSecureType(v);
    else if (key == "uboot-blk")
        device.SetUbootBlk(v);
    else if (key == "verify-pending")
        device.SetVerifyPending(v);
    else if (key == "hardware-id")
        device.SetHardwareId(v);
    else
        return Error("unknown setting " + key);
    return "ok\n";
}

// Serves read-mem, read-flash and flash-sum, told apart by the first word. The length limit
// applies to all three, and it is checked before the buffer is allocated.
std::string HandleDump(Device& device, const std::vector<std::string>& words) {
    uint64_t at = 0, length = 0;
    if (words.size() != 3 || !ParseNumber(words[1], &at) || !ParseNumber(words[2], &length) ||
        length > kMaxDump)
        return Error("usage: " + words[0] + " OFFSET LENGTH (at most 1 MiB)");
    // The sum is returned in decimal, unlike the hex dumps, and no flash bytes are copied into the
    // reply.
    if (words[0] == "flash-sum") return "ok\n" + std::to_string(device.FlashWordSum(at, length)) + "\n";
    std::vector<uint8_t> bytes(length);
    if (words[0] == "read-mem") {
        // An end of exactly 2^32 is allowed, so the last byte of memory can be read with offset
        // 0xFFFFFFFF and length 1.
        if (at + length > (uint64_t{1} << 32)) return Error("range beyond the address space");
        device.ReadMemory(static_cast<uint32_t>(at), bytes.data(), bytes.size());
    } else {
        device.ReadFlash(at, bytes.data(), bytes.size());
    }
    return "ok\n" + Hex(bytes);
}

// Counterpart of HandleDump for write-mem and write-flash. The data is one unbroken hex word,
// since HandleControl splits the request at white space; the whole word is decoded before the
// device is touched.
std::string HandleWrite(Device& device, const std::vector<std::string>& words) {
    uint64_t at = 0;
    std::vector<uint8_t> bytes;
    if (words.size() != 3 || !ParseNumber(words[1], &at) || !Unhex(words[2], &bytes))
        return Error("usage: " + words[0] + " OFFSET HEX");
    if (words[0] == "write-mem") {
        if (at + bytes.size() > (uint64_t{1} << 32)) return Error("range beyond the address space");
        device.WriteMemory(static_cast<uint32_t>(at), bytes.data(), bytes.size());
    } else {
        device.WriteFlash(at, bytes.data(), bytes.size());
    }
    return "ok\n";
}

// Handles plug and unplug. Without mode= the device is passed mode 0, which is neither FEL nor
// FES, rather than a mode chosen here.
std::string HandlePresence(Device& device, const std::vector<std::string>& words) {
    uint16_t mode = 0;
    std::string text;
    if (Option(words, 1, "mode", &text) && !ParseMode(text, &mode)) return Error("bad mode=");
    if (words[0] == "plug") {
        device.Plug(mode);
        return "ok\n";
    }
    // Without back= no return is planned, and the device stays away until it is plugged in again.
    uint64_t back = VD_SIM_NEVER;
    if (Option(words, 1, "back", &text) && (!ParseNumber(text, &back) || back > VD_SIM_NEVER))
        return Error("bad back=");
    device.Unplug(static_cast<uint32_t>(back), mode);
    return "ok\n";
}

// One "name value" pair per line after the ok. The values come from separate calls to the device,
// so they need not all describe the same instant if it changes in between.
std::string Status(Device& device) {
    DeviceConfig config = device.Config();
    char text[512];
    std::snprintf(text, sizeof text,
                  "ok\npresent %d\nmode %u\nflash-on %d\nkeys-erased %u\nnext-work 0x%x\nflash-chunks %zu\n",
                  device.Present() ? 1 : 0, config.mode, device.FlashOn() ? 1 : 0, device.KeysErased(),
                  device.LastNextWork(), device.FlashChunkCount());
    return text;
}

}  // namespace

// Entry point for one request: splits it into words and picks a handler by the first. A reply
// starts with an "ok" line, followed by the result if there is one, or is a single "error" line
// with the reason. The handlers get all the words, since several serve more than one verb and look
// at words[0] again.
std::string HandleControl(Device& device, const std::string& request) {
    std::istringstream in(request);
    std::vector<std::string> words;
    for (std::string w; in >> w;) words.push_back(w);
    if (words.empty()) return Error("empty request");
    const std::string& verb = words[0];
    if (verb == "status") return Status(device);
    if (verb == "transcript") {
        std::string out = "ok\n";
        // One line per entry in the order of the device's transcript; an empty transcript gives
        // just the ok line.
        for (const auto& e : device.Transcript()) out += FormatEntry(e) + "\n";
        return out;
    }
    if (verb == "clear-transcript") {
        device.ClearTranscript();
        return "ok\n";
    }
    if (verb == "fault") return HandleFault(device, words);
    if (verb == "clear-faults") {
        device.ClearFaults();
        return "ok\n";
    }
    if (verb == "plug" || verb == "unplug") return HandlePresence(device, words);
    if (verb == "set") return HandleSet(device, words);
    if (verb == "read-mem" || verb == "read-flash" || verb == "flash-sum") return HandleDump(device, words);
    if (verb == "write-mem" || verb == "write-flash") return HandleWrite(device, words);
    if (verb == "tagged") {
        static const std::pair<const char*, uint32_t> tags[] = {{"mbr", FES_TAG_MBR},
                                                                {"boot0", FES_TAG_BOOT0},
                                                                {"boot1", FES_TAG_BOOT1},
                                                                {"erase-flag", FES_TAG_ERASE_FLAG}};
        // The comparison is with a std::string, so it compares text and not pointers. A wrong word
        // count also falls through to the usage error.
        for (const auto& [name, tag] : tags)
            if (words.size() == 2 && words[1] == name) return "ok\n" + Hex(device.Tagged(tag));
        return Error("usage: tagged mbr|boot0|boot1|erase-flag");
    }
    return Error("unknown request " + verb);
}

}  // namespace vd::sim
