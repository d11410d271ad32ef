#include "sparse_writer.h"

#include <string.h>

#include "burn_steps.h"
#include "debug_print.h"
#include "fes_commands.h"
#include "host_notice.h"
#include "image_access.h"
#include "vd/le.h"

namespace vd::tools {
namespace {

// Sends `bytes` at the state's address and advances it; refuses anything past the partition.
int send_raw(PrivInfo* info, const uint8_t* data, uint64_t bytes, SparseState* state) {
    const uint64_t sectors = (bytes + VD_SECTOR_BYTES - 1) / VD_SECTOR_BYTES;
    if (state->address + sectors > state->end_sector) {
        tools_debug_print("sparse: chunk data runs past the partition end\n");
        return -1;
    }
    if (cmd_fes_down(info, data, static_cast<uint32_t>(state->address), static_cast<int64_t>(bytes), 0) !=
        0) {
        tools_debug_print("parse_and_down_sparse_chunk err: download_packet, cmd_fes_down failed\n");
        return -1;
    }
    return 0;
}

// Keeps `count` bytes from `from` just in front of the window for the next one.
void carry(uint8_t* window, const uint8_t* from, uint32_t count, SparseState* state) {
    memmove(window - count, from, count);
    state->carry = count;
}

// Where the parser stands in the bytes of one window (carried bytes included).
struct Cursor {
    const uint8_t* p;
    uint64_t left;
    void skip(uint64_t bytes) {
        p += bytes;
        left -= bytes;
    }
};

// Continue with the next phase, stop at the end of this window (the rest is carried), or fail.
enum class Step { Continue, WindowDone, Failed };

Step take_chunk_header(uint8_t* window, Cursor& at, SparseState* state) {
    if (at.left < SPARSE_CHUNK_HEADER_BYTES) {
        tools_debug_print("sparse: chunk head data is not enough\n");
        carry(window, at.p, static_cast<uint32_t>(at.left), state);
        return Step::WindowDone;
    }
    const uint32_t type = vd_le16(at.p);
    // Sizes in 64 bits: blocks x block size never wraps into a small, matching total.
    const uint64_t data_bytes = static_cast<uint64_t>(vd_le32(at.p + 4)) * state->block_size;
    const uint64_t total = vd_le32(at.p + 8);
    at.skip(SPARSE_CHUNK_HEADER_BYTES);
    if (type == SPARSE_CHUNK_RAW) {
        if (total != data_bytes + SPARSE_CHUNK_HEADER_BYTES) return Step::Failed;
        state->raw_left = data_bytes;
        if (data_bytes) state->phase = SPARSE_RAW_DATA;
        return Step::Continue;
    }
    if (type == SPARSE_CHUNK_DONT_CARE) {
        if (total != SPARSE_CHUNK_HEADER_BYTES) {
            tools_debug_print("sparse: bogus DONT CARE chunk\n");
            return Step::Failed;
        }
        state->address += data_bytes / VD_SECTOR_BYTES;
        if (state->address > state->end_sector) {
            tools_debug_print("sparse: chunk data runs past the partition end\n");
            return Step::Failed;
        }
        return Step::Continue;
    }
    tools_debug_print("sparse: unknown chunk ID %x\n", type);
    return Step::Failed;
}

Step take_raw_data(PrivInfo* info, uint8_t* window, Cursor& at, SparseState* state) {
    if (state->raw_left <= at.left) {
        // The rest of the chunk is here: send it whole.
        if (send_raw(info, at.p, state->raw_left, state) != 0) return Step::Failed;
        state->address += state->raw_left / VD_SECTOR_BYTES;
        at.skip(state->raw_left);
        state->raw_left = 0;
        state->phase = SPARSE_CHUNK_HEADER;
        return Step::Continue;
    }
    if (at.left < SPARSE_CARRY_LIMIT) {
        carry(window, at.p, static_cast<uint32_t>(at.left), state);
        return Step::WindowDone;
    }
    // Send what fits whole sectors; a chunk that ends just past this window keeps 4 KiB for the next.
    const uint64_t beyond = state->raw_left - at.left;
    const uint64_t k = beyond < SPARSE_CHUNK_TAIL ? state->raw_left - SPARSE_CHUNK_TAIL
                                                  : at.left / VD_SECTOR_BYTES * VD_SECTOR_BYTES;
    if (send_raw(info, at.p, k, state) != 0) return Step::Failed;
    if (k % VD_SECTOR_BYTES != 0) {
        tools_debug_print("parse_and_down_sparse_chunk err: data is not sector align\n");
        return Step::Failed;
    }
    state->address += k / VD_SECTOR_BYTES;
    state->raw_left -= k;
    carry(window, at.p + k, static_cast<uint32_t>(at.left - k), state);
    return Step::WindowDone;
}

}  // namespace

int sparse_header_check(const uint8_t* window) {
    if (vd_le32(window) != SPARSE_MAGIC) {
        tools_debug_print("sparse: bad magic, it is NOT a sparse format part\n");
        return -1;
    }
    if (vd_le16(window + 4) != SPARSE_MAJOR_VERSION || vd_le16(window + 8) != SPARSE_FILE_HEADER_BYTES ||
        vd_le16(window + 10) != SPARSE_CHUNK_HEADER_BYTES) {
        tools_debug_print("sparse: incompatible format, it is NOT a sparse format part\n");
        return -1;
    }
    tools_debug_print("this IS a sparse format part\n");
    return 0;
}

int parse_and_down_sparse_chunk(PrivInfo* info, uint8_t* window, uint32_t n, SparseState* state) {
    Cursor at{window - state->carry, static_cast<uint64_t>(state->carry) + n};
    state->carry = 0;
    Step step = Step::Continue;
    while (step == Step::Continue && at.left > 0) {
        switch (state->phase) {
            case SPARSE_FILE_HEADER:
                if (at.left < SPARSE_FILE_HEADER_BYTES) {
                    tools_debug_print("sparse: file head data is not enough\n");
                    return -1;
                }
                at.skip(SPARSE_FILE_HEADER_BYTES);
                state->phase = SPARSE_CHUNK_HEADER;
                break;
            case SPARSE_CHUNK_HEADER:
                step = take_chunk_header(window, at, state);
                break;
            case SPARSE_RAW_DATA:
                step = take_raw_data(info, window, at, state);
                break;
            default:
                tools_debug_print("sparse: unknown status\n");
                return -1;
        }
    }
    return step == Step::Failed ? -1 : 0;
}

int download_sparse_packet(PrivInfo* info, uint8_t* window, uint32_t first, uint64_t item_length,
                           uint32_t start_sector, uint64_t end_sector, void* item, TOOL_THREAD_PARA_t* block,
                           uint32_t base, uint32_t step) {
    SparseState state = {};
    state.phase = SPARSE_FILE_HEADER;
    state.address = start_sector;
    state.end_sector = end_sector;
    state.block_size = vd_le32(window + 12);
    // Block addresses are whole sectors only for block sizes that are multiples of 512.
    if (state.block_size == 0 || state.block_size % VD_SECTOR_BYTES != 0) {
        tools_debug_print("sparse: block size %u is not a multiple of %d\n", state.block_size,
                          VD_SECTOR_BYTES);
        return -1;
    }
    if (parse_and_down_sparse_chunk(info, window, first, &state) != 0) {
        tools_debug_print("download_sparse_packet err: in parse_and_down_sparse_chunk step1\n");
        return -1;
    }
    uint64_t remaining = item_length - first;
    while (remaining >= kWindowBytes) {
        const int64_t got = image_manager_read_item(info->img, info->image, info->image_opened,
                                                    VD_TOOL_IMAGE_OPEN_FILE, item, window, kWindowBytes);
        if (got != kWindowBytes) {
            tools_debug_print("Err(%s_L%d), want to read %dBy, but %d.\n", "download_sparse_packet", 315,
                              static_cast<int>(kWindowBytes), static_cast<int>(got));
            return -1;
        }
        if (parse_and_down_sparse_chunk(info, window, kWindowBytes, &state) != 0) {
            tools_debug_print("download_sparse_packet err: in parse_and_down_sparse_chunk step2\n");
            return -1;
        }
        remaining -= kWindowBytes;
        tools_commu_send_progress(block, partition_progress(base, step, item_length, remaining));
    }
    if (remaining > 0) {
        const int64_t got = image_manager_read_item(info->img, info->image, info->image_opened,
                                                    VD_TOOL_IMAGE_OPEN_FILE, item, window, remaining);
        if (got != static_cast<int64_t>(remaining)) {
            tools_debug_print("Err(%s_L%d), want to read %dBy, but %d.\n", "download_sparse_packet", 345,
                              static_cast<int>(remaining), static_cast<int>(got));
            return -1;
        }
        if (parse_and_down_sparse_chunk(info, window, static_cast<uint32_t>(remaining), &state) != 0) {
            tools_debug_print("download_sparse_packet err: in parse_and_down_sparse_chunk step3\n");
            return -1;
        }
    }
    // An image that ends inside a header or a chunk is truncated: never reported as written.
    if (state.carry != 0 || state.raw_left != 0 || state.phase != SPARSE_CHUNK_HEADER) {
        tools_debug_print(
            "sparse: image ends inside a chunk (%u bytes carried, %llu owed), it is truncated\n", state.carry,
            static_cast<unsigned long long>(state.raw_left));
        return -1;
    }
    return 0;
}

}  // namespace vd::tools
