// The device model takes whatever a host sends: random transfers never crash it, and it still
// answers a proper request afterwards.
#include <gtest/gtest.h>

#include <random>

#include "device_host.h"

namespace {

using namespace vd::test;

TEST(DeviceRobustness, RandomTransfersLeaveTheDeviceAnswering) {
    for (uint16_t mode : {VD_DEVICE_MODE_FEL, VD_DEVICE_MODE_FES}) {
        vd::sim::DeviceConfig config;
        config.mode = mode;
        config.flash_sectors = 1u << 16;  // 32 MiB keeps stray writes small
        vd::sim::Device device(config);
        uint32_t conn = device.Open();
        std::mt19937 random(1234 + mode);
        std::vector<uint8_t> buffer(70000);
        for (int i = 0; i < 3000; ++i) {
            size_t length = random() % 3 == 0 ? 16 + 4 * (random() % 2) : random() % 200;
            for (size_t j = 0; j < length; ++j) buffer[j] = static_cast<uint8_t>(random());
            if (length == 20 && random() % 2) std::memcpy(buffer.data() + 16, "VDUC", 4);
            if (length >= 16 && random() % 2) {
                // A plausible command code with small words, so real handlers run too.
                static const uint16_t codes[] = {0x0001, 0x0101, 0x0102, 0x0103, 0x206, 0x207, 0x209, 0x20A,
                                                 0x20C,  0x20D,  0x20E,  0x214,  0x220, 0x221, 0x230, 0x2FF};
                vd_put_le16(buffer.data(), codes[random() % std::size(codes)]);
                vd_put_le32(buffer.data() + 8, random() % 2000);
            }
            if (length >= 16 && buffer[0] == 0x02 && buffer[1] == 0x01)
                vd_put_le32(buffer.data() + 4, 0x100000);
            if (random() % 2)
                device.Out(conn, buffer.data(), length);
            else
                device.In(conn, buffer.data(), random() % 70000);
        }
        EXPECT_TRUE(device.Present());
        uint32_t fresh = device.Open();
        uint8_t reply[32];
        EXPECT_EQ(FelRequest(PipeTo(device, fresh), FEX_CMD_common_verify, 0, 0, reply, 32), kHostOk);
        EXPECT_EQ(std::memcmp(reply, VD_DEVICE_STATUS_MAGIC, 8), 0);
    }
}

}  // namespace
