/*
 * Runs the device simulator as a child process in a temporary folder and talks to it over Unix
 * sockets there. Start() makes the folder, spawns the child, points VD_SIM_DIR at the folder and
 * polls until the control and device sockets appear. Control() and Transcript() then open a fresh
 * connection per request, and Stop() ends the child and removes the folder. The process id doubles
 * as the running flag: it is positive from the spawn until the child is reaped.
 */
#include "devsim_fixture.h"

#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <thread>

#include "sim/sim_dir.h"

extern char** environ;

namespace vd::test {

namespace {

using Clock = std::chrono::steady_clock;

// An unset and an empty VD_PROGRAM_DIR are treated alike: both give "./vardo-devsim".
std::string ProgramPath() {
    const char* dir = std::getenv("VD_PROGRAM_DIR");
    return std::string(dir && *dir ? dir : ".") + "/vardo-devsim";
}

std::string MakeTempDir() {
    const char* base = std::getenv("TMPDIR");
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/vd-devsim-XXXXXX";
    // mkdtemp writes the chosen name over the X characters, so it needs a writable buffer with its
    // own terminating null.
    std::vector<char> buffer(pattern.begin(), pattern.end());
    buffer.push_back('\0');
    if (!mkdtemp(buffer.data())) return {};  // mkdtemp makes it 0700
    return buffer.data();
}

// lstat does not follow symbolic links, and a failure for whatever reason counts as absent.
bool Exists(const std::string& path) {
    struct stat st {};
    return lstat(path.c_str(), &st) == 0;
}

}  // namespace

DevsimProcess::~DevsimProcess() {
    Stop();
}

std::string DevsimProcess::DevicePath(const std::string& name) const {
    return vd::sim::DevicePathFor(name);
}

std::string DevsimProcess::SocketPath(const std::string& name) const {
    return vd::sim::SocketPathFor(DevicePath(name), dir_);
}

bool DevsimProcess::WaitForSocket(const std::string& name, bool present, int timeout_ms) const {
    auto deadline = Clock::now() + std::chrono::milliseconds(timeout_ms);
    // The state is tested before the deadline, so a timeout of 0 still looks once.
    for (;;) {
        if (Exists(SocketPath(name)) == present) return true;
        if (Clock::now() >= deadline) return false;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

bool DevsimProcess::Start(const DevsimOptions& options, std::string* error) {
    auto fail = [&](const std::string& why) {
        if (error) *error = why;
        Stop();
        return false;
    };
    if (Running()) return fail("already running");
    dir_ = MakeTempDir();
    if (dir_.empty()) return fail("cannot make a temporary folder");
    std::vector<std::string> args = {ProgramPath(), "--dir", dir_, "--mode", options.mode};
    for (const auto& name : options.names) {
        args.push_back("--name");
        args.push_back(name);
    }
    args.insert(args.end(), options.extra_args.begin(), options.extra_args.end());
    // The pointers lead into the strings of args, so args must be complete before this and stay
    // unchanged until the spawn. posix_spawn finds the end of the list by the null entry.
    std::vector<char*> argv;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, STDOUT_FILENO, "/dev/null", O_WRONLY, 0);
    pid_t pid = -1;
    // posix_spawn returns the error number itself, which is why rc and not errno goes to strerror.
    int rc = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (rc != 0) return fail("cannot start " + args[0] + ": " + std::strerror(rc));
    pid_ = pid;

    // Null and empty differ here: had_sim_dir_ records whether the variable existed, so that
    // Stop() can choose between setting it back and unsetting it.
    const char* old = std::getenv("VD_SIM_DIR");
    had_sim_dir_ = old != nullptr;
    old_sim_dir_ = old ? old : "";
    setenv("VD_SIM_DIR", dir_.c_str(), 1);

    // The two waits for a device have their own 10 s limits, so two slow devices could take up to
    // 40 s in all.
    for (const auto& name : options.names) {
        std::string control = dir_ + "/." + name + ".ctl";
        auto deadline = Clock::now() + std::chrono::seconds(10);
        while (!Exists(control)) {
            int status = 0;
            // WNOHANG makes this a poll, so a child that exits early ends the wait at once with
            // its exit code instead of using up the 10 s.
            if (waitpid(pid_, &status, WNOHANG) == pid_) {
                pid_ = -1;
                return fail("vardo-devsim ended at start (exit " + std::to_string(WEXITSTATUS(status)) + ")");
            }
            if (Clock::now() >= deadline) return fail("vardo-devsim did not get ready in 10 s");
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        if (!WaitForSocket(name, true, 10000)) return fail("no socket for device " + name);
    }
    return true;
}

// The result is the child's exit status only if it exited by itself; a child ended by a signal, or
// no child at all, gives -1. Calling it again is harmless, since both the process id and the
// folder name are cleared.
int DevsimProcess::Stop() {
    int result = -1;
    if (pid_ > 0) {
        kill(pid_, SIGTERM);
        auto deadline = Clock::now() + std::chrono::seconds(10);
        int status = 0;
        for (;;) {
            pid_t done = waitpid(pid_, &status, WNOHANG);
            if (done == pid_) {
                result = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
                break;
            }
            // waitpid failed, so there is no child left to wait for and further polling would not
            // end differently.
            if (done < 0) break;
            if (Clock::now() >= deadline) {
                // SIGKILL cannot be caught, so the blocking waitpid after it returns and leaves no
                // zombie. The result stays -1.
                kill(pid_, SIGKILL);
                waitpid(pid_, &status, 0);
                break;
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        pid_ = -1;
        if (had_sim_dir_)
            setenv("VD_SIM_DIR", old_sim_dir_.c_str(), 1);
        else
            unsetenv("VD_SIM_DIR");
    }
    // This stands outside the process check so that a folder made by a Start() whose spawn failed
    // is removed too. The error_code form does not report failures by throwing, which matters
    // because the destructor comes through here.
    if (!dir_.empty()) {
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
        dir_.clear();
    }
    return result;
}

// Sends one line and collects the answer until the peer closes the connection. A timeout or error
// while receiving also ends the loop, and what has arrived by then is returned.
std::string DevsimProcess::Control(const std::string& request, const std::string& name) const {
    std::string path = dir_ + "/." + name + ".ctl";
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return {};
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    // The path and its null must both fit: with the 108-byte sun_path of Linux, 107 characters are
    // the most that pass.
    if (path.size() >= sizeof addr.sun_path) {
        close(fd);
        return {};
    }
    std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
    timeval limit{10, 0};
    setsockopt(fd, SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
    setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
    std::string answer;
    std::string line = request + "\n";
    // MSG_NOSIGNAL turns a write to a closed peer into an error return; without it SIGPIPE would
    // end the test process.
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) == 0 &&
        send(fd, line.data(), line.size(), MSG_NOSIGNAL) == static_cast<ssize_t>(line.size())) {
        char buffer[65536];
        for (ssize_t n; (n = recv(fd, buffer, sizeof buffer, 0)) > 0;)
            answer.append(buffer, static_cast<size_t>(n));
    }
    close(fd);
    return answer;
}

std::vector<vd::sim::TranscriptEntry> DevsimProcess::Transcript(const std::string& name) const {
    std::vector<vd::sim::TranscriptEntry> entries;
    std::string text = Control("transcript", name);
    size_t start = text.find('\n');  // skip "ok"
    // start sits on the newline before the next entry. For "ok\nA\nB\n" it moves from 2 to 4 to 6,
    // where nothing follows and the loop ends.
    while (start != std::string::npos && start + 1 < text.size()) {
        size_t end = text.find('\n', start + 1);
        // A last line without a newline gives end = npos; substr then clamps the length to the
        // rest of the text, and start = npos ends the loop. Lines that do not parse are left out.
        auto entry = vd::sim::ParseEntry(text.substr(start + 1, end - start - 1));
        if (entry) entries.push_back(*entry);
        start = end;
    }
    return entries;
}

void DevsimTest::SetUp() {
    std::string error;
    ASSERT_TRUE(devsim_.Start({}, &error)) << error;
}

void DevsimTest::TearDown() {
    // A crash, an error exit or a forced kill in the child fails the test here, even when the test
    // body passed.
    EXPECT_EQ(devsim_.Stop(), 0);
}

}  // namespace vd::test
