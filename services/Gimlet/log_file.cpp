#include "log_file.h"
#include "process_lifetime.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <mutex>

namespace gimlet {

namespace {
struct OpenLog {
    std::mutex lock;  // protects path and fd
    std::string path;
    int fd = -1;
};

// Never destroyed: threads of other modules may still log while the process exits.
OpenLog& open_log() {
    static OpenLog* log = gimlet::process_lifetime(new OpenLog);
    return *log;
}

void make_parent_folders(const std::string& file) {
    for (size_t pos = file.find('/', 1); pos != std::string::npos; pos = file.find('/', pos + 1))
        mkdir(file.substr(0, pos).c_str(), 0700);
}
}  // namespace

std::string log_file_path() {
    if (const char* file = getenv("VD_LOG_FILE"); file && *file) return file;
    if (const char* state = getenv("XDG_STATE_HOME"); state && state[0] == '/')
        return std::string(state) + "/vardo/vardo.log";
    if (const char* home = getenv("HOME"); home && home[0] == '/')
        return std::string(home) + "/.local/state/vardo/vardo.log";
    return {};
}

bool append_log_line(std::string_view line) {
    std::string path = log_file_path();
    if (path.empty()) return false;
    OpenLog& log = open_log();
    std::lock_guard<std::mutex> guard(log.lock);
    if (log.fd < 0 || log.path != path) {
        if (log.fd >= 0) close(log.fd);
        make_parent_folders(path);
        log.fd = open(path.c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC | O_NOFOLLOW, 0600);
        log.path = path;
        if (log.fd < 0) return false;
    }
    // O_APPEND and one write keep the line whole, also against other processes.
    size_t done = 0;
    while (done < line.size()) {
        ssize_t n = write(log.fd, line.data() + done, line.size() - done);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        done += size_t(n);
    }
    return true;
}

}  // namespace gimlet
