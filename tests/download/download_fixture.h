#pragma once
// Shared ground of the download library's unit tests: a fake device and image, a burn block filled
// as the command library fills it, the debug output captured, and a clock whose sleeps cost nothing.
#include <gtest/gtest.h>

#include <mutex>
#include <string>
#include <vector>

#include "burn_steps.h"
#include "demo_firmware.h"
#include "fake_device.h"
#include "fake_image.h"
#include "firmware_tables_builder.h"
#include "priv_info.h"
#include "vd/tool_library.h"

namespace vd::test {

class DownloadTest : public ::testing::Test {
  public:
    void SetUp() override;
    void TearDown() override;

    // The block as the command library fills it, naming the fake device and image.
    void fill_block(uint32_t work_mode);
    // A per-run record with the image open (as the main sequence has it) and the device open.
    tools::PrivInfo* open_record();

    // Adds the download map and MBR items.
    void add_tables(const std::vector<firmware::DownloadMapRow>& rows,
                    const std::vector<firmware::MbrRow>& mbr);
    // Adds a raw partition item (and its checksum item when `verify`), returns its row.
    firmware::DownloadMapRow add_raw(const std::string& name, uint32_t addrlo, uint64_t sectors,
                                     const std::vector<uint8_t>& data, bool verify);
    void add_boot_items();

    // Debug lines written so far, joined.
    std::string output();
    bool printed(const std::string& text) { return output().find(text) != std::string::npos; }
    uint64_t slept_ms() const { return slept_ms_; }

    // Transactions of one command code.
    std::vector<Transaction> sent(uint16_t code) const;

    FakeDevice device{"fake:dev"};
    FakeImage image{"fake.img"};
    TOOL_THREAD_PARA_t block{};
    PluginEntry rows[3]{};
    std::vector<uint8_t> dlmap_buffer = std::vector<uint8_t>(131076);
    tools::PrivInfo* record = nullptr;

  private:
    static void sink(const char* text, void* user);
    std::mutex lock_;  // guards output_
    std::string output_;
    uint64_t slept_ms_ = 0;
};

}  // namespace vd::test
