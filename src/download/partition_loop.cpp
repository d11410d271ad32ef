// The loop over the download map that sends every selected partition.
#include <stdlib.h>
#include <string.h>

#include <memory>

#include "burn_steps.h"
#include "debug_print.h"
#include "fes_commands.h"
#include "heap_buffer.h"
#include "host_notice.h"
#include "platform/clock.h"

namespace vd::tools {
namespace {

constexpr uint32_t kFirstPartStatus = 86;
constexpr uint32_t kPartStatusTexts = 12;
constexpr uint32_t kLoopBase = 10;
constexpr uint32_t kLoopSpan = 78;

bool selected(const TOOL_THREAD_PARA_t* block, uint32_t index) {
    if (block->WorkMode != VD_WORK_MODE_BY_MAP) return true;
    const uint32_t bitmap = static_cast<uint32_t>(block->dlbitmap);
    if (bitmap == 0) return true;
    // The selection word has 32 bits: entries from 32 on are not selected by it.
    return index < 32 && (bitmap >> index) & 1u;
}

// The MBR partition named exactly like the entry (first match), or NULL.
const MbrPartition* find_mbr_partition(const void* mbr, const char* name) {
    const uint32_t count = vd_mbr_count(mbr);
    for (uint32_t i = 0; i < count && i < VD_MBR_MAX_PARTITIONS; ++i) {
        const MbrPartition* p = vd_mbr_partition(mbr, i);
        char part_name[32] = {};
        vd_table_name(p->name, part_name);
        if (strcmp(part_name, name) == 0) return p;
    }
    return nullptr;
}

// One entry: 1 when it reported no progress (a UDISK skipped in work mode 8), 0 sent or skipped
// with progress, -1 failure.
int send_entry(PrivInfo* info, TOOL_THREAD_PARA_t* block, const void* mbr, DownloadMapEntry* entry,
               uint8_t* window, uint32_t base, uint32_t step) {
    const bool by_map = block->WorkMode == VD_WORK_MODE_BY_MAP;
    char name[32] = {}, file[32] = {};
    vd_table_name(entry->name, name);
    vd_table_name(entry->download_file, file);
    if (strncmp(name, "UDISK", 5) == 0) {
        if (by_map) return 1;
        const int result = download_udisk(info, entry, window, block, base, step);
        if (result < 0) {
            tools_debug_print("ERR: step_download_firmware, download_udisk failed\n");
            return -1;
        }
        if (result > 0) tools_debug_print("do NOT need download_udisk\n");
        return 0;
    }
    if (strncmp(name, "sysrecovery", 11) == 0) {
        if (download_recover_packet(info, entry, window, block, base, step) != 0) {
            tools_debug_print("ERR: download_recover_packet, download_packet failed\n");
            return -1;
        }
        return 0;
    }
    if (strncmp(name, "private", 7) == 0) {
        if (by_map) {
            tools_debug_print("IGNORE part private\n");
            return 0;
        }
        tools_debug_print("NEED down private part\n");
        if (download_packet(info, entry, window, block, base, step) != 0) {
            tools_debug_print("ERR: step_download_firmware, download_packet private part failed\n");
            return -1;
        }
        return 0;
    }
    const MbrPartition* part = find_mbr_partition(mbr, name);
    if (part && vd_mbrpart_keydata(part) == VD_MBR_KEYDATA_KEY) {
        if (by_map) {
            tools_debug_print("IGNORE part %s, because it is keypart\n", name);
            return 0;
        }
        tools_debug_print("NEED down keydata part %s\n", name);
        const int result = download_packet(info, entry, window, block, base, step);
        tools_debug_print("NEED down keydata part %s\n", name);
        if (result != 0) {
            tools_debug_print("ERR: step_download_firmware, download_packet private part failed\n");
            return -1;
        }
        return 0;
    }
    const uint64_t start = vd_tick_ms();
    const int result = download_packet(info, entry, window, block, base, step);
    tools_debug_print("+++++++++++ down part: %s %s,used time %ds\n", file, name,
                      static_cast<int>((vd_tick_ms() - start) / 1000));
    if (result != 0) {
        tools_debug_print("ERR: step_download_firmware, download_packet failed\n");
        return -1;
    }
    return 0;
}

}  // namespace

uint32_t partition_progress(uint32_t base, uint32_t step, uint64_t total_bytes, uint64_t remaining_bytes) {
    const uint64_t total = total_bytes / VD_SECTOR_BYTES;
    const uint64_t remaining = remaining_bytes / VD_SECTOR_BYTES;
    if (total == 0) return base;
    return base + static_cast<uint32_t>((total - remaining) * step / total);
}

int step_download_firmware(PrivInfo* info, TOOL_THREAD_PARA_t* block, const void* mbr) {
    void* map = block->DlMapBuffer;
    const uint32_t count = vd_dlmap_count(map);
    if (count == 0) {
        tools_debug_print("No Part need download\n");
        return 0;
    }
    if (count > VD_DLMAP_MAX_ENTRIES) return -1;  // refused when the map was read; never walked past
    if (cmd_fes_flash_set(info, 0, 1) != 0) {
        tools_debug_print("err: download_packet, cmd_fes_flash_set_on failed\n");
        return -1;
    }
    int result = 0;
    bool send_any = true;
    if (block->WorkMode == VD_WORK_MODE_BY_MAP) {
        const uint32_t bitmap = static_cast<uint32_t>(block->dlbitmap);
        tools_debug_print("dlbitmap = %x\n", bitmap);
        if (bitmap == 0) {
            tools_debug_print("dlbitmap = 0x0,according the dlinfo to download.......\n");
        } else if (bitmap == 0x80000000u) {
            tools_debug_print("dlbitmap = 0x80000000,only download boot0 and uboot......\n");
            send_any = false;
        } else {
            tools_debug_print("dlbitmap = 0x8XXXXXXX,according to dlbitmap to download parition\n");
        }
    }
    if (send_any) {
        HeapBuffer buffer(static_cast<uint8_t*>(malloc(kTransferBufferBytes)));
        if (!buffer) result = -1;
        const uint32_t step = kLoopSpan / count;
        uint32_t base = kLoopBase;
        for (uint32_t i = 0; result == 0 && i < count; ++i, base += step) {
            DownloadMapEntry* entry = vd_dlmap_entry(map, i);
            if (block->WorkMode == VD_WORK_MODE_BY_MAP) {
                const uint32_t bit = i < 32 ? (static_cast<uint32_t>(block->dlbitmap) >> i) & 1u : 0u;
                tools_debug_print("value =%d  \n", static_cast<int>(bit));
            }
            if (!selected(block, i)) {
                char file[32] = {};
                vd_table_name(entry->download_file, file);
                tools_debug_print("the partition ==== [ %s ] =====do not need to download \n", file);
                continue;
            }
            if (i < kPartStatusTexts) tools_commu_send_status(block, kFirstPartStatus + i);
            const int sent = send_entry(info, block, mbr, entry, buffer.get() + kReserveBytes, base, step);
            if (sent < 0) {
                result = -1;
                break;
            }
            if (sent == 0) {
                char name[32] = {};
                vd_table_name(entry->name, name);
                tools_commu_send_progress(block, base + step);
                tools_debug_print("download_firmware: %s %d\n\n", name, static_cast<int>(base + step));
            }
        }
    }
    if (cmd_fes_flash_set(info, 0, 0) != 0) {
        tools_debug_print("err: download_packet, cmd_fes_flash_set_off failed\n");
        result = -1;
    }
    return result;
}

}  // namespace vd::tools
