#pragma once
// End-to-end ground of the download tests: the real VardoCommand, tools, Mortise64 and Tambour
// modules from the program directory, and vardo-devsim in another process. Each test runs in a
// scratch current folder (where "tool.scj" is written).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "demo_firmware.h"
#include "devsim_fixture.h"
#include "vd/device_command.h"
#include "vd/image.h"
#include "vd/tool_library.h"
#include "vd/transport.h"

namespace vd::test {

class BurnE2eTest : public ::testing::Test {
  public:
    void SetUp() override;
    void TearDown() override;

    // Starts vardo-devsim with one device "dev0" in `mode` ("fel" or "fes").
    void start_device(const std::string& mode, std::vector<std::string> extra = {});
    std::string device_path() const { return devsim.DevicePath("dev0"); }
    // Waits until GetDeviceStatus answers `mode` (at most 15 s).
    bool wait_for_mode(uint16_t mode);

    // Burns `image` through an FES session of the command library; its result.
    int burn(const std::string& image, uint32_t work_mode, uint32_t next_work, uint32_t bitmap);

    // What the device holds (read through its control socket).
    std::vector<uint8_t> flash(uint64_t sector, uint64_t bytes);
    std::vector<uint8_t> tagged(const std::string& which);
    std::string status();
    // The device transcript's FES command codes in order.
    std::vector<uint16_t> fes_codes();

    // Checks that the flash, MBR, boot0 and boot1 hold what the demonstration image holds.
    void expect_demo_burned(bool udisk_sent = true);

    // Open file descriptors of this process (the burn must leave none behind).
    static int open_descriptors();
    // Success once every handle the device saw opened has been closed (it notices a socket's end
    // a little later, so this waits up to 10 s); on failure the message holds the transcript.
    testing::AssertionResult device_handles_closed();
    // The command codes of the device's FEL requests and FES transactions, in transcript order.
    std::vector<uint16_t> request_codes();
    // The 1-based position of the nth (from 0) request with `code`, 0 when there is none.
    static uint32_t nth_request(const std::vector<uint16_t>& codes, uint16_t code, int nth);
    // Clears the device's faults and transcript, then arms `fault` (a control request, "" for
    // none); false when the device refused it.
    bool arm_fault(const std::string& fault);
    // The command code of the request an injected fault hit, 0 when none did.
    uint16_t faulted_request();

    std::string demo_image;  // build/bin/firmware/demo.img
    std::string scratch;     // the current folder of the test
    firmware::DemoFirmware demo = firmware::make_demo_firmware();
    DevsimProcess devsim;
    const DeviceCommandInterface* command = nullptr;
    const ImageInterface* image = nullptr;
    const FexTransportInterface* transport = nullptr;

  private:
    void* command_module_ = nullptr;
    void* image_module_ = nullptr;
    void* transport_module_ = nullptr;
    std::string old_cwd_;
};

std::vector<uint8_t> from_hex(const std::string& text);

}  // namespace vd::test
