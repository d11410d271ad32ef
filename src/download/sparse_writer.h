#pragma once
// The Android sparse image writer: an item whose first bytes carry a sparse header is written by
// its RAW chunks only; DONT_CARE chunks advance the flash address without a transfer. The item is
// streamed through the 10 MiB window; chunk headers and data that cross a window's end are carried
// into the 64 KiB reserve in front of the window and continued from there.
#include <stdint.h>

#include "priv_info.h"
#include "vd/tool_library.h"

namespace vd::tools {

enum : uint32_t {
    SPARSE_MAGIC = 0xED26FF3A,
    SPARSE_MAJOR_VERSION = 1,
    SPARSE_FILE_HEADER_BYTES = 28,
    SPARSE_CHUNK_HEADER_BYTES = 12,
    SPARSE_CHUNK_RAW = 0xCAC1,
    SPARSE_CHUNK_FILL = 0xCAC2,
    SPARSE_CHUNK_DONT_CARE = 0xCAC3,
    SPARSE_CHUNK_CRC32 = 0xCAC4,
    SPARSE_CARRY_LIMIT = 8192,  // a piece shorter than this is carried rather than sent
    SPARSE_CHUNK_TAIL = 4096,   // bytes of a chunk left for the next window when it ends just after
};

enum SparsePhase { SPARSE_FILE_HEADER = 0, SPARSE_CHUNK_HEADER = 1, SPARSE_RAW_DATA = 2 };

struct SparseState {
    int phase;            // SparsePhase
    uint64_t raw_left;    // bytes of the current RAW chunk still to send
    uint64_t address;     // flash address in sectors
    uint64_t end_sector;  // first sector past the partition: nothing is written there or beyond
    uint32_t carry;       // bytes carried in front of the window
    uint32_t block_size;  // bytes per block, from the header
};

// 0 when `window` (at least 28 bytes) starts with a header this writer takes; -1 otherwise (the
// item is then sent raw).
int sparse_header_check(const uint8_t* window);

// One window of `n` new bytes (with the carried bytes in front of it): 0 / -1.
int parse_and_down_sparse_chunk(PrivInfo* info, uint8_t* window, uint32_t n, SparseState* state);

// The whole item: the first window (`first` bytes) is already read; the rest is read from `item`.
// Fails for an image that is truncated or would write past `end_sector`.
int download_sparse_packet(PrivInfo* info, uint8_t* window, uint32_t first, uint64_t item_length,
                           uint32_t start_sector, uint64_t end_sector, void* item, TOOL_THREAD_PARA_t* block,
                           uint32_t base, uint32_t step);

}  // namespace vd::tools
