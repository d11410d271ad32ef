// vdcompress: the compression module. Its one slot fixes the level of later compressions.
#include <atomic>

#include "vd/export.h"
#include "vdcompress/compress.h"

namespace {

std::atomic<int> g_level{-1};  // the level of the last accepted InitCompress; -1 before

int InitCompress(int level, int flags) {
    if (level < 0 || level > 9 || flags != 0) return -1;
    g_level.store(level);
    return 0;
}

const CompressInterface kCompressInterface = {InitCompress};

}  // namespace

VD_EXPORT const CompressInterface* GetInterface(const void* /*unused*/) {
    return &kCompressInterface;
}
