// Private data: the caller's user_data_head into the private partition (work mode 16) and the
// host check of the private data already on the device (work mode 10).
#include <stdlib.h>
#include <string.h>

#include <memory>

#include "burn_steps.h"
#include "debug_print.h"
#include "device_manager.h"
#include "fes_commands.h"
#include "heap_buffer.h"
#include "host_notice.h"
#include "vd/le.h"

namespace vd::tools {
namespace {

constexpr uint32_t kHeadBytes = 24;
constexpr uint32_t kRecordBytes = 176;
constexpr uint32_t kStructAreaBytes = 8192;
constexpr uint32_t kFormatFlag = 1;
constexpr uint32_t kStructFlag = 2;
constexpr const char kMagic[8] = "vdpdata";

const MbrPartition* find_private(const void* mbr, uint32_t last) {
    for (uint32_t i = 0; i < last && i < VD_MBR_MAX_PARTITIONS; ++i) {
        const MbrPartition* p = vd_mbr_partition(mbr, i);
        char name[32] = {};
        vd_table_name(p->name, name);
        if (strcmp(name, "private") == 0) return p;
    }
    return nullptr;
}

// The first intact copy of the 64 KiB read from the device, or NULL.
const uint8_t* intact_mbr_copy(const uint8_t* copies) {
    for (uint32_t i = 0; i < VD_MBR_COPIES; ++i) {
        const uint8_t* copy = copies + i * VD_TABLE_BYTES;
        if (vd_table_crc_ok(copy) && vd_mbr_count_ok(copy)) return copy;
    }
    return nullptr;
}

// Sends `length` bytes of `data` from sector `address` through the 10 MiB window.
int send_private(PrivInfo* info, const uint8_t* data, uint64_t length, uint32_t address, uint8_t* window) {
    memset(window, 0, kWindowBytes);
    for (uint64_t done = 0; done < length;) {
        const uint32_t piece =
            length - done > kWindowBytes ? kWindowBytes : static_cast<uint32_t>(length - done);
        memcpy(window, data + done, piece);
        if (cmd_fes_down(info, window, address, piece, 0) != 0) {
            tools_debug_print("err: download_private_data, cmd_fes_down failed\n");
            return -1;
        }
        address += kWindowSectors;
        done += piece;
    }
    return 0;
}

// The private data into `out` (1 MiB): from DRAM when u-boot kept it, else from the MBR's
// "private" partition. 0, 1 when the device has no private partition, -1 on a failed upload.
int upload_privatedata(PrivInfo* info, uint32_t dram_address, const uint8_t* mbr, uint8_t* out) {
    if (dram_address) {
        tools_debug_print("===== enter upload_privatedata_from_dram ======= \n");
        if (cmd_fes_up(info, out, dram_address, kPrivateDataBytes, FES_TAG_DRAM) != 0) {
            tools_debug_print("ERR : upload_mbr() : run cmd_fes_up cmd ,fail\n");
            return -1;
        }
        return 0;
    }
    tools_debug_print("===== enter upload_privatedata_from_flash ======= \n");
    const uint32_t count = vd_mbr_count(mbr);
    for (uint32_t i = 0; i + 1 < count && i < VD_MBR_MAX_PARTITIONS; ++i) {
        const MbrPartition* p = vd_mbr_partition(mbr, i);
        char name[32] = {};
        vd_table_name(p->name, name);
        tools_debug_print("======= %s ======\n", name);
        if (strcmp(name, "private") != 0) continue;
        if (cmd_fes_up(info, out, vd_mbrpart_addrlo(p), kPrivateDataBytes, FES_TAG_FLASH) != 0) {
            tools_debug_print("ERR : upload_mbr() : run cmd_fes_up cmd ,fail\n");
            return -1;
        }
        return 0;
    }
    tools_debug_print("there is not private pratition \n");
    return 1;
}

int check_private(TOOL_THREAD_PARA_t* block, const uint8_t* data) {
    if (block->WorkMode != VD_WORK_MODE_SHIP_PRODUCT) {
        tools_debug_print("there is not WORK_MODE_SHIP_PRODUCT \n");
        return -1;
    }
    auto check = reinterpret_cast<ToolPrivateCheckFn>(block->dlbitmap);
    if (!check) {
        tools_debug_print("there does not have func for tools to use \n");
        return -1;
    }
    if (check(data, kPrivateDataBytes, block) != 0) {
        tools_debug_print("check data error  ,turn off machine\n");
        return -1;
    }
    return 0;
}

// Steps 4 to 7 of the check, once flash is on (or u-boot kept the data in DRAM).
int check_uploaded(PrivInfo* info, TOOL_THREAD_PARA_t* block, uint32_t dram_address) {
    HeapBuffer mbr;
    const uint8_t* copy = nullptr;
    if (!dram_address) {
        mbr.reset(static_cast<uint8_t*>(calloc(1, kMbrBufferBytes)));
        if (!mbr) {
            tools_debug_print(
                "ERR : ID=%d, up_and_check_privatedata() : unable to get memory for mbr buffer\n",
                static_cast<int>(block->ID));
            return -1;
        }
        if (cmd_fes_up(info, mbr.get(), 0, kMbrBufferBytes, 0) != 0) {
            tools_debug_print("ERR : upload_mbr() : run cmd_fes_up cmd ,fail\n");
            return -1;
        }
        tools_debug_print("success : upload_mbr() : run cmd_fes_up cmd \n");
        copy = intact_mbr_copy(mbr.get());
        if (!copy) {
            tools_debug_print("ERR : early_upload_mbr verify mbr error ,so machine 's flash is clear\n");
            tools_debug_print("ERR : ID=%d, up_and_check_privatedata() : early_up_load_mbr fail\n",
                              static_cast<int>(block->ID));
            tools_send_numbered_error(block, 368);
            return -1;
        }
    }
    HeapBuffer data(static_cast<uint8_t*>(calloc(1, kPrivateDataBytes)));
    if (!data) return -1;
    if (upload_privatedata(info, dram_address, copy, data.get()) != 0) {
        tools_debug_print("err: upload_privatedata error\n");
        tools_send_numbered_error(block, 263);
        return -1;
    }
    if (check_private(block, data.get()) != 0) {
        tools_debug_print("err: check private_data error\n");
        tools_send_numbered_error(block, 263);
        return -1;
    }
    tools_debug_print("private data check pass \n");
    return 0;
}

}  // namespace

uint32_t private_data_checksum(const uint8_t* data, uint64_t length) {
    uint32_t sum = 0;
    uint64_t i = 0;
    for (; i + 4 <= length; i += 4) sum += vd_le32(data + i);
    uint8_t tail[4] = {};
    if (i < length) {
        memcpy(tail, data + i, static_cast<size_t>(length - i));
        sum += vd_le32(tail);
    }
    return sum;
}

int download_private_data(PrivInfo* info, const void* mbr, uint8_t* transfer_buffer,
                          TOOL_THREAD_PARA_t* block) {
    if (!info || !mbr || !transfer_buffer) {
        tools_debug_print("ERR: download_recover_packet, input parameters is NULL\n");
        return -1;
    }
    const auto* head = reinterpret_cast<const uint8_t*>(block->dlbitmap);
    if (!head || memcmp(head, kMagic, sizeof kMagic) != 0) {
        tools_debug_print("ERR: download_recover_packet, user_data_head's magic name is invalid \n");
        return -1;
    }
    const uint32_t flag = vd_le32(head + 12);
    if (flag == kFormatFlag) {
        tools_debug_print(" ==== FORMAT_FLAG ====\n");
    } else if (flag == kStructFlag) {
        tools_debug_print(" ==== STRUCT_FLAG ====\n");
    } else {
        tools_debug_print(" ==== invalid_flag ====\n");
        return -1;
    }
    const MbrPartition* part = find_private(mbr, vd_mbr_count(mbr));
    if (!part) {
        tools_debug_print("there is not private partition in the image \n");
        return 0;
    }
    const uint64_t part_bytes = vd_mbrpart_sectors(part) * VD_SECTOR_BYTES;
    // Lengths and the struct count are checked before flash is switched on.
    uint64_t length = 0;
    uint32_t address = vd_mbrpart_addrlo(part);
    const uint8_t* data = head;
    if (flag == kFormatFlag) {
        length = vd_le32(head + 16);
        data = head + kHeadBytes;
    } else {
        length = static_cast<uint64_t>(vd_le32(head + 8)) * kRecordBytes + kHeadBytes;
        if (part_bytes < kStructAreaBytes) {
            tools_debug_print("ERR: download_private_data, partition is smaller than 8 KiB\n");
            return -1;
        }
        address += static_cast<uint32_t>((part_bytes - kStructAreaBytes) / VD_SECTOR_BYTES);
    }
    tools_debug_print("=====Private_len =====0x%x \n", static_cast<unsigned>(length));
    tools_debug_print("=====Private_addr ====0x%x \n", address);
    if (length == 0) {
        tools_debug_print("ERR: download_private_data, get file size failed\n");
        return -1;
    }
    if (flag == kFormatFlag && length > part_bytes) {
        tools_debug_print(
            "ERR: download_private_data, packet of DATA_FORMAT is too big. packet_len = %dKBytes, configured "
            "part_size = %dKBytes\n",
            static_cast<int>(length >> 10), static_cast<int>(part_bytes >> 10));
        return -1;
    }
    if (flag == kStructFlag && length > kStructAreaBytes) {
        tools_debug_print("ERR: download_private_data, packet of DATA_STRUCT is too big\n ");
        return -1;
    }
    if (cmd_fes_flash_set(info, 0, 1) != 0) {
        tools_debug_print("err: download_packet, cmd_fes_flash_set_on failed\n");
        return -1;
    }
    int result = send_private(info, data, length, address, transfer_buffer + kReserveBytes);
    if (result == 0) {
        tools_debug_print("===== PRIVATE DATA need verify =====\n");
        const uint32_t sum = private_data_checksum(data, length);
        tools_debug_print("the verify value is %x \n", sum);
        if (efex_verify_transfer_status(info, block->ID, address, length, sum) != 0) {
            tools_debug_print("err: download_private_data, check_crc32_form_efex failed\n");
            result = -1;
        }
    }
    // Flash goes off on every path once it went on.
    if (cmd_fes_flash_set(info, 0, 0) != 0) result = -1;
    if (result == 0) tools_debug_print("==== download private data successed ====\n");
    return result;
}

int up_and_check_privatedata(PrivInfo* info, TOOL_THREAD_PARA_t* block) {
    tools_debug_print("enter up_and_check_private\n");
    if (!block) return 1188;
    if (check_input_para(block) != 0) return 1194;
    if (dev_manager_open_fes_dev(info, block) != 0) {
        tools_debug_print("ERR : ID=%d, up_and_check_privatedata() : open fes ,fail\n",
                          static_cast<int>(block->ID));
        tools_debug_print("\nINFO: ID=%d, update failed\n\n", static_cast<int>(block->ID));
        tools_send_numbered_error(block, 259);
        return 1205;
    }
    const int64_t kept = efex_verify_uboot_blk(info, 0);
    if (kept < 0) {
        tools_debug_print("up_and_check_privatedata error : uboot blk verify fail \n");
        return -1;
    }
    const uint32_t dram_address = static_cast<uint32_t>(kept);
    int result = 0;
    if (dram_address) {
        tools_debug_print("uboot blk private data exit  \n");
    } else if (cmd_fes_flash_set(info, 0, 1) != 0) {
        tools_debug_print("ERR : ID=%d, up_and_check_privatedata() : unable to turn on flash\n",
                          static_cast<int>(block->ID));
        result = -1;
    }
    if (result == 0) result = check_uploaded(info, block, dram_address);
    if (cmd_fes_flash_set(info, 0, 0) != 0) {
        tools_debug_print("err: download_packet, cmd_fes_flash_set_off failed\n");
        result = -1;
    }
    return result;
}

}  // namespace vd::tools
