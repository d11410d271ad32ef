/*
 * Turns transcript entries into single text lines and back. A line has eleven fields separated by
 * spaces, and FormatEntry and ParseEntry must agree on their order and number base. Both use
 * kKindNames, whose positions are the numeric values of EntryKind, so a new kind needs its name at
 * the matching place.
 */
#include "sim/transcript.h"

#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace vd::sim {

namespace {
constexpr const char* kKindNames[] = {"open", "open-refused", "close",  "fel",
                                      "fes",  "garbage",      "unplug", "plug"};
}

const char* EntryKindName(EntryKind kind) {
    // A kind outside the table is written as "?", which ParseEntry then refuses.
    auto index = static_cast<size_t>(kind);
    return index < std::size(kKindNames) ? kKindNames[index] : "?";
}

std::string FormatEntry(const TranscriptEntry& e) {
    char line[256];
    // An empty fault is written as "-", because the reader needs a visible word in the last field.
    std::snprintf(line, sizeof line, "%" PRIu64 " %s %u %u 0x%x 0x%x 0x%x 0x%x %u %u %s", e.seq,
                  EntryKindName(e.kind), e.connection, e.mode, e.command, e.a, e.b, e.c, e.data_length,
                  e.status, e.fault.empty() ? "-" : e.fault.c_str());
    return line;
}

std::optional<TranscriptEntry> ParseEntry(std::string_view text) {
    std::string line(text);
    TranscriptEntry e;
    char kind[32] = {0};
    char fault[32] = {0};
    unsigned conn = 0, mode = 0, command = 0, a = 0, b = 0, c = 0, length = 0, status = 0;
    uint64_t seq = 0;
    // The width 31 leaves room for the closing zero in the 32-byte arrays, and %x accepts the 0x
    // prefix that FormatEntry writes.
    int n = std::sscanf(line.c_str(), "%" SCNu64 " %31s %u %u %x %x %x %x %u %u %31s", &seq, kind, &conn,
                        &mode, &command, &a, &b, &c, &length, &status, fault);
    if (n != 11) return std::nullopt;
    bool found = false;
    for (size_t i = 0; i < std::size(kKindNames); ++i)
        if (std::strcmp(kind, kKindNames[i]) == 0) {
            e.kind = static_cast<EntryKind>(i);
            found = true;
        }
    if (!found) return std::nullopt;
    e.seq = seq;
    e.connection = conn;
    e.mode = static_cast<uint8_t>(mode);
    e.command = static_cast<uint16_t>(command);
    e.a = a;
    e.b = b;
    e.c = c;
    e.data_length = length;
    e.status = static_cast<uint8_t>(status);
    e.fault = std::strcmp(fault, "-") == 0 ? "" : fault;
    return e;
}

}  // namespace vd::sim
