#include "platform/process.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <string.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <string>
#include <vector>

extern char** environ;

namespace {

uint64_t now_ms() {
    timespec ts{};
    clock_gettime(CLOCK_MONOTONIC, &ts);
    return uint64_t(ts.tv_sec) * 1000u + uint64_t(ts.tv_nsec) / 1000000u;
}

// A pipe whose both ends are close-on-exec; the child's end is dup2'ed into place by the spawn.
struct Pipe {
    int read_end = -1;
    int write_end = -1;
    bool open() {
        int fds[2];
        if (pipe2(fds, O_CLOEXEC) != 0) return false;
        read_end = fds[0];
        write_end = fds[1];
        return true;
    }
    // Our end never blocks: the pump waits in poll, so a time-out always gets its turn.
    static void set_nonblocking(int fd) {
        if (fd >= 0) fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
    }
    static void close_fd(int& fd) {
        if (fd >= 0) close(fd);
        fd = -1;
    }
    ~Pipe() {
        close_fd(read_end);
        close_fd(write_end);
    }
};

std::vector<std::string> child_environment(const std::vector<std::string>& extra) {
    std::vector<std::string> env;
    for (char** e = environ; e && *e; ++e) {
        std::string entry = *e;
        std::string name = entry.substr(0, entry.find('='));
        bool replaced = false;
        for (const std::string& x : extra)
            if (x.substr(0, x.find('=')) == name) replaced = true;
        if (!replaced) env.push_back(entry);
    }
    env.insert(env.end(), extra.begin(), extra.end());
    return env;
}

std::vector<char*> pointers(std::vector<std::string>& strings) {
    std::vector<char*> out;
    for (std::string& s : strings) out.push_back(s.data());
    out.push_back(nullptr);
    return out;
}

struct SpawnSetup {
    posix_spawn_file_actions_t actions;
    posix_spawnattr_t attr;
    SpawnSetup() {
        posix_spawn_file_actions_init(&actions);
        posix_spawnattr_init(&attr);
    }
    ~SpawnSetup() {
        posix_spawn_file_actions_destroy(&actions);
        posix_spawnattr_destroy(&attr);
    }
    void configure(const VdProcessOptions& options, const Pipe& in, const Pipe& out, const Pipe& err);
};

void SpawnSetup::configure(const VdProcessOptions& options, const Pipe& in, const Pipe& out,
                           const Pipe& err) {
    if (in.read_end >= 0)
        posix_spawn_file_actions_adddup2(&actions, in.read_end, STDIN_FILENO);
    else
        posix_spawn_file_actions_addopen(&actions, STDIN_FILENO, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_adddup2(&actions, out.write_end, STDOUT_FILENO);
    posix_spawn_file_actions_adddup2(&actions, options.merge_stderr ? out.write_end : err.write_end,
                                     STDERR_FILENO);
    // Nothing else of ours reaches the child, even a descriptor someone opened without O_CLOEXEC.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    if (!options.working_dir.empty())
        posix_spawn_file_actions_addchdir_np(&actions, options.working_dir.c_str());
    // The child leads its own process group, so the time-out ends whatever it started too.
    posix_spawnattr_setpgroup(&attr, 0);
    // It starts with SIGPIPE at its default and nothing blocked, whatever our threads do.
    sigset_t defaults;
    sigemptyset(&defaults);
    sigaddset(&defaults, SIGPIPE);
    posix_spawnattr_setsigdefault(&attr, &defaults);
    sigset_t no_mask;
    sigemptyset(&no_mask);
    posix_spawnattr_setsigmask(&attr, &no_mask);
    posix_spawnattr_setflags(&attr, POSIX_SPAWN_SETPGROUP | POSIX_SPAWN_SETSIGDEF | POSIX_SPAWN_SETSIGMASK);
}

// Ends the child's whole process group, then the child itself should it have left the group.
void end_child(pid_t pid) {
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
}

void set_status(VdProcessResult& r, int status) {
    if (WIFEXITED(status)) r.exit_code = WEXITSTATUS(status);
    if (WIFSIGNALED(status)) r.signal = WTERMSIG(status);
}

// Pumps the pipes until the child has exited and its output has ended. After the child exits, a
// descendant that still holds the output open is waited for at most kDrainMs.
constexpr uint64_t kDrainMs = 200;
constexpr int kPollStepMs = 50;

class ChildPump {
  public:
    ChildPump(pid_t pid, const VdProcessOptions& options, Pipe& in, Pipe& out, Pipe& err, VdProcessResult& r)
        : pid_(pid), options_(options), in_(in), out_(out), err_(err), r_(r), start_(now_ms()) {}

    void run() {
        for (;;) {
            if (!exited_) check_exit();
            if (exited_ && (out_.read_end < 0 && err_.read_end < 0)) return;
            if (exited_ && now_ms() - exited_at_ >= kDrainMs) return;
            if (!exited_ && end_if_due()) continue;
            service_pipes();
        }
    }

  private:
    void mark_exited(int status) {
        set_status(r_, status);
        exited_ = true;
        exited_at_ = now_ms();
    }

    void check_exit() {
        int status = 0;
        if (waitpid(pid_, &status, WNOHANG) == pid_) mark_exited(status);
    }

    // Ends the child when the time-out has passed or the cancel flag is set.
    bool end_if_due() {
        bool cancel = options_.cancel && options_.cancel->load();
        bool late = options_.timeout_ms && now_ms() - start_ >= options_.timeout_ms;
        if (!cancel && !late) return false;
        r_.cancelled = cancel && !late;
        r_.timed_out = late;
        end_child(pid_);
        int status = 0;
        while (waitpid(pid_, &status, 0) < 0 && errno == EINTR) {
        }
        mark_exited(status);
        return true;
    }

    void service_pipes() {
        pollfd fds[3];
        int n = 0;
        if (out_.read_end >= 0) fds[n++] = {out_.read_end, POLLIN, 0};
        if (err_.read_end >= 0) fds[n++] = {err_.read_end, POLLIN, 0};
        if (in_.write_end >= 0) fds[n++] = {in_.write_end, POLLOUT, 0};
        if (n == 0) {
            poll(nullptr, 0, exited_ ? 0 : kPollStepMs / 5);
            return;
        }
        if (poll(fds, nfds_t(n), kPollStepMs) <= 0) return;
        for (int i = 0; i < n; ++i) {
            if (!fds[i].revents) continue;
            if (fds[i].fd == in_.write_end)
                feed_input();
            else
                read_output(fds[i].fd == out_.read_end ? out_.read_end : err_.read_end);
        }
    }

    void feed_input() {
        const std::string& input = options_.input;
        ssize_t k = write(in_.write_end, input.data() + input_done_, input.size() - input_done_);
        if (k > 0) input_done_ += size_t(k);
        bool retry = k < 0 && (errno == EAGAIN || errno == EINTR);
        if ((k < 0 && !retry) || input_done_ >= input.size()) Pipe::close_fd(in_.write_end);
    }

    void read_output(int& fd) {
        bool is_stdout = &fd == &out_.read_end;
        ssize_t k = read(fd, buffer_, sizeof buffer_);
        if (k < 0 && (errno == EINTR || errno == EAGAIN)) return;
        if (k <= 0) {
            Pipe::close_fd(fd);
            return;
        }
        std::string_view piece(buffer_, size_t(k));
        if (is_stdout) {
            r_.output.append(piece);
            if (options_.on_output) options_.on_output(piece);
        } else {
            (options_.merge_stderr ? r_.output : r_.error_output).append(piece);
        }
    }

    pid_t pid_;
    const VdProcessOptions& options_;
    Pipe &in_, &out_, &err_;
    VdProcessResult& r_;
    uint64_t start_;
    uint64_t exited_at_ = 0;
    bool exited_ = false;
    size_t input_done_ = 0;
    char buffer_[16384];
};

}  // namespace

VdProcessResult vd_process_run(const VdProcessOptions& options) {
    VdProcessResult r;
    if (options.argv.empty() || options.argv[0].empty()) {
        r.start_errno = EINVAL;
        return r;
    }
    Pipe in, out, err;
    if ((!options.input.empty() && !in.open()) || !out.open() || (!options.merge_stderr && !err.open())) {
        r.start_errno = errno;
        return r;
    }
    Pipe::set_nonblocking(in.write_end);
    Pipe::set_nonblocking(out.read_end);
    Pipe::set_nonblocking(err.read_end);
    SpawnSetup setup;
    setup.configure(options, in, out, err);
    std::vector<std::string> args = options.argv;
    // A relative program path means ours, not one below the child's working folder.
    if (args[0].find('/') != std::string::npos && args[0][0] != '/') {
        char cwd[4096];
        if (getcwd(cwd, sizeof cwd)) args[0] = std::string(cwd) + "/" + args[0];
    }
    std::vector<std::string> env = child_environment(options.env);
    std::vector<char*> argv = pointers(args);
    std::vector<char*> envp = pointers(env);
    pid_t pid = -1;
    int rc = args[0].find('/') == std::string::npos
                 ? posix_spawnp(&pid, argv[0], &setup.actions, &setup.attr, argv.data(), envp.data())
                 : posix_spawn(&pid, argv[0], &setup.actions, &setup.attr, argv.data(), envp.data());
    Pipe::close_fd(in.read_end);
    Pipe::close_fd(out.write_end);
    Pipe::close_fd(err.write_end);
    if (rc != 0) {
        r.start_errno = rc;
        return r;
    }
    r.started = true;
    // Writing to a child that has closed its input must not end us with SIGPIPE.
    sigset_t pipe_set, old_set;
    sigemptyset(&pipe_set);
    sigaddset(&pipe_set, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipe_set, &old_set);
    try {
        ChildPump(pid, options, in, out, err, r).run();
    } catch (...) {
        // An exception from the output callback: the child must not outlive the call.
        end_child(pid);
        while (waitpid(pid, nullptr, 0) < 0 && errno == EINTR) {
        }
        pthread_sigmask(SIG_SETMASK, &old_set, nullptr);
        throw;
    }
    if (in.write_end >= 0) Pipe::close_fd(in.write_end);
    // Drop a SIGPIPE raised by our writes before restoring the mask.
    timespec zero{0, 0};
    while (sigtimedwait(&pipe_set, nullptr, &zero) > 0) {
    }
    pthread_sigmask(SIG_SETMASK, &old_set, nullptr);
    return r;
}
