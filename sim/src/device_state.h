#pragma once
// Per-connection state of the simulated device (private to the device's sources).
#include <deque>
#include <functional>
#include <optional>
#include <vector>

#include "sim/device.h"

namespace vd::sim {

enum class DataDir : uint8_t { None, ToDevice, FromDevice };

// One transfer the device offers to the host (data phase or status block).
struct Packet {
    std::vector<uint8_t> bytes;
    Phase phase = Phase::Data;
};

// The transaction in hand on a connection: from its command block to its status block.
struct Transaction {
    bool active = false;
    bool fes = false;
    FesRequest request{};
    size_t entry = 0;  // index of its transcript entry
    DataDir dir = DataDir::None;
    uint32_t data_length = 0;
    std::vector<uint8_t> received;  // data phase to the device, so far
    bool refused = false;           // answer status 1; the data phase still runs
    std::optional<Fault> fault;
    std::function<void()> after_status;  // runs (device locked) once the status block is taken
};

struct Device::Connection {
    uint32_t id = 0;
    Transaction tx;
    std::deque<Packet> to_host;
};

}  // namespace vd::sim
