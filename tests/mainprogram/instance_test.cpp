// Second starts of the real program: handing over to the running copy, and giving up with the
// warning when the copy holding the lock shows no window.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <spawn.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <iostream>
#include <thread>

#include "app.h"
#include "platform/process.h"
#include "platform/win_instance.h"
#include "program_dir.h"

extern char** environ;

namespace vardodebug {
namespace {

using Clock = std::chrono::steady_clock;

class SecondStartTest : public ::testing::Test {
  protected:
    void SetUp() override {
        root_ = vd::test::MakePrivateTempDir("instance");
        ASSERT_FALSE(root_.empty());
        std::string error;
        ASSERT_TRUE(vd::test::MakeProgramDir(root_ + "/bin", {}, &error)) << error;
        std::filesystem::create_directories(root_ + "/sim");
        std::filesystem::create_directories(root_ + "/run");
        std::filesystem::permissions(root_ + "/run", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        env_ = {"XDG_RUNTIME_DIR=" + root_ + "/run",
                "VD_PROGRAM_DIR=" + root_ + "/bin",
                "VD_SIM_DIR=" + root_ + "/sim",
                "VD_LOG_FILE=" + root_ + "/vardo.log",
                "VD_ADB_PROGRAM=" + root_ + "/no-adb",
                "VD_UDEV_RULES_DIRS=" + root_,
                "SDL_VIDEODRIVER=offscreen"};
        program_ = vd::test::BuiltProgramDir() + "/VardoDebug";
    }
    void TearDown() override {
        if (first_ > 0) StopFirst();
        if (HasFailure()) std::cerr << "first copy's output:\n" << vd::test::ReadFile(root_ + "/first.out");
        std::filesystem::remove_all(root_);
    }

    // Starts the program in the background; its output goes to a file.
    pid_t StartFirst() {
        // Ours first: getenv takes the first entry of a name.
        std::vector<std::string> ours = env_;
        for (char** e = environ; *e; ++e) ours.push_back(*e);
        std::vector<char*> envp;
        for (std::string& s : ours) envp.push_back(s.data());
        envp.push_back(nullptr);
        std::string out = root_ + "/first.out";
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_addopen(&actions, 1, out.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        posix_spawn_file_actions_adddup2(&actions, 1, 2);
        char* argv[] = {program_.data(), nullptr};
        pid_t pid = -1;
        int rc = posix_spawn(&pid, program_.c_str(), &actions, nullptr, argv, envp.data());
        posix_spawn_file_actions_destroy(&actions);
        return rc == 0 ? pid : -1;
    }
    VdProcessResult RunSecond() {
        VdProcessOptions options;
        options.argv = {program_};
        options.env = env_;
        options.merge_stderr = true;
        options.timeout_ms = 30000;
        return vd_process_run(options);
    }
    // SIGTERM, then SIGKILL when it has not ended within 5 s.
    void StopFirst() {
        kill(first_, SIGTERM);
        auto deadline = Clock::now() + std::chrono::seconds(5);
        while (waitpid(first_, nullptr, WNOHANG) == 0) {
            if (Clock::now() > deadline) {
                kill(first_, SIGKILL);
                waitpid(first_, nullptr, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        first_ = -1;
    }
    bool FirstRunning() {
        if (first_ <= 0) return false;
        int status = 0;
        if (waitpid(first_, &status, WNOHANG) == 0) return true;
        firstStatus_ = status;
        return false;
    }

    std::string root_, program_;
    std::vector<std::string> env_;
    pid_t first_ = -1;
    int firstStatus_ = 0;  // how the first copy ended, once it did
};

TEST_F(SecondStartTest, HandsOverToTheRunningCopyAndEndsWithZero) {
    first_ = StartFirst();
    ASSERT_GT(first_, 0);
    // The second start begins once the first holds the lock (its modules are loading), so that the
    // two never race for it; until the first shows its window a second start gives up.
    auto deadline = Clock::now() + std::chrono::seconds(40);
    while (vd::test::ReadFile(root_ + "/first.out").find("InitPluginManager") == std::string::npos) {
        ASSERT_TRUE(FirstRunning() && Clock::now() < deadline) << vd::test::ReadFile(root_ + "/first.out");
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    VdProcessResult second;
    do {
        second = RunSecond();
        ASSERT_TRUE(second.started);
        ASSERT_TRUE(FirstRunning()) << "second: exit " << second.exit_code << " timed out "
                                    << second.timed_out << "\n"
                                    << second.output << "\nfirst ended with status " << firstStatus_;
    } while (second.exit_code != 0 && Clock::now() < deadline);
    EXPECT_EQ(second.exit_code, 0) << second.output;
    EXPECT_EQ(second.output.find("debug平台异常运行中"), std::string::npos);
    EXPECT_TRUE(FirstRunning());
    // The running copy ends on SIGTERM like any program.
    kill(first_, SIGTERM);
    int status = 0;
    auto deadline2 = Clock::now() + std::chrono::seconds(5);
    pid_t ended = 0;
    while ((ended = waitpid(first_, &status, WNOHANG)) == 0 && Clock::now() < deadline2)
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_EQ(ended, first_);
    if (ended == first_) first_ = -1;
}

TEST_F(SecondStartTest, GivesUpWithTheWarningWhenTheRunningCopyHasNoWindow) {
    // This process holds the program's lock and shows no window of its class.
    setenv("XDG_RUNTIME_DIR", (root_ + "/run").c_str(), 1);
    ASSERT_EQ(AcquireSingleInstance(VD_SINGLE_INSTANCE_NAME), SINGLE_INSTANCE_FIRST);
    VdProcessResult second = RunSecond();
    ASSERT_TRUE(second.started);
    EXPECT_EQ(second.exit_code, 255);  // -1
    EXPECT_NE(second.output.find("debug平台异常运行中"), std::string::npos) << second.output;
    EXPECT_NE(second.output.find("警告"), std::string::npos);
}

}  // namespace
}  // namespace vardodebug
