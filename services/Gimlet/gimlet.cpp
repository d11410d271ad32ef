// The log module: every WriteLog call becomes one line, "date time component tag file:line function
// message", appended whole to the log file and written to the debugger output.
#include <stdarg.h>
#include <stdio.h>
#include <sys/time.h>
#include <time.h>

#include <map>
#include <mutex>
#include <string>

#include "log_file.h"
#include "platform/debug_output.h"
#include "process_lifetime.h"
#include "vd/export.h"
#include "vd/log.h"

namespace {

// The component name each caller gave InitLog, by the address of its table variable.
struct Components {
    std::mutex lock;  // protects names
    std::map<const LogInterface* const*, std::string> names;
};

// Never destroyed: threads of other modules may still log while the process exits.
Components& components() {
    static Components* c = gimlet::process_lifetime(new Components);
    return *c;
}

std::string component_of(const LogInterface** self) {
    Components& c = components();
    std::lock_guard<std::mutex> guard(c.lock);
    auto it = c.names.find(self);
    return it == c.names.end() ? std::string("-") : it->second;
}

int init_log(const LogInterface** self, const char* component, const char* other) {
    const char* name = component && *component ? component : other;
    if (!self || !name || !*name) return -1;
    Components& c = components();
    std::lock_guard<std::mutex> guard(c.lock);
    c.names[self] = name;
    return 0;
}

std::string timestamp() {
    timeval tv{};
    gettimeofday(&tv, nullptr);
    tm local{};
    localtime_r(&tv.tv_sec, &local);
    char text[40];
    size_t n = strftime(text, sizeof text, "%Y-%m-%d %H:%M:%S", &local);
    snprintf(text + n, sizeof text - n, ".%03d", int(tv.tv_usec / 1000));
    return text;
}

// The line breaks of a message would split its line: they become spaces, trailing ones go.
void flatten(std::string& message) {
    while (!message.empty() && (message.back() == '\n' || message.back() == '\r')) message.pop_back();
    for (char& ch : message)
        if (ch == '\n' || ch == '\r') ch = ' ';
}

std::string format_message(const char* format, va_list args) {
    if (!format) return {};
    va_list copy;
    va_copy(copy, args);
    char small[1024];
    int n = vsnprintf(small, sizeof small, format, copy);
    va_end(copy);
    if (n < 0) return format;
    if (size_t(n) < sizeof small) return std::string(small, size_t(n));
    std::string big(size_t(n) + 1, '\0');
    vsnprintf(big.data(), big.size(), format, args);
    big.resize(size_t(n));
    return big;
}

int write_log(const LogInterface** self, int level, const char* tag, const char* file, int line,
              const char* function, const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::string message = format_message(format, args);
    va_end(args);
    flatten(message);
    std::string text = timestamp() + " " + component_of(self) + " " +
                       (tag && *tag ? tag : std::to_string(level)) + " " + (file ? file : "-") + ":" +
                       std::to_string(line) + " " + (function ? function : "-") + " " + message + "\n";
    gimlet::append_log_line(text);
    vd_debug_output(text.c_str());
    return 0;
}

const LogInterface kLogInterface = {init_log, nullptr, nullptr, write_log};

}  // namespace

VD_EXPORT const LogInterface* GetInterface(const void*) {
    return &kLogInterface;
}
