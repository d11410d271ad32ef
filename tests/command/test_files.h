#pragma once
// Small files the tests write: test programs with a simulator descriptor, parameter files. They go
// into a fresh private folder per fixture, removed afterwards.
#include <stdint.h>

#include <string>
#include <vector>

namespace vd::command::test {

class TestFolder {
  public:
    TestFolder();
    ~TestFolder();
    const std::string& path() const { return path_; }
    std::string write(const std::string& name, const std::vector<uint8_t>& bytes) const;
    std::string write(const std::string& name, const std::string& text) const;

  private:
    std::string path_;
};

// A test program image: header words (log area at 4, run address at 8) and a descriptor telling the
// simulated device to write `result` and values from `valueBase` after `delayMs` (VD_SIM_NEVER: never).
std::vector<uint8_t> testProgram(uint32_t logAddress, uint32_t runAddress, uint32_t delayMs, uint32_t result,
                                 uint32_t valueBase, size_t size = 256);

}  // namespace vd::command::test
