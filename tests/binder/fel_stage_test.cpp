// The FEL stage query against a scripted transport: every answer of the device, and the device
// closed again on every path after it was opened.
#include <gtest/gtest.h>

#include <cstring>

#include "fel_stage.h"
#include "vd/fex_wire.h"
#include "vd/le.h"

namespace vd::test {
namespace {

// The scripted device behind the transport table (the table carries no context).
struct Device {
    int open_result = 0;
    bool open_gives_handle = true;
    int send_result = 0;
    const char* magic = "VDUSBFEX";
    uint16_t mode = 1;
    uint32_t hardware_id = 0x1719;
    int close_result = 0;
    int opens = 0, closes = 0, requests = 0;
    uint8_t last_request[16] = {};
    uint32_t last_length = 0;
} device;

FexHandle const kHandle = reinterpret_cast<FexHandle>(0x40);

int Open(FexHandle* handle, const char* path) {
    EXPECT_STREQ(path, "sim:board");
    ++device.opens;
    if (device.open_gives_handle) *handle = kHandle;
    return device.open_result;
}
int Close(FexHandle* handle) {
    EXPECT_EQ(*handle, kHandle);
    ++device.closes;
    *handle = nullptr;
    return device.close_result;
}
int Request(FexHandle* handle, const void* request, void* buffer, uint32_t length) {
    EXPECT_EQ(*handle, kHandle);
    ++device.requests;
    memcpy(device.last_request, request, 16);
    device.last_length = length;
    if (device.send_result != 0) return device.send_result;
    auto* reply = static_cast<uint8_t*>(buffer);
    memcpy(reply, device.magic, 8);
    vd_put_le32(reply + 8, device.hardware_id);
    vd_put_le16(reply + 16, device.mode);
    return 0;
}

const FexTransportInterface kTransport = {Open, Close, nullptr, nullptr, nullptr, nullptr, Request};

struct StageCase {
    const char* what;
    Device script;
    int result;
    int stage;         // expected when result is 0
    bool id_set;       // the hardware id was written
    int closes;        // expected closes
    const char* said;  // a text the query writes
};

class FelStageTest : public ::testing::TestWithParam<StageCase> {};

TEST_P(FelStageTest, AnswersAndCloses) {
    const StageCase& c = GetParam();
    device = c.script;
    int stage = -7;
    uint32_t id = 0;
    ::testing::internal::CaptureStdout();
    int result = binder::GetCurrentStage(&kTransport, "sim:board", &stage, &id);
    std::string said = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(result, c.result) << c.what;
    EXPECT_EQ(stage, c.result == 0 ? c.stage : -7) << c.what << ": the stage is set only on success";
    EXPECT_EQ(id, c.id_set ? c.script.hardware_id : 0u) << c.what;
    EXPECT_EQ(device.closes, c.closes) << c.what;
    EXPECT_NE(said.find(c.said), std::string::npos) << c.what << ": " << said;
    if (device.requests) {
        EXPECT_EQ(vd_le16(device.last_request), FEX_CMD_common_verify);
        EXPECT_EQ(device.last_length, 32u);
        uint8_t rest[14] = {};
        EXPECT_EQ(memcmp(device.last_request + 2, rest, 14), 0) << "tag, a, b and c are 0";
    }
}

Device With(void (*change)(Device&)) {
    Device d;
    change(d);
    return d;
}

INSTANTIATE_TEST_SUITE_P(
    Answers, FelStageTest,
    ::testing::Values(
        StageCase{"FEL", With([](Device& d) { d.mode = 1; }), 0, 0xE1, true, 1, ""},
        StageCase{"FES", With([](Device& d) { d.mode = 2; }), 0, 0xE2, true, 1, ""},
        StageCase{"mode 3", With([](Device& d) { d.mode = 3; }), -1, 0, true, 1, "get errer stage"},
        StageCase{"bad signature", With([](Device& d) { d.magic = "VDUSBFEZ"; }), -1, 0, false, 1,
                  "verify_dev`s magic error"},
        StageCase{"no answer", With([](Device& d) { d.send_result = -7; }), -1, 0, false, 1, "exec cmd err"},
        StageCase{"refused open", With([](Device& d) {
                      d.open_result = -3;
                      d.open_gives_handle = false;
                  }),
                  -1, 0, false, 0, "can not open raw dev"},
        StageCase{"open without handle", With([](Device& d) { d.open_gives_handle = false; }), -1, 0, false,
                  0, "open raw dev fail"},
        StageCase{"failed close", With([](Device& d) { d.close_result = -2; }), -1, 0, true, 1,
                  "close raw dev fail"}));

TEST(FelStage, RefusesMissingInputsWithoutOpening) {
    device = Device{};
    int stage;
    ::testing::internal::CaptureStdout();
    EXPECT_EQ(binder::GetCurrentStage(&kTransport, nullptr, &stage, nullptr), -1);
    EXPECT_EQ(binder::GetCurrentStage(&kTransport, "sim:board", nullptr, nullptr), -1);
    EXPECT_EQ(binder::GetCurrentStage(nullptr, "sim:board", &stage, nullptr), -1);
    std::string said = ::testing::internal::GetCapturedStdout();
    EXPECT_EQ(device.opens, 0);
    EXPECT_NE(said.find("PANIC : GetCurrentStage() : input == NULL\n"), std::string::npos);
}

}  // namespace
}  // namespace vd::test
