// The adb client module against a scripted adb server on a loopback port.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "../platform/scratch_dir.h"
#include "fake_adb_server.h"
#include "platform/module.h"
#include "vd/adb.h"

namespace {

using hostservices_test::FakeAdbServer;

// Each test gets its own scripted server and loads the module anew. The server is a member, so it
// outlives TearDown and is still there while the module is unloaded.
class LanyardTest : public ::testing::Test {
  protected:
    ScratchDir log_dir;  // the log module's file, kept out of the user's folders
    void SetUp() override {
        setenv("VD_LOG_FILE", log_dir.file("vardo.log").c_str(), 1);
        module_ = vd_module_load("Lanyard.dll");
        ASSERT_NE(module_, nullptr) << vd_module_error();
        auto get = reinterpret_cast<AdbGetInterfaceFn>(vd_module_symbol(module_, "GetInterface"));
        ASSERT_NE(get, nullptr);
        adb = get(nullptr);
        ASSERT_NE(adb, nullptr);
        // This comes after the module is loaded, and one test changes the port again later, so the
        // module has to read the variable when it connects and not once at load time.
        UsePort(server.port());
        // No real adb server may be started by these tests.
        setenv("VD_ADB_PROGRAM", "/nonexistent/adb", 1);
    }
    void TearDown() override {
        unsetenv("ANDROID_ADB_SERVER_PORT");
        unsetenv("VD_ADB_PROGRAM");
        // The adb table belongs to the module and must not be used after this.
        vd_module_unload(module_);
    }
    static void UsePort(uint16_t port) { setenv("ANDROID_ADB_SERVER_PORT", std::to_string(port).c_str(), 1); }

    // had_output tells a null pointer from an empty text, which look the same once copied into a
    // string.
    struct Run {
        int result;
        std::string output;
        bool had_output;
    };
    Run RunCommand(const char* line, int timeout_ms = 3000) {
        char* output = reinterpret_cast<char*>(1);  // must be replaced
        // Also a value that must be replaced: -1 turned into size_t would be a huge length.
        int length = -1;
        // Braced initializers are evaluated from left to right, so the comparison sees the pointer
        // that RunAdbCommand has just stored.
        Run r{adb->RunAdbCommand(line, timeout_ms, &output, &length), {}, output != nullptr};
        if (output) r.output.assign(output, size_t(length));
        adb->FreeAdbOutput(output);
        return r;
    }

    FakeAdbServer server;
    const AdbInterface* adb = nullptr;
    void* module_ = nullptr;
};

TEST_F(LanyardTest, TableHasTheUsedSlots) {
    EXPECT_NE(adb->InitAdb, nullptr);
    EXPECT_NE(adb->ListAdbDevices, nullptr);
    EXPECT_NE(adb->RunAdbCommand, nullptr);
    EXPECT_NE(adb->FreeAdbOutput, nullptr);
}

TEST_F(LanyardTest, InitAsksTheServerForItsVersion) {
    EXPECT_EQ(adb->InitAdb(), 0);
    // Comparing the whole log also catches a request too many.
    EXPECT_EQ(server.Requests(), std::vector<std::string>{"host:version"});
}

TEST_F(LanyardTest, ListsDevicesWithTheirStates) {
    server.SetDevices("SER1\tdevice\nSER2\tunauthorized\nSER3\tdevice\n");
    AdbDeviceList list{};
    ASSERT_EQ(adb->ListAdbDevices(&list), 0);
    ASSERT_EQ(list.count, 3);
    EXPECT_STREQ(list.entries[0].serial, "SER1");
    EXPECT_EQ(list.entries[0].state, VD_ADB_STATE_READY);
    EXPECT_NE(list.entries[1].state, VD_ADB_STATE_READY);
    EXPECT_STREQ(list.entries[2].serial, "SER3");
    EXPECT_EQ(server.Requests(), std::vector<std::string>{"host:devices"});
}

TEST_F(LanyardTest, NoDevicesIsAnEmptyList) {
    // No listing was scripted, so the server answers "OKAY0000", a valid answer of length zero.
    AdbDeviceList list{};
    EXPECT_EQ(adb->ListAdbDevices(&list), 0);
    EXPECT_EQ(list.count, 0);
}

TEST_F(LanyardTest, BadAnswersFailAndLeaveTheListAsItCame) {
    const std::string answers[] = {
        "FAIL0005nope!",           // the server refuses
        "OKAYzz12SER1\tdevice\n",  // length not hexadecimal
        "OKAY0040SER1\tdevice\n",  // closed before the announced length
        "WHAT0000",                // neither OKAY nor FAIL
        "OK",                      // closed inside the status
    };
    for (const std::string& answer : answers) {
        server.SetRawDevicesAnswer(answer);
        AdbDeviceList list{};
        // A marker that no answer here could produce. The third answer announces 0x40, or 64,
        // bytes and delivers only 12, so the client must not fill the list before the whole text
        // is in.
        list.count = 99;
        EXPECT_EQ(adb->ListAdbDevices(&list), -1) << answer;
        EXPECT_EQ(list.count, 99) << answer;
    }
    EXPECT_EQ(adb->ListAdbDevices(nullptr), -1);
}

TEST_F(LanyardTest, NoServerAndNoAdbProgramFails) {
    // Nothing listens on this port, and the program path set in SetUp does not exist, so starting
    // a server fails as well.
    UsePort(hostservices_test::UnusedLoopbackPort());
    AdbDeviceList list{};
    EXPECT_EQ(adb->InitAdb(), -1);
    EXPECT_EQ(adb->ListAdbDevices(&list), -1);
    EXPECT_EQ(RunCommand("adb shell ls").result, -1);
}

TEST_F(LanyardTest, ShellCommandsGoToTheDeviceThroughTheServer) {
    server.SetDevices("SER1\tdevice\n");
    server.SetShellOutput("0x00001234\r\n");
    Run r = RunCommand("adb shell cd D; echo 0x120 >dump;cat dump");
    EXPECT_EQ(r.result, 0);
    EXPECT_EQ(r.output, "0x00001234\r\n");
    // The transport has to be chosen before the service is asked for, and both go over one
    // connection.
    EXPECT_EQ(server.Requests(),
              (std::vector<std::string>{"host:transport-any", "shell:cd D; echo 0x120 >dump;cat dump"}));
}

TEST_F(LanyardTest, RebootAndRemountUseTheirDeviceServices) {
    server.SetDevices("SER1\tdevice\n");
    Run reboot = RunCommand("adb -s SER1 reboot efex");
    EXPECT_EQ(reboot.result, 0);
    // The server sends nothing after OKAY, and a success without text gives a null pointer, not an
    // empty buffer.
    EXPECT_FALSE(reboot.had_output);
    Run remount = RunCommand("adb remount");
    EXPECT_EQ(remount.result, 0);
    EXPECT_EQ(remount.output, "remount succeeded\n");
    EXPECT_EQ(server.Requests(), (std::vector<std::string>{"host:transport:SER1", "reboot:efex",
                                                           "host:transport-any", "remount:"}));
}

TEST_F(LanyardTest, AnUnknownDeviceFailsWithTheServersMessage) {
    server.SetDevices("SER1\tdevice\n");
    Run r = RunCommand("adb -s OTHER reboot efex");
    EXPECT_EQ(r.result, -1);
    EXPECT_EQ(r.output, "error: device 'OTHER' not found");
    // The refused transport ends the exchange, so the reboot request is never sent to some other
    // device.
    EXPECT_EQ(server.Requests(), std::vector<std::string>{"host:transport:OTHER"});
}

TEST_F(LanyardTest, ASilentServerEndsInTheTimeOut) {
    server.SetDevices("SER1\tdevice\n");
    server.SetStalled(true);
    // The server reads the request but never answers, so only the client's limit of 300 ms can end
    // the call.
    EXPECT_EQ(RunCommand("adb shell cat /dev/zero", 300).result, -1);
}

TEST_F(LanyardTest, RefusedLinesRunNothing) {
    for (const char* line : {"sh -c ls", "adb -H 192.0.2.1 devices", "adb shell"}) {
        // Unlike a refusal by the server, which comes back with a message, a line refused by the
        // parser gives no output.
        Run r = RunCommand(line);
        EXPECT_EQ(r.result, -1) << line;
        EXPECT_FALSE(r.had_output) << line;
    }
    // The output pointers are null as well, so the call has to fail without writing through them.
    EXPECT_EQ(adb->RunAdbCommand(nullptr, 1000, nullptr, nullptr), -1);
    EXPECT_TRUE(server.Requests().empty());
    adb->FreeAdbOutput(nullptr);
}

}  // namespace
