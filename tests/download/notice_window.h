#pragma once
// A host window on the test's own thread that records every notice of the download library
// (message 0x478): kind, and the block's Percent, Code and Text at the time of the message.
#include <stdint.h>

#include <string>
#include <vector>

#include "vd/tool_library.h"

namespace vd::test {

struct Notice {
    uint32_t kind;
    uint32_t percent;
    uint32_t code;
    std::string text;
};

class NoticeWindow {
  public:
    NoticeWindow();
    ~NoticeWindow();
    uintptr_t handle() const { return handle_; }
    std::vector<Notice> notices;

    std::vector<uint32_t> percents() const;
    std::vector<uint32_t> codes(uint32_t kind) const;

  private:
    uintptr_t handle_ = 0;
};

}  // namespace vd::test
