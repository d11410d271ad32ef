#pragma once
// Test helpers around an in-process simulated device: a host pipe over one connection, program
// images carrying a descriptor, and a presence log.
#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <vector>

#include "fes_host.h"
#include "sim/device.h"
#include "sim/programs.h"

namespace vd::test {

inline HostPipe PipeTo(vd::sim::Device& device, uint32_t connection) {
    HostPipe pipe;
    pipe.send = [&device, connection](const void* data, uint32_t length) {
        auto r = device.Out(connection, data, length);
        return r.status == vd::sim::TransferResult::Ok && r.count == length ? 0 : -1;
    };
    pipe.recv = [&device, connection](void* data, uint32_t length) {
        auto r = device.In(connection, data, length);
        return r.status == vd::sim::TransferResult::Ok && r.count == length ? 0 : -1;
    };
    return pipe;
}

// A program image: header words as the host reads them and a descriptor at offset 64.
inline std::vector<uint8_t> Program(uint32_t kind, uint32_t delay_ms, uint32_t result, uint32_t value_base,
                                    uint32_t log_address, uint32_t run_address, size_t size = 256) {
    std::vector<uint8_t> image(size, 0);
    if (kind == VD_SIM_PROGRAM_FES1) {
        vd_put_le32(image.data() + 28, log_address);
        vd_put_le32(image.data() + 32, run_address);
    } else if (kind == VD_SIM_PROGRAM_UBOOT) {
        vd_put_le32(image.data() + 44, run_address);
    } else {
        vd_put_le32(image.data() + 4, log_address);
        vd_put_le32(image.data() + 8, run_address);
    }
    vd_sim_program_stamp(image.data(), static_cast<uint32_t>(image.size()), kind, delay_ms, result,
                         value_base);
    return image;
}

// Records presence changes of a device and waits for them.
class PresenceLog {
  public:
    explicit PresenceLog(vd::sim::Device& device) {
        device.SetPresenceListener([this](bool present) {
            std::lock_guard<std::mutex> lock(mutex_);
            changes_.push_back(present);
            changed_.notify_all();
        });
    }
    // Waits (at most 5 s) until `count` changes have been seen; returns them.
    std::vector<bool> WaitFor(size_t count) {
        std::unique_lock<std::mutex> lock(mutex_);
        changed_.wait_for(lock, std::chrono::seconds(5), [&] { return changes_.size() >= count; });
        return changes_;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<bool> changes_;
};

// Polls `predicate` for at most 5 s.
template <typename Predicate>
bool Eventually(Predicate predicate) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!predicate()) {
        if (std::chrono::steady_clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    return true;
}

}  // namespace vd::test
