#pragma once
// A LogInterface that keeps every line it is given, for tests that check what the library logs.
#include <cstdarg>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include <vd/log.h>

namespace vd::command::test {

class LogCapture {
  public:
    LogCapture();
    ~LogCapture();
    const LogInterface* table() const;
    std::vector<std::string> lines() const;  // "level|tag|file|function|text"
    bool contains(const std::string& text) const;
    void clear();

    void add(std::string line);

  private:
    mutable std::mutex mutex_;
    std::vector<std::string> lines_;  // guarded by mutex_
};

}  // namespace vd::command::test
