#pragma once
// The fixture of the end-to-end tests: the real VardoCommand module, loaded through the platform
// module loader and initialised without tables (so it loads Tambour and Mortise64 by name), against
// vardo-devsim in another process.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include <devsim_fixture.h>
#include <vd/device_command.h>

namespace vd::command::test {

// The library's table, loaded and initialised once per process.
const DeviceCommandInterface* commandLibrary();

class CommandE2eTest : public ::testing::Test {
  protected:
    void SetUp() override { start("fel"); }
    void start(const std::string& mode, std::vector<std::string> extra = {});
    void restart(const std::string& mode, std::vector<std::string> extra = {});

    // From now on transactions() shows only what follows.
    void mark();
    // The FEL requests and FES commands the device saw since the device started or the last mark().
    std::vector<vd::sim::TranscriptEntry> transactions() const;
    // Opens the device saw minus closes: handles still open on it. The device notes a close when its
    // server sees the connection end, so this waits (at most 5 s) for the count to come down to 0.
    int openHandles() const;
    void control(const std::string& request) const;
    std::vector<uint8_t> readFlash(uint64_t byteOffset, uint32_t length) const;
    std::vector<uint8_t> readMemory(uint32_t address, uint32_t length) const;
    void writeMemory(uint32_t address, const std::vector<uint8_t>& bytes) const;

    const DeviceCommandInterface* cmd = nullptr;
    vd::test::DevsimProcess devsim;
    std::string path;  // the device path of dev0
    uint64_t mark_ = 0;
};

}  // namespace vd::command::test
