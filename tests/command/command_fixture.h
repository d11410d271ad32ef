#pragma once
// The fixture of the in-process unit tests: one simulated device behind the in-process transport,
// the library's tables set directly (no module loading) and its log lines captured.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include <sim/device.h>
#include <vd/device_command.h>

#include "library_state.h"
#include "log_capture.h"
#include "sim_transport.h"

extern "C" const DeviceCommandInterface* GetInterface(const void*);

namespace vd::command::test {

inline constexpr const char* kDevicePath = "sim:dev0";

class CommandTest : public ::testing::Test {
  protected:
    void SetUp() override { startDevice(VD_DEVICE_MODE_FEL); }
    void TearDown() override {
        g_log = nullptr;
        setTables(nullptr, nullptr);
    }

    void startDevice(uint16_t mode) {
        vd::sim::DeviceConfig config;
        config.mode = mode;
        device = std::make_unique<vd::sim::Device>(config);
        transport = std::make_unique<SimTransport>();
        transport->addDevice(kDevicePath, *device);
        setTables(transport->table(), nullptr);
        g_log = log.table();
    }

    // The FEL requests and FES commands the device saw, in order (opens and closes left out).
    std::vector<vd::sim::TranscriptEntry> transactions() const {
        std::vector<vd::sim::TranscriptEntry> out;
        for (const auto& e : device->Transcript())
            if (e.kind == vd::sim::EntryKind::Fel || e.kind == vd::sim::EntryKind::Fes) out.push_back(e);
        return out;
    }

    // A session of `type`, connected; the transcript is cleared after the connect.
    void* connected(int type) {
        void* s = cmd->CreateSession(type);
        EXPECT_EQ(cmd->Connect(s, kDevicePath, 0), 0);
        device->ClearTranscript();
        log.clear();
        return s;
    }

    const DeviceCommandInterface* cmd = GetInterface(nullptr);
    LogCapture log;
    std::unique_ptr<vd::sim::Device> device;
    std::unique_ptr<SimTransport> transport;
};

}  // namespace vd::command::test
