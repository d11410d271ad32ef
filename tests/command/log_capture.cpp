#include "log_capture.h"

namespace vd::command::test {

namespace {

LogCapture* g_capture = nullptr;

int initLog(const LogInterface**, const char*, const char*) {
    return 0;
}

int writeLog(const LogInterface**, int level, const char* tag, const char* file, int, const char* function,
             const char* format, ...) {
    char text[2048];
    va_list args;
    va_start(args, format);
    vsnprintf(text, sizeof text, format, args);
    va_end(args);
    if (g_capture)
        g_capture->add(std::to_string(level) + "|" + tag + "|" + file + "|" + function + "|" + text);
    return 0;
}

const LogInterface kTable = {initLog, nullptr, nullptr, writeLog};

}  // namespace

LogCapture::LogCapture() {
    g_capture = this;
}
LogCapture::~LogCapture() {
    if (g_capture == this) g_capture = nullptr;
}
const LogInterface* LogCapture::table() const {
    return &kTable;
}

std::vector<std::string> LogCapture::lines() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return lines_;
}

bool LogCapture::contains(const std::string& text) const {
    std::lock_guard<std::mutex> hold(mutex_);
    for (const std::string& line : lines_)
        if (line.find(text) != std::string::npos) return true;
    return false;
}

void LogCapture::clear() {
    std::lock_guard<std::mutex> hold(mutex_);
    lines_.clear();
}

void LogCapture::add(std::string line) {
    std::lock_guard<std::mutex> hold(mutex_);
    lines_.push_back(std::move(line));
}

}  // namespace vd::command::test
