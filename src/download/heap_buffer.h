#pragma once
// A malloc'd byte buffer of the burn steps, released on every path out of its scope.
#include <stdint.h>
#include <stdlib.h>

#include <memory>

namespace vd::tools {

struct FreeDeleter {
    void operator()(void* p) const { free(p); }
};
using HeapBuffer = std::unique_ptr<uint8_t, FreeDeleter>;

}  // namespace vd::tools
