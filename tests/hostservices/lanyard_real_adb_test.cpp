// The adb client with Debian's adb: a server of our own on a private loopback port.
#include <stdlib.h>

#include <gtest/gtest.h>

#include <sstream>
#include <string>

#include "../platform/scratch_dir.h"
#include "loopback.h"
#include "platform/module.h"
#include "platform/process.h"
#include "vd/adb.h"

namespace {

// Callers look only at whether the answer is empty, which covers an adb that is absent as well as
// one that does not finish in time.
std::string FindAdb() {
    VdProcessOptions o;
    o.argv = {"adb", "version"};
    o.merge_stderr = true;
    o.timeout_ms = 10000;
    return vd_process_run(o).ok() ? "adb" : "";
}

class RealAdbTest : public ::testing::Test {
  protected:
    ScratchDir log_dir;  // the log module's file, kept out of the user's folders
    void SetUp() override {
        setenv("VD_LOG_FILE", log_dir.file("vardo.log").c_str(), 1);
        // TearDown runs after a skip too. port_ is still empty then, which keeps it from running
        // adb again.
        if (FindAdb().empty()) GTEST_SKIP() << "adb is not installed";
        port_ = std::to_string(hostservices_test::UnusedLoopbackPort());
        // Set in this process's environment so that the module and the adb programs started from
        // here use the same private port, not the user's server.
        setenv("ANDROID_ADB_SERVER_PORT", port_.c_str(), 1);
        unsetenv("VD_ADB_PROGRAM");
        module_ = vd_module_load("Lanyard.dll");
        ASSERT_NE(module_, nullptr) << vd_module_error();
        adb = reinterpret_cast<AdbGetInterfaceFn>(vd_module_symbol(module_, "GetInterface"))(nullptr);
    }
    void TearDown() override {
        if (!port_.empty()) {
            // The server started by adb runs on in the background after the command that started
            // it, so it has to be ended here.
            VdProcessOptions o;
            o.argv = {"adb", "kill-server"};
            o.env = {"ANDROID_ADB_SERVER_PORT=" + port_};
            o.merge_stderr = true;
            o.timeout_ms = 10000;
            vd_process_run(o);
        }
        unsetenv("ANDROID_ADB_SERVER_PORT");
        vd_module_unload(module_);
    }
    // The serials "adb devices" lists for our server, one a line.
    std::string AdbDevicesSerials() {
        VdProcessOptions o;
        o.argv = {"adb", "devices"};
        o.timeout_ms = 10000;
        VdProcessResult r = vd_process_run(o);
        EXPECT_TRUE(r.ok());
        std::string serials;
        size_t at = r.output.find("attached\n");
        // The nine characters of "attached\n" end the heading, so the text after it holds just the
        // device lines. Anything printed before the heading is passed over, and without a heading
        // there are no serials.
        std::istringstream lines(at == std::string::npos ? std::string() : r.output.substr(at + 9));
        for (std::string line; std::getline(lines, line);)
            if (!line.empty()) serials += line.substr(0, line.find('\t')) + "\n";
        return serials;
    }

    std::string port_;
    void* module_ = nullptr;
    const AdbInterface* adb = nullptr;
};

TEST_F(RealAdbTest, StartsItsServerAndListsWhatAdbLists) {
    ASSERT_EQ(adb->InitAdb(), 0);  // no server on the port yet: "adb start-server" runs
    AdbDeviceList list{};
    ASSERT_EQ(adb->ListAdbDevices(&list), 0);
    std::string ours;
    for (int i = 0; i < list.count; ++i) ours += std::string(list.entries[i].serial) + "\n";
    // Both sides hold one serial a line in the listed order, so the comparison also works with
    // devices attached.
    EXPECT_EQ(ours, AdbDevicesSerials());  // on this machine: nothing
}

TEST_F(RealAdbTest, OtherCommandsRunTheAdbProgram) {
    char* output = nullptr;
    int length = 0;
    ASSERT_EQ(adb->RunAdbCommand("adb version", 10000, &output, &length), 0);
    ASSERT_NE(output, nullptr);
    EXPECT_NE(std::string(output, size_t(length)).find("Android Debug Bridge"), std::string::npos);
    adb->FreeAdbOutput(output);
}

TEST_F(RealAdbTest, AShellOnAMissingDeviceFails) {
    char* output = nullptr;
    int length = 0;
    // A failed command still hands over the message as output, so the buffer has to be freed here
    // too.
    EXPECT_EQ(adb->RunAdbCommand("adb -s no-such-device shell true", 10000, &output, &length), -1);
    ASSERT_NE(output, nullptr);
    EXPECT_NE(std::string(output, size_t(length)).find("not found"), std::string::npos) << output;
    adb->FreeAdbOutput(output);
}

}  // namespace
