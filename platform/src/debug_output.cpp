#include "platform/debug_output.h"

#include <stdarg.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include <mutex>

namespace {
struct DebugSinkState {
    std::mutex lock;  // protects sink and user
    VdDebugSink sink = nullptr;
    void* user = nullptr;
};

DebugSinkState& state() {
    static DebugSinkState s;
    return s;
}

void write_stderr(const char* text) {
    size_t left = strlen(text);
    while (left > 0) {
        ssize_t n = write(STDERR_FILENO, text, left);
        if (n <= 0) return;
        text += n;
        left -= size_t(n);
    }
}
}  // namespace

void vd_debug_output(const char* text) {
    if (!text) return;
    DebugSinkState& s = state();
    VdDebugSink sink;
    void* user;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        sink = s.sink;
        user = s.user;
    }
    if (sink)
        sink(text, user);
    else
        write_stderr(text);
}

void vd_debug_printf(const char* format, ...) {
    char buffer[4096];
    va_list args;
    va_start(args, format);
    vsnprintf(buffer, sizeof buffer, format, args);
    va_end(args);
    vd_debug_output(buffer);
}

void vd_debug_set_sink(VdDebugSink sink, void* user) {
    DebugSinkState& s = state();
    std::lock_guard<std::mutex> guard(s.lock);
    s.sink = sink;
    s.user = user;
}
