/*
 * Copies each piece of debugger output to standard error and then to a log file. The file is
 * opened and closed again for every text, so no descriptor is kept between calls, and a log that
 * cannot be opened costs only the file copy.
 */
#include "debug_log.h"

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "platform/debug_output.h"
#include "platform/private_dir.h"

namespace vardodebug {

namespace {

int OpenLog() {
    std::string path = DebugLogPath();
    if (path.empty()) return -1;
    // O_NOFOLLOW refuses a symbolic link at the log's name, and 0600 keeps a new file to its
    // owner.
    return open(path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_NOFOLLOW | O_CLOEXEC, 0600);
}

void WriteAll(int fd, const char* text) {
    size_t left = strlen(text);
    while (left > 0) {
        ssize_t n = write(fd, text, left);
        if (n <= 0) return;
        text += n;
        left -= static_cast<size_t>(n);
    }
}

void Sink(const char* text, void*) {
    WriteAll(STDERR_FILENO, text);
    int fd = OpenLog();
    if (fd < 0) return;
    WriteAll(fd, text);
    close(fd);
}

}  // namespace

std::string DebugLogPath() {
    std::string dir = vd_private_dir();
    return dir.empty() ? "" : dir + "/vardodebug-debug.log";
}

void InstallDebugLogSink() {
    vd_debug_set_sink(&Sink, nullptr);
}

bool EnsureDebugLogExists() {
    int fd = OpenLog();
    if (fd < 0) return false;
    close(fd);
    return true;
}

}  // namespace vardodebug
