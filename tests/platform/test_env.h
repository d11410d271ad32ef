#pragma once
// Process-wide settings a test changes for its own length: environment variables and the debugger
// output's sink. Both are put back when the helper goes.
#include <stdlib.h>

#include <initializer_list>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "platform/debug_output.h"

// Saves the named environment variables and restores them (set or unset) at the end of its scope.
class SavedEnvironment {
  public:
    explicit SavedEnvironment(std::initializer_list<const char*> names) {
        for (const char* name : names) {
            const char* value = getenv(name);
            saved_.emplace_back(name, value ? std::optional<std::string>(value) : std::nullopt);
        }
    }
    ~SavedEnvironment() {
        for (auto& [name, value] : saved_)
            if (value)
                setenv(name.c_str(), value->c_str(), 1);
            else
                unsetenv(name.c_str());
    }
    SavedEnvironment(const SavedEnvironment&) = delete;
    SavedEnvironment& operator=(const SavedEnvironment&) = delete;

    // Unsets every saved variable.
    void clear() const {
        for (auto& entry : saved_) unsetenv(entry.first.c_str());
    }

  private:
    std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

// Collects every text written to the debugger output while it lives (from any thread).
class DebugCapture {
  public:
    DebugCapture() { vd_debug_set_sink(&DebugCapture::Sink, this); }
    ~DebugCapture() { vd_debug_set_sink(nullptr, nullptr); }
    DebugCapture(const DebugCapture&) = delete;
    DebugCapture& operator=(const DebugCapture&) = delete;

    // The texts in the order they came.
    std::vector<std::string> texts() const {
        std::lock_guard<std::mutex> guard(lock_);
        return texts_;
    }
    // All texts joined.
    std::string joined() const {
        std::lock_guard<std::mutex> guard(lock_);
        std::string all;
        for (const std::string& t : texts_) all += t;
        return all;
    }

  private:
    static void Sink(const char* text, void* user) {
        auto* self = static_cast<DebugCapture*>(user);
        std::lock_guard<std::mutex> guard(self->lock_);
        self->texts_.push_back(text);
    }

    mutable std::mutex lock_;  // protects texts_
    std::vector<std::string> texts_;
};
