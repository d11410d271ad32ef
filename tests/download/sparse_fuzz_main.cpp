// libFuzzer target of the sparse image writer: any item bytes, written as a partition of 64 sectors
// to a fake device. The writer must answer 0 or -1 and never write past the partition.
// Built in a clang configuration with -DVD_FUZZ=ON:  tests-bin/sparse_fuzz -max_total_time=60 CORPUS
#include <stdlib.h>
#include <string.h>

#include <vector>

#include "burn_steps.h"
#include "fake_device.h"
#include "fake_image.h"
#include "firmware_tables_builder.h"
#include "image_access.h"
#include "platform/debug_output.h"
#include "priv_info.h"

namespace {
constexpr uint32_t kStart = 4096;
constexpr uint64_t kSectors = 64;
void quiet(const char*, void*) {}
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace vd;
    vd_debug_set_sink(quiet, nullptr);
    test::FakeDevice device("fuzz:dev");
    test::FakeImage image("fuzz.img");
    image.add("RFSFAT16", "sys_fex", std::vector<uint8_t>(data, data + size));
    tools::PrivInfo info{};
    info.img = test::FakeImage::image_interface();
    info.efex = test::FakeDevice::transport();
    tools::image_manager_open_img(info.img, "fuzz.img", VD_TOOL_IMAGE_OPEN_FILE, &info.image_opened,
                                  &info.image);
    info.efex->OpenFexDevice(&info.fes_handle, "fuzz:dev");
    TOOL_THREAD_PARA_t block{};
    std::vector<uint8_t> map = firmware::build_download_map({{"sys", "sys_fex", "", kStart, kSectors, 0, 0}});
    static std::vector<uint8_t> buffer(0xA10000);  // the transfer buffer, reused across runs
    const int r =
        tools::download_packet(&info, vd_dlmap_entry(map.data(), 0), buffer.data() + 0x10000, &block, 10, 78);
    if (r != 0 && r != -1) abort();
    for (const test::Transaction& t : device.transcript)
        if (t.code == FEX_CMD_fes_down && t.a + (t.b + 511) / 512 > kStart + kSectors) abort();
    return 0;
}
