// Partition data from the image into its flash range: raw or sparse items, UDISK sized to the end
// of the flash, and the whole image file into the recovery partition.
#include <errno.h>
#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "burn_steps.h"
#include "debug_print.h"
#include "fes_commands.h"
#include "host_notice.h"
#include "image_access.h"
#include "sparse_writer.h"
#include "tools_state.h"
#include "vd/le.h"

namespace vd::tools {
namespace {

constexpr uint64_t kSectorSpace = 1ull << 32;  // sector addresses are 32-bit words

struct EntryNames {
    char name[32] = {};
    char file[32] = {};
    char verify[32] = {};
    explicit EntryNames(const DownloadMapEntry* e) {
        vd_table_name(e->name, name);
        vd_table_name(e->download_file, file);
        vd_table_name(e->verify_file, verify);
    }
};

// First sector past the entry's range; 0 when the range does not fit 32-bit sector addresses.
uint64_t entry_end_sector(const DownloadMapEntry* entry) {
    const uint64_t end = vd_dlentry_addrlo(entry) + vd_dlentry_sectors(entry);
    return end > kSectorSpace ? 0 : end;
}

void print_entry_line(const TOOL_THREAD_PARA_t* block, const DownloadMapEntry* entry, const EntryNames& names,
                      uint64_t length) {
    tools_debug_print(
        "id[%d]:part_name = %s, packet_len_high = 0x%x, packet_len_low = 0x%X, pkt_name = %s, verify_file = "
        "%s, "
        "encrypt = %d\n",
        static_cast<int>(block->ID), names.name, static_cast<unsigned>(length >> 32),
        static_cast<unsigned>(length), names.file, names.verify, static_cast<int>(vd_dlentry_encrypt(entry)));
}

int close_packet(PrivInfo* info, void* item) {
    if (image_manager_close_item(info->img, info->image, info->image_opened, VD_TOOL_IMAGE_OPEN_FILE, item) !=
        0) {
        tools_debug_print("err: download_packet, close packet image failed\n");
        return -1;
    }
    return 0;
}

int fail_packet(PrivInfo* info, void* item) {
    close_packet(info, item);
    tools_debug_print("download_packet exit with %d\n", -1);
    return -1;
}

// The raw transfer: the first window is read; the rest follows window by window.
int send_raw_item(PrivInfo* info, uint8_t* window, uint64_t first, uint64_t length, uint32_t address,
                  void* item, TOOL_THREAD_PARA_t* block, uint32_t base, uint32_t step) {
    if (cmd_fes_down(info, window, address, static_cast<int64_t>(first), 0) != 0) {
        tools_debug_print("err: download_packet, cmd_fes_down failed\n");
        return -1;
    }
    address += kWindowSectors;
    uint64_t remaining = length - first;
    while (remaining > 0) {
        const uint32_t piece = remaining > kWindowBytes ? kWindowBytes : static_cast<uint32_t>(remaining);
        const int64_t got = image_manager_read_item(info->img, info->image, info->image_opened,
                                                    VD_TOOL_IMAGE_OPEN_FILE, item, window, piece);
        if (got != piece) {
            tools_debug_print("Err(%s_L%d), want to read %dBy, but %d.\n", "download_packet",
                              piece == kWindowBytes ? 246 : 275, static_cast<int>(piece),
                              static_cast<int>(got));
            return -1;
        }
        if (cmd_fes_down(info, window, address, piece, 0) != 0) {
            tools_debug_print("err: download_packet, cmd_fes_down failed\n");
            return -1;
        }
        address += kWindowSectors;
        remaining -= piece;
        if (piece == kWindowBytes && remaining > 0)
            tools_commu_send_progress(block, partition_progress(base, step, length, remaining));
    }
    return 0;
}

int verify_entry(PrivInfo* info, const TOOL_THREAD_PARA_t* block, const DownloadMapEntry* entry,
                 const EntryNames& names, uint64_t length, const char* fetch_fail, const char* check_fail) {
    if (!vd_dlentry_verify(entry)) {
        tools_debug_print("WRN: pkt_name(%s) not need verify\n", names.file);
        return 0;
    }
    tools_debug_print("part %s need verify\n", names.name);
    uint32_t value = 0;
    if (get_packet_verify_data(info, names.verify, &value) != 0) {
        tools_debug_print("%s", fetch_fail);
        return -1;
    }
    tools_debug_print("the verify value of part %s is 0x%x\n", names.name, value);
    if (efex_verify_transfer_status(info, block->ID, vd_dlentry_addrlo(entry), length, value) != 0) {
        if (check_fail) tools_debug_print("%s", check_fail);
        return -1;
    }
    return 0;
}

}  // namespace

int download_packet(PrivInfo* info, DownloadMapEntry* entry, uint8_t* window, TOOL_THREAD_PARA_t* block,
                    uint32_t base, uint32_t step) {
    if (!info || !entry || !window) {
        tools_debug_print("ERR: download_packet, input parameters is NULL\n");
        return -1;
    }
    const EntryNames names(entry);
    const uint64_t part_bytes = vd_dlentry_sectors(entry) * VD_SECTOR_BYTES;
    void* item = nullptr;
    image_manager_open_item(info->img, info->image, &item, VD_TOOL_IMAGE_OPEN_FILE, VD_PARTITION_ITEM_MAIN,
                            names.file);
    if (!item) {
        tools_debug_print("ERR : download_packet, image_manager_open_item %s failed\n", names.file);
        return -1;
    }
    const int64_t length = image_manager_enquire_item_len(info->img, info->image, info->image_opened,
                                                          VD_TOOL_IMAGE_OPEN_FILE, item);
    if (length <= 0) {
        tools_debug_print("ERR: download_packet, image_manager_enquire_item_len %s failed\n", names.file);
        return fail_packet(info, item);
    }
    if (static_cast<uint64_t>(length) > part_bytes) {
        tools_debug_print("ERR:Part(%s), Packet_len = %dKBytes, configured part_size = %dKBytes\n",
                          names.name, static_cast<int>(length >> 10), static_cast<int>(part_bytes >> 10));
        return fail_packet(info, item);
    }
    const uint64_t end_sector = entry_end_sector(entry);
    if (end_sector == 0) {
        tools_debug_print("ERR:Part(%s), range does not fit the flash address space\n", names.name);
        return fail_packet(info, item);
    }
    print_entry_line(block, entry, names, static_cast<uint64_t>(length));
    memset(window, 0, kWindowBytes);
    const uint64_t first =
        static_cast<uint64_t>(length) < kWindowBytes ? static_cast<uint64_t>(length) : kWindowBytes;
    if (image_manager_read_item(info->img, info->image, info->image_opened, VD_TOOL_IMAGE_OPEN_FILE, item,
                                window, first) != static_cast<int64_t>(first)) {
        tools_debug_print("err: download_packet, image_manager_read_item failed\n");
        return fail_packet(info, item);
    }
    const uint32_t address = vd_dlentry_addrlo(entry);
    if (first >= 28 && sparse_header_check(window) == 0) {
        if (download_sparse_packet(info, window, static_cast<uint32_t>(first), static_cast<uint64_t>(length),
                                   address, end_sector, item, block, base, step) != 0) {
            tools_debug_print("Panic(F_%s, L%d): Fail to download sparse packet.\n", "download_packet",
                              __LINE__);
            return fail_packet(info, item);
        }
        if (close_packet(info, item) != 0) return -1;
        tools_debug_print("id[%d]: down pkt_name(%s) to part(%s) successful \n", static_cast<int>(block->ID),
                          names.file, names.name);
        return 0;
    }
    if (send_raw_item(info, window, first, static_cast<uint64_t>(length), address, item, block, base, step) !=
        0)
        return fail_packet(info, item);
    if (close_packet(info, item) != 0) return -1;
    if (verify_entry(info, block, entry, names, static_cast<uint64_t>(length),
                     "err: download_packet, get_packet_verify_data failed\n", nullptr) != 0)
        return -1;
    tools_debug_print("id[%d]: down pkt_name(%s) to part(%s) successful \n", static_cast<int>(block->ID),
                      names.file, names.name);
    return 0;
}

int download_udisk(PrivInfo* info, DownloadMapEntry* entry, uint8_t* window, TOOL_THREAD_PARA_t* block,
                   uint32_t base, uint32_t step) {
    if (!info || !entry || !window) {
        tools_debug_print("ERR: download_udisk, input parameters is NULL\n");
        return -1;
    }
    const EntryNames names(entry);
    void* item = nullptr;
    image_manager_open_item(info->img, info->image, &item, VD_TOOL_IMAGE_OPEN_FILE, VD_PARTITION_ITEM_MAIN,
                            names.file);
    if (!item) {
        tools_debug_print("ERR : download_udisk, image_manager_open_item %s failed\n", names.file);
        return -1;
    }
    const int64_t length = image_manager_enquire_item_len(info->img, info->image, info->image_opened,
                                                          VD_TOOL_IMAGE_OPEN_FILE, item);
    int result = 0;
    uint32_t flash = 0;
    if (length <= 0) {
        tools_debug_print("ERR: download_packet, image_manager_enquire_item_len %s failed\n", names.file);
        result = -1;
    } else if (length <= kUdiskMinBytes) {
        tools_debug_print("the data length of udisk is too small, ignore it\n");
        result = 1;
    } else if (cmd_fes_flash_size_probe(info, &flash) != 0) {
        tools_debug_print("ERR : download_udisk, unable to get the flash size\n");
        result = -1;
    } else if (flash == 0) {
        tools_debug_print("ERR : download_udisk, the flash size is invalid(0)\n");
        result = -1;
    } else if (flash <= vd_dlentry_addrlo(entry)) {
        // The partition would start at or past the end of the flash.
        tools_debug_print("ERR : download_udisk, flash size 0x%x is below the partition start\n", flash);
        result = -1;
    } else {
        tools_debug_print("the flash size is %d MB\n", static_cast<int>(flash / 2048));
        vd_put_le32(&entry->lenhi, 0);
        vd_put_le32(&entry->lenlo, flash - vd_dlentry_addrlo(entry));
        tools_debug_print("UDISK low is 0x%x Sectors\n", vd_dlentry_lenlo(entry));
        tools_debug_print("UDISK high is 0x%x Sectors\n", vd_dlentry_lenhi(entry));
    }
    if (close_packet(info, item) != 0) return -1;
    if (result != 0) return result;
    tools_debug_print("download UDISK\n");
    return download_packet(info, entry, window, block, base, step);
}

int download_recover_packet(PrivInfo* info, DownloadMapEntry* entry, uint8_t* window,
                            TOOL_THREAD_PARA_t* block, uint32_t base, uint32_t step) {
    if (!info || !entry || !window) {
        tools_debug_print("ERR: download_recover_packet, input parameters is NULL\n");
        return -1;
    }
    const EntryNames names(entry);
    const uint64_t size = tools_get_image_size(block->ImagePath);
    const uint64_t part_bytes = vd_dlentry_sectors(entry) * VD_SECTOR_BYTES;
    if (size == 0) {
        tools_debug_print("ERR: download_recover_packet, get file size failed\n");
        return -1;
    }
    if (size > part_bytes || entry_end_sector(entry) == 0) {
        tools_debug_print(
            "ERR: download_packet, packet is too big. packet_len = %dKBytes, configured part_size = "
            "%dKBytes\n",
            static_cast<int>(size >> 10), static_cast<int>(part_bytes >> 10));
        return -1;
    }
    const int fd = open(block->ImagePath, O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        tools_debug_print("Fail to open file(%s), errNo=%d.\n", block->ImagePath, errno);
        return -1;
    }
    print_entry_line(block, entry, names, size);
    memset(window, 0, kWindowBytes);
    uint32_t address = vd_dlentry_addrlo(entry);
    uint64_t remaining = size;
    int result = 0;
    while (remaining > 0 && result == 0) {
        const uint32_t piece = remaining > kWindowBytes ? kWindowBytes : static_cast<uint32_t>(remaining);
        size_t got = 0;
        while (got < piece) {
            const ssize_t n = read(fd, window + got, piece - got);
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) break;
            got += static_cast<size_t>(n);
        }
        if (got != piece) {
            tools_debug_print("err: download_recover_packet, fread failed\n");
            result = -1;
        } else if (cmd_fes_down(info, window, address, piece, 0) != 0) {
            tools_debug_print("err: download_recover_packet, cmd_fes_down failed\n");
            result = -1;
        } else {
            address += kWindowSectors;
            remaining -= piece;
            if (piece == kWindowBytes && remaining > 0)
                tools_commu_send_progress(block, partition_progress(base, step, size, remaining));
        }
    }
    close(fd);
    if (result != 0) return -1;
    if (verify_entry(info, block, entry, names, size,
                     "err: download_recover_packet, get_packet_verify_data failed\n",
                     "err: download_recover_packet, check_crc32_form_efex failed\n") != 0)
        return -1;
    tools_debug_print("id[%d]: down pkt_name(%s) to part(%s) successful \n\n", static_cast<int>(block->ID),
                      names.file, names.name);
    return 0;
}

int get_packet_verify_data(PrivInfo* info, const char* verify_file, uint32_t* value) {
    if (!info) {
        tools_debug_print("ERR: get_packet_verify_data, input == NULL\n");
        return -1;
    }
    void* item = nullptr;
    image_manager_open_item(info->img, info->image, &item, VD_TOOL_IMAGE_OPEN_FILE, VD_PARTITION_ITEM_MAIN,
                            verify_file);
    if (!item) {
        tools_debug_print("ERR: get_packet_verify_data, image_manager_open_item failed\n");
        return -1;
    }
    int result = 0;
    uint8_t bytes[4] = {};
    if (image_manager_enquire_item_len(info->img, info->image, info->image_opened, VD_TOOL_IMAGE_OPEN_FILE,
                                       item) != 4) {
        tools_debug_print("ERR: get_packet_verify_data, image_manager_enquire_item_len failed\n");
        result = -1;
    } else if (image_manager_read_item(info->img, info->image, info->image_opened, VD_TOOL_IMAGE_OPEN_FILE,
                                       item, bytes, 4) != 4) {
        tools_debug_print("ERR: get_packet_verify_data, image_manager_read_item failed\n");
        result = -1;
    } else {
        *value = vd_le32(bytes);
    }
    if (image_manager_close_item(info->img, info->image, info->image_opened, VD_TOOL_IMAGE_OPEN_FILE, item) !=
        0) {
        tools_debug_print("ERR: get_packet_verify_data, image_manager_close_item failed\n");
        return -1;
    }
    return result;
}

}  // namespace vd::tools
