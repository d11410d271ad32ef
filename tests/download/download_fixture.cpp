/*
 * Builds the ground a burn test stands on, with no hardware, files or real waiting. SetUp points
 * the process-wide debug sink, clock and program directory at the test object, and TearDown takes
 * them back. A test puts items into the fake image with the add_ methods, then open_record fills
 * the block if needed and makes the record the burn steps work on. Afterwards it looks at what was
 * printed, slept and sent.
 */
#include "download_fixture.h"

#include <stdlib.h>
#include <string.h>

#include "image_access.h"
#include "platform/clock.h"
#include "platform/debug_output.h"
#include "platform/module.h"
#include "tools_state.h"

namespace vd::test {
namespace {

// SetUp does not reset it, so a test starts at the time the previous one reached; compare
// differences, or use slept_ms().
uint64_t g_now_ms = 0;  // the fake clock of the running test (tests run one at a time)

uint64_t fake_tick(void*) {
    return g_now_ms;
}
// Moves the clock on instead of waiting, so a loop that polls the tick until a timeout still ends.
// The same amount goes to the running test's own total through user.
void fake_sleep(uint32_t ms, void* user) {
    g_now_ms += ms;
    *static_cast<uint64_t*>(user) += ms;
}

}  // namespace

void DownloadTest::sink(const char* text, void* user) {
    auto* self = static_cast<DownloadTest*>(user);
    // Lines may come from a thread other than the one reading output(), so both sides take the
    // lock.
    std::lock_guard<std::mutex> guard(self->lock_);
    self->output_ += text;
}

void DownloadTest::SetUp() {
    tools::library_state_reset();
    // No plug-in centre there: the language module is missing and the built-in texts are used.
    vd_set_program_dir("/nonexistent/vd-download-unit-test");
    vd_debug_set_sink(&DownloadTest::sink, this);
    // Static, so the address given to vd_clock_set outlives SetUp. It is refilled for each test
    // because slept_ms_ belongs to the current test object.
    static VdClockOps ops;
    ops = {fake_tick, fake_sleep, &slept_ms_};
    vd_clock_set(&ops);
}

void DownloadTest::TearDown() {
    if (record) {
        if (record->image_opened) image.close_image();
        tools::tools_priv_info_exit(record);
    }
    // The sink and clock hooks point into this object, which gtest destroys after TearDown, so
    // they must not stay installed.
    vd_clock_set(nullptr);
    vd_debug_set_sink(nullptr, nullptr);
    vd_set_program_dir(nullptr);
}

void DownloadTest::fill_block(uint32_t work_mode) {
    memset(&block, 0, sizeof block);
    block.Version = VD_TOOL_PARA_VERSION;
    block.Length = sizeof block;
    block.WorkMode = work_mode;
    block.ImageOpenMode = VD_TOOL_IMAGE_OPEN_FILE;
    strcpy(block.ImagePath, "fake.img");
    block.DeviceOpenMode = VD_TOOL_DEVICE_OPEN_MODE;
    // Must match the path the device member registered under, or the fake transport's open finds
    // nothing.
    strcpy(block.DevicePath, "fake:dev");
    block.reserved5 = -1;
    memset(rows, 0, sizeof rows);
    strcpy(rows[0].Guid, VD_TOOL_TRANSPORT_GUID);
    rows[0].Interface = FakeDevice::transport();
    strcpy(rows[1].Guid, VD_TOOL_IMAGE_GUID);
    rows[1].Interface = FakeImage::image_interface();
    // The count covers the whole array although two rows are filled; the third keeps the zeros
    // from memset and so has no interface.
    block.PluginCount = 3;
    block.PluginTable = rows;
    block.DlMapBuffer = dlmap_buffer.data();
}

tools::PrivInfo* DownloadTest::open_record() {
    // A zero Version is taken as "not filled yet". A test that needs another work mode calls
    // fill_block first, and its block is kept.
    if (!block.Version) fill_block(VD_WORK_MODE_BY_MAP);
    record = tools::tools_priv_info_init(&block);
    EXPECT_NE(record, nullptr);
    tools::image_manager_open_img(record->img, block.ImagePath, VD_TOOL_IMAGE_OPEN_FILE,
                                  &record->image_opened, &record->image);
    record->efex->OpenFexDevice(&record->fes_handle, block.DevicePath);
    return record;
}

void DownloadTest::add_tables(const std::vector<firmware::DownloadMapRow>& rows_in,
                              const std::vector<firmware::MbrRow>& mbr) {
    image.add("12345678", "1234567890DLINFO", firmware::build_download_map(rows_in));
    image.add("12345678", "1234567890___MBR", firmware::build_mbr(mbr));
}

firmware::DownloadMapRow DownloadTest::add_raw(const std::string& name, uint32_t addrlo, uint64_t sectors,
                                               const std::vector<uint8_t>& data, bool verify) {
    // With name "data" and verify set, the row names the items "data_fex" and "data_vfy"; without
    // verify the second name is empty and no checksum item is added. The caller still has to pass
    // the row to add_tables.
    firmware::DownloadMapRow row{name, name + "_fex",   verify ? name + "_vfy" : "", addrlo, sectors,
                                 0,    verify ? 1u : 0u};
    image.add("RFSFAT16", row.download_file, data);
    if (verify)
        image.add("RFSFAT16", row.verify_file,
                  firmware::checksum_item(firmware::device_checksum(data.data(), data.size())));
    return row;
}

void DownloadTest::add_boot_items() {
    image.add("12345678", "UBOOT_0000000000", std::vector<uint8_t>(3000, 0xB1));
    image.add("BOOT    ", "BOOT0_0000000000", std::vector<uint8_t>(2000, 0xB0));
}

std::string DownloadTest::output() {
    std::lock_guard<std::mutex> guard(lock_);
    return output_;
}

// Looks at FES transactions; FEL requests are recorded in a separate list, fel_requests.
std::vector<Transaction> DownloadTest::sent(uint16_t code) const {
    std::vector<Transaction> out;
    for (const Transaction& t : device.transcript)
        if (t.code == code) out.push_back(t);
    return out;
}

}  // namespace vd::test
