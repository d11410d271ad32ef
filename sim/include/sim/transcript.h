#pragma once
// The simulated device's transcript: one entry per open, close and transaction (a FEL request or
// an FES command with its data and status phases), in the order the device saw them. Tests read it
// in-process (Device::Transcript) or from vardo-devsim's control socket as text lines made by
// FormatEntry and read back by ParseEntry.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace vd::sim {

enum class EntryKind : uint8_t {
    Open,         // a handle was opened
    OpenRefused,  // an open was refused (injected fault, or the device was away)
    Close,        // a handle was closed by the host (or dropped by the device)
    Fel,          // a FEL request
    Fes,          // an FES command
    Garbage,      // a transfer the device could not take as a command (stalled)
    Unplug,       // the device left the bus
    Plug,         // the device came (back) on the bus
};

struct TranscriptEntry {
    uint64_t seq = 0;         // 1, 2, ... per device
    uint32_t connection = 0;  // the device-side connection id (0 for Unplug/Plug)
    EntryKind kind = EntryKind::Fel;
    uint16_t command = 0;  // FEL command or FES code
    uint32_t a = 0, b = 0, c = 0;
    uint32_t data_length = 0;  // bytes the data phase moved (as far as it got)
    uint8_t status = 0;        // the status byte the device answered (0 ok, 1 refused)
    uint8_t mode = 0;          // device mode at the time (1 FEL, 2 FES)
    std::string fault;         // the injected fault that hit this entry, "" for none

    bool operator==(const TranscriptEntry&) const = default;
};

// "seq kind conn mode cmd a b c len status fault" with numbers in hex where natural, fault "-"
// when none; one line, no newline.
std::string FormatEntry(const TranscriptEntry& entry);
std::optional<TranscriptEntry> ParseEntry(std::string_view line);
const char* EntryKindName(EntryKind kind);

}  // namespace vd::sim
