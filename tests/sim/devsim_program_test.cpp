// vardo-devsim as a program: start, control socket, clean stop on SIGTERM.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "devsim_fixture.h"
#include "sim/socket_protocol.h"
#include "vd/le.h"

namespace {

using vd::test::DevsimOptions;
using vd::test::DevsimProcess;

DevsimOptions Options(std::vector<std::string> names, std::string mode, std::vector<std::string> extra = {}) {
    DevsimOptions options;
    options.names = std::move(names);
    options.mode = std::move(mode);
    options.extra_args = std::move(extra);
    return options;
}

bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

TEST(Devsim, ServesSeveralDevicesAndRemovesItsSocketsOnSigterm) {
    DevsimProcess sim;
    std::string error;
    ASSERT_TRUE(sim.Start(Options({"a", "b"}, "fes", {"--storage-type", "3"}), &error)) << error;
    std::string dir = sim.Dir();
    EXPECT_TRUE(Exists(sim.SocketPath("a")));
    EXPECT_TRUE(Exists(sim.SocketPath("b")));
    struct stat st {};
    ASSERT_EQ(stat(dir.c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
    std::string status = sim.Control("status", "b");
    EXPECT_EQ(status.rfind("ok\n", 0), 0u) << status;
    EXPECT_NE(status.find("mode 2"), std::string::npos) << status;

    std::string a_socket = sim.SocketPath("a");
    std::string a_control = dir + "/.a.ctl";
    pid_t pid = sim.Pid();
    kill(pid, SIGTERM);
    ASSERT_TRUE(sim.WaitForSocket("a", false));
    EXPECT_EQ(sim.Stop(), 0) << "clean exit";
    EXPECT_FALSE(Exists(a_socket));
    EXPECT_FALSE(Exists(a_control));
}

TEST(Devsim, ControlRequestsChangeTheDeviceAndReportErrors) {
    DevsimProcess sim;
    std::string error;
    ASSERT_TRUE(sim.Start({}, &error)) << error;
    struct Case {
        const char* request;
        const char* answer_start;
    } cases[] = {
        {"set secure-type 4", "ok"},           {"set no-such-key 1", "error"},
        {"fault bad-status at=2", "ok"},       {"fault sideways", "error"},
        {"fault fail phase=nowhere", "error"}, {"write-mem 0x1000 0a0b0c", "ok"},
        {"write-mem 0x1000 0a0", "error"},     {"read-mem 0x1000 3", "ok\n0a0b0c"},
        {"read-flash 0 99999999", "error"},    {"tagged boot0", "ok\n"},
        {"tagged nothing", "error"},           {"", "error"},
        {"launch-rockets", "error"},
    };
    for (const Case& c : cases) {
        std::string answer = sim.Control(c.request);
        EXPECT_EQ(answer.rfind(c.answer_start, 0), 0u) << c.request << " -> " << answer;
    }
}

TEST(Devsim, UnplugAndPlugRemoveAndRecreateTheSocket) {
    DevsimProcess sim;
    std::string error;
    ASSERT_TRUE(sim.Start({}, &error)) << error;
    EXPECT_EQ(sim.Control("unplug"), "ok\n");
    EXPECT_TRUE(sim.WaitForSocket("dev0", false));
    EXPECT_EQ(sim.Control("plug mode=fes"), "ok\n");
    EXPECT_TRUE(sim.WaitForSocket("dev0", true));
    EXPECT_NE(sim.Control("status").find("mode 2"), std::string::npos);
    auto entries = sim.Transcript();
    ASSERT_EQ(entries.size(), 2u);
    EXPECT_EQ(entries[0].kind, vd::sim::EntryKind::Unplug);
    EXPECT_EQ(entries[1].kind, vd::sim::EntryKind::Plug);
}

// Opens the device socket the way the transport does and says whether the device took the open.
bool DeviceTakesOpen(const std::string& socket_path) {
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, socket_path.c_str(), socket_path.size() + 1);
    namespace wire = vd::sim::wire;
    uint8_t hello[wire::kRequestHeaderSize];
    wire::EncodeRequest({wire::kHello, 0, 0}, hello);
    iovec iov{hello, sizeof hello};
    uint8_t answer[wire::kAnswerHeaderSize] = {};
    bool ok = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
              wire::SendAll(fd, &iov, 1) && wire::RecvAll(fd, answer, sizeof answer) &&
              wire::DecodeAnswer(answer).status == wire::kOk;
    close(fd);
    return ok;
}

TEST(Devsim, FaultOptionsApplyFromTheStart) {
    DevsimProcess sim;
    std::string error;
    ASSERT_TRUE(sim.Start(Options({"dev0"}, "fel", {"--fault", "refuse-open,count=1"}), &error)) << error;
    EXPECT_FALSE(DeviceTakesOpen(sim.SocketPath()));
    EXPECT_TRUE(DeviceTakesOpen(sim.SocketPath()));
    auto entries = sim.Transcript();
    ASSERT_GE(entries.size(), 1u);
    EXPECT_EQ(entries[0].kind, vd::sim::EntryKind::OpenRefused);
}

TEST(Devsim, BadOptionsAreRefused) {
    DevsimProcess sim;
    std::string error;
    EXPECT_FALSE(sim.Start(Options({"dev0"}, "fel", {"--flash-size", "12X"}), &error));
    EXPECT_FALSE(sim.Start(Options({"dev0"}, "fel", {"--fault", "stall,at=0x"}), &error));
    EXPECT_FALSE(sim.Start(Options({"dev0"}, "sideways"), &error));
    EXPECT_FALSE(sim.Start(Options({"../escape"}, "fel"), &error));
}

}  // namespace
