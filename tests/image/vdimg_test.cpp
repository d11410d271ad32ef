// vdimg as the build and the tests use it: pack from the command line and a manifest, list,
// extract, and clear refusals of bad usage and bad input.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include "image_test_util.h"

using image_test::Bytes;
using image_test::Pattern;
using image_test::ReadFile;
using image_test::ScratchDir;
using image_test::WriteFile;

extern char** environ;

namespace {

struct Result {
    int status = -1;  // exit code, or -1 when the tool did not end by itself
    std::string out, err;
};

// Runs vdimg with `args`; a tool that takes longer than 60 s is killed.
Result RunVdimg(const std::vector<std::string>& args) {
    const char* dir = getenv("VD_PROGRAM_DIR");
    const std::string tool = std::string(dir ? dir : ".") + "/vdimg";
    std::vector<char*> argv{const_cast<char*>(tool.c_str())};
    for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    int out_pipe[2], err_pipe[2];
    Result result;
    if (pipe2(out_pipe, O_CLOEXEC) != 0 || pipe2(err_pipe, O_CLOEXEC) != 0) return result;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, out_pipe[1], 1);
    posix_spawn_file_actions_adddup2(&actions, err_pipe[1], 2);
    pid_t pid = -1;
    const int spawned = posix_spawn(&pid, tool.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    close(out_pipe[1]);
    close(err_pipe[1]);
    if (spawned != 0) {
        close(out_pipe[0]);
        close(err_pipe[0]);
        return result;
    }
    pollfd fds[2] = {{out_pipe[0], POLLIN, 0}, {err_pipe[0], POLLIN, 0}};
    std::string* sinks[2] = {&result.out, &result.err};
    const time_t deadline = time(nullptr) + 60;
    int open_pipes = 2;
    while (open_pipes > 0 && time(nullptr) < deadline) {
        if (poll(fds, 2, 1000) <= 0) continue;
        for (int i = 0; i < 2; ++i) {
            if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP))) continue;
            char buf[4096];
            const ssize_t n = read(fds[i].fd, buf, sizeof buf);
            if (n > 0) {
                sinks[i]->append(buf, static_cast<size_t>(n));
            } else {
                close(fds[i].fd);
                fds[i].fd = -1;
                --open_pipes;
            }
        }
    }
    if (open_pipes > 0) kill(pid, SIGKILL);
    for (auto& fd : fds)
        if (fd.fd >= 0) close(fd.fd);
    int status = 0;
    waitpid(pid, &status, 0);
    result.status = WIFEXITED(status) && open_pipes == 0 ? WEXITSTATUS(status) : -1;
    return result;
}

class VdimgTest : public ::testing::Test {
  protected:
    void SetUp() override {
        WriteFile(dir_ / "fes1.bin", Pattern(3000, 1));
        WriteFile(dir_ / "mbr.bin", Pattern(16384, 2));
        WriteFile(dir_ / "uboot.bin", Pattern(5000, 3));
        WriteFile(dir_ / "sys_config.fex", Bytes("[product]\nversion = \"100\"\n"));
    }
    ScratchDir dir_;
};

TEST_F(VdimgTest, PackListExtract) {
    const std::string manifest = dir_ / "items.txt";
    WriteFile(manifest, Bytes("# boot items\n"
                              "12345678:UBOOT_0000000000=uboot.bin\r\n"
                              "\n"
                              "COMMON  :SYS_CONFIG100000=" +
                              (dir_ / "sys_config.fex") + "\n"));
    const std::string image = dir_ / "fw.img";
    Result r = RunVdimg({"pack", image, "FES     :FES_1-0000000000=" + (dir_ / "fes1.bin"), "-m", manifest,
                         "12345678:1234567890___MBR=" + (dir_ / "mbr.bin")});
    ASSERT_EQ(r.status, 0) << r.err;

    r = RunVdimg({"list", image});
    ASSERT_EQ(r.status, 0) << r.err;
    // Command-line items first, then the manifest's, each with its offset and length.
    const std::vector<std::string> expected_lines = {
        "\"FES     \"  \"FES_1-0000000000\"            4096            3000",
        "\"12345678\"  \"1234567890___MBR\"            8192           16384",
        "\"12345678\"  \"UBOOT_0000000000\"           24576            5000",
        "\"COMMON  \"  \"SYS_CONFIG100000\"           32768              26",
    };
    size_t at = r.out.find('\n');
    ASSERT_NE(at, std::string::npos);
    for (const auto& line : expected_lines) {
        EXPECT_EQ(r.out.substr(at + 1, line.size()), line) << r.out;
        at = r.out.find('\n', at + 1);
        ASSERT_NE(at, std::string::npos);
    }

    struct Extract {
        const char* types;
        const char* source;
    } extracts[] = {
        {"FES     :FES_1-0000000000", "fes1.bin"},
        {"12345678:1234567890___mbr", "mbr.bin"},  // the sub type without regard to case
        {"12345678:UBOOT_0000000000", "uboot.bin"},
        {"COMMON  :SYS_CONFIG100000", "sys_config.fex"},
    };
    for (const Extract& e : extracts) {
        r = RunVdimg({"extract", image, e.types, dir_ / "out.bin"});
        ASSERT_EQ(r.status, 0) << e.types << ": " << r.err;
        EXPECT_EQ(ReadFile(dir_ / "out.bin"), ReadFile(dir_ / e.source)) << e.types;
    }
}

TEST_F(VdimgTest, HelpDescribesTheItemSyntax) {
    const Result r = RunVdimg({"--help"});
    EXPECT_EQ(r.status, 0);
    EXPECT_NE(r.out.find("MAIN:SUB=FILE"), std::string::npos);
    EXPECT_NE(r.out.find("MANIFEST"), std::string::npos);
}

TEST_F(VdimgTest, BadUsageAndBadInputAreRefused) {
    const std::string image = dir_ / "good.img";
    ASSERT_EQ(RunVdimg({"pack", image, "A:B=" + (dir_ / "fes1.bin")}).status, 0);
    std::vector<uint8_t> corrupt = ReadFile(image);
    corrupt[0] = 'Z';
    WriteFile(dir_ / "corrupt.img", corrupt);
    const std::string fes1 = dir_ / "fes1.bin";
    struct Case {
        std::vector<std::string> args;
        int status;
    } cases[] = {
        {{}, 2},
        {{"unpack"}, 2},
        {{"pack"}, 2},
        {{"pack", dir_ / "o.img", "A:B"}, 2},
        {{"pack", dir_ / "o.img", "A=" + fes1}, 2},
        {{"pack", dir_ / "o.img", ":B=" + fes1}, 2},
        {{"pack", dir_ / "o.img", "A:=" + fes1}, 2},
        {{"pack", dir_ / "o.img", "A:B="}, 2},
        {{"pack", dir_ / "o.img", "-m"}, 2},
        {{"list"}, 2},
        {{"extract", image, "A:B"}, 2},
        {{"extract", image, "AB", dir_ / "x"}, 2},
        {{"pack", dir_ / "o.img", "A:B=" + (dir_ / "missing.bin")}, 1},
        {{"pack", dir_ / "o.img", "A:B=" + fes1, "A:b=" + fes1}, 1},
        {{"pack", dir_ / "o.img", "123456789:B=" + fes1}, 1},
        {{"pack", dir_ / "o.img", "A:12345678901234567=" + fes1}, 1},
        {{"pack", dir_ / "o.img", "-m", dir_ / "missing.txt"}, 1},
        {{"list", dir_ / "corrupt.img"}, 1},
        {{"list", dir_ / "missing.img"}, 1},
        {{"extract", image, "A:C", dir_ / "x"}, 1},
        {{"extract", image, "A:B", dir_ / "no-folder/x"}, 1},
    };
    for (const Case& c : cases) {
        const Result r = RunVdimg(c.args);
        std::string joined;
        for (const auto& a : c.args) joined += a + " ";
        EXPECT_EQ(r.status, c.status) << joined;
        EXPECT_FALSE(r.err.empty()) << joined;
    }
    EXPECT_FALSE(std::filesystem::exists(dir_ / "o.img"));
    EXPECT_FALSE(std::filesystem::exists(dir_ / "x"));
}

TEST_F(VdimgTest, ManifestErrorsNameTheLine) {
    WriteFile(dir_ / "bad.txt", Bytes("A:B=fes1.bin\nnot an item\n"));
    const Result r = RunVdimg({"pack", dir_ / "o.img", "-m", dir_ / "bad.txt"});
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.err.find("bad.txt:2"), std::string::npos) << r.err;
}

TEST_F(VdimgTest, FailedPackKeepsTheEarlierImage) {
    const std::string image = dir_ / "fw.img";
    ASSERT_EQ(RunVdimg({"pack", image, "A:B=" + (dir_ / "fes1.bin")}).status, 0);
    const std::vector<uint8_t> before = ReadFile(image);
    EXPECT_EQ(RunVdimg({"pack", image, "A:B=" + (dir_ / "missing.bin")}).status, 1);
    EXPECT_EQ(ReadFile(image), before);
}

}  // namespace
