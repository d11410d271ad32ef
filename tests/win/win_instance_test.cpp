// Single instance across processes: the lock, the hand-over through the per-user socket, and the
// restore-and-raise of the first copy's window.
#include <fcntl.h>
#include <limits.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "platform/win_instance.h"
#include "win_test_support.h"

using namespace wintest;

namespace {

std::string HelperPath() {
    char self[PATH_MAX];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0) return "";
    std::string path(self, static_cast<size_t>(n));
    return path.substr(0, path.rfind('/')) + "/win_instance_helper";
}

// The helper program run with fork and exec, its input and output on pipes.
class Helper {
  public:
    explicit Helper(const std::vector<std::string>& args) {
        int in[2], out[2];
        if (pipe2(in, O_CLOEXEC) != 0 || pipe2(out, O_CLOEXEC) != 0) return;
        std::string program = HelperPath();
        std::vector<char*> argv;
        argv.push_back(program.data());
        std::vector<std::string> copy = args;
        for (std::string& a : copy) argv.push_back(a.data());
        argv.push_back(nullptr);
        pid_ = fork();
        if (pid_ == 0) {
            dup2(in[0], 0);
            dup2(out[1], 1);
            execv(program.c_str(), argv.data());
            _exit(127);
        }
        close(in[0]);
        close(out[1]);
        input_ = in[1];
        output_ = out[0];
    }
    ~Helper() {
        CloseInput();
        if (pid_ > 0 && !reaped_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        if (output_ >= 0) close(output_);
    }

    // The next line of its output; "" on time-out or end.
    std::string Line(int timeoutMs = 10000) {
        for (;;) {
            size_t end = buffer_.find('\n');
            if (end != std::string::npos) {
                std::string line = buffer_.substr(0, end);
                buffer_.erase(0, end + 1);
                return line;
            }
            pollfd p{output_, POLLIN, 0};
            if (poll(&p, 1, timeoutMs) <= 0) return "";
            char chunk[256];
            ssize_t n = read(output_, chunk, sizeof chunk);
            if (n <= 0) return "";
            buffer_.append(chunk, static_cast<size_t>(n));
        }
    }
    // Reads lines until one equals `wanted`.
    bool WaitForLine(const std::string& wanted) {
        for (std::string line = Line(); !line.empty(); line = Line())
            if (line == wanted) return true;
        return false;
    }
    void CloseInput() {
        if (input_ >= 0) close(input_);
        input_ = -1;
    }
    // The exit code, or -1 when it has not ended (or ended by a signal).
    int Exited(bool wait) {
        if (reaped_) return code_;
        int status;
        pid_t r = waitpid(pid_, &status, wait ? 0 : WNOHANG);
        if (r != pid_) return -1;
        reaped_ = true;
        code_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
        return code_;
    }
    int WaitExit(int timeoutMs = 10000) {
        if (WaitFor([&] { return Exited(false) != -1 || reaped_; }, timeoutMs)) return code_;
        return -1;
    }
    void Kill() {
        kill(pid_, SIGKILL);
        Exited(true);
    }
    bool started() const { return pid_ > 0; }

  private:
    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string buffer_;
    bool reaped_ = false;
    int code_ = -1;
};

class InstanceTest : public WinTest {
  protected:
    void SetUp() override {
        WinTest::SetUp();
        char pattern[] = "/tmp/vd-win-instance-XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        runtime_ = pattern;
        const char* old = getenv("XDG_RUNTIME_DIR");
        saved_ = old ? old : "";
        setenv("XDG_RUNTIME_DIR", runtime_.c_str(), 1);  // the private folder goes below it
        ASSERT_EQ(access(HelperPath().c_str(), X_OK), 0) << HelperPath();
    }
    void TearDown() override {
        WinTest::TearDown();
        if (saved_.empty())
            unsetenv("XDG_RUNTIME_DIR");
        else
            setenv("XDG_RUNTIME_DIR", saved_.c_str(), 1);
        std::string command = "rm -rf '" + runtime_ + "'";  // test-owned temporary folder
        EXPECT_EQ(system(command.c_str()), 0);
    }
    // Lock names this process takes are held until it ends, so each test uses its own.
    static std::string UniqueName() {
        static int counter = 0;
        return "vdtest_" + std::to_string(getpid()) + "_" + std::to_string(++counter);
    }

    std::string runtime_, saved_;
};

TEST_F(InstanceTest, LockNamesAreChecked) {
    const char* bad[] = {"",
                         ".hidden",
                         "../up",
                         "a/b",
                         "with space",
                         "semi;colon",
                         "0123456789012345678901234567890123456789012345678901234567890123456789"};
    for (const char* name : bad) {
        EXPECT_EQ(AcquireSingleInstance(name), SINGLE_INSTANCE_ERROR) << name;
        EXPECT_FALSE(ActivateRunningInstance(name, "vardodebug", 100)) << name;
    }
    EXPECT_EQ(AcquireSingleInstance(nullptr), SINGLE_INSTANCE_ERROR);
    std::string name = UniqueName();
    EXPECT_FALSE(ActivateRunningInstance(name.c_str(), "line\nbreak", 100));
    EXPECT_FALSE(ActivateRunningInstance(name.c_str(), "vardodebug", 100));  // nobody holds it
}

TEST_F(InstanceTest, TheLockHolderAskingAgainStaysFirst) {
    std::string name = UniqueName();
    EXPECT_EQ(AcquireSingleInstance(name.c_str()), SINGLE_INSTANCE_FIRST);
    EXPECT_EQ(AcquireSingleInstance(name.c_str()), SINGLE_INSTANCE_FIRST);
    struct stat st;
    ASSERT_EQ(stat((runtime_ + "/vardo").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0700u);
}

struct HandOverCase {
    const char* state;
    const char* activation;  // what the first copy reports when its window comes forward
};

TEST_F(InstanceTest, ASecondCopyBringsTheFirstCopysWindowForwardInItsFormerState) {
    const HandOverCase cases[] = {
        {"max", "activated zoomed=1 iconic=0 visible=1"},
        {"min", "activated zoomed=0 iconic=0 visible=1"},
        {"normal", "activated zoomed=0 iconic=0 visible=1"},
    };
    for (const HandOverCase& c : cases) {
        SCOPED_TRACE(c.state);
        std::string name = UniqueName();
        Helper first({"hold", name, "vardodebug", c.state});
        ASSERT_TRUE(first.started());
        ASSERT_EQ(first.Line(), "acquired 0");
        ASSERT_TRUE(first.WaitForLine("ready"));

        EXPECT_EQ(AcquireSingleInstance(name.c_str()), SINGLE_INSTANCE_RUNNING);
        EXPECT_FALSE(ActivateRunningInstance(name.c_str(), "OtherClass", 5000));
        EXPECT_TRUE(ActivateRunningInstance(name.c_str(), "vardodebug", 5000));
        EXPECT_EQ(first.Line(), c.activation);
        first.CloseInput();
        EXPECT_EQ(first.WaitExit(), 0);
    }
}

TEST_F(InstanceTest, ACopyStillStartingHasNoWindowToHandOver) {
    std::string name = UniqueName();
    Helper first({"hold", name, "vardodebug", "none"});
    ASSERT_EQ(first.Line(), "acquired 0");
    ASSERT_TRUE(first.WaitForLine("ready"));
    EXPECT_EQ(AcquireSingleInstance(name.c_str()), SINGLE_INSTANCE_RUNNING);
    EXPECT_FALSE(ActivateRunningInstance(name.c_str(), "vardodebug", 2000));
    first.CloseInput();
    EXPECT_EQ(first.WaitExit(), 0);
}

TEST_F(InstanceTest, TheLockEndsWithItsProcessAndTheNextFirstCopyServesHandOvers) {
    std::string name = UniqueName();
    {
        Helper crashed({"hold", name, "vardodebug", "none"});
        ASSERT_EQ(crashed.Line(), "acquired 0");
        ASSERT_TRUE(crashed.WaitForLine("ready"));
        crashed.Kill();  // leaves its socket file behind
    }
    ASSERT_EQ(AcquireSingleInstance(name.c_str()), SINGLE_INSTANCE_FIRST);

    TestWindow mainT, otherT;
    WNDCLASS cls{0, TestWindowProc, "VdHandOverTarget"};
    RegisterClass(&cls);
    mainT.log = &log_;
    HWND main =
        CreateWindowEx(0, "VdHandOverTarget", "", WS_OVERLAPPEDWINDOW, 0, 0, 200, 100, nullptr, &mainT);
    ASSERT_NE(main, nullptr);
    ShowWindow(main, SW_SHOWMINIMIZED);
    Create(&otherT, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    ASSERT_NE(GetActiveWindow(), main);

    Helper second({"activate", name, "vdhandovertarget"});
    int code = -1;
    PumpUntil([&] { return (code = second.Exited(false)) != -1; }, 10000);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(GetForegroundWindow(), main);
    EXPECT_FALSE(IsIconic(main));
    EXPECT_TRUE(IsWindowVisible(main));
}

}  // namespace
