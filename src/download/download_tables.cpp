// The download map, the erase flag, the MBR, boot1 and boot0.
#include <stdlib.h>
#include <string.h>

#include <memory>

#include "burn_steps.h"
#include "debug_print.h"
#include "fes_commands.h"
#include "heap_buffer.h"
#include "image_access.h"
#include "vd/le.h"

namespace vd::tools {
namespace {

// Reads a boot item (at most 4 MiB) and sends it with its tag; the device must then report it intact.
int download_boot_item(PrivInfo* info, const char* main_type, const char* sub_type, uint32_t tag,
                       const char* name, const char* get_fail, const char* send_fail, const char* verify_fail,
                       uint8_t* buffer) {
    uint64_t length = 0;
    if (cmd_fes_supper_down_file(info, main_type, sub_type, buffer, kBootBufferBytes, &length) != 0) {
        tools_debug_print("%s", get_fail);
        return -1;
    }
    (void)name;
    if (cmd_fes_down(info, buffer, 0, static_cast<int64_t>(length), tag) != 0) {
        tools_debug_print("%s", send_fail);
        return -1;
    }
    if (efex_verify_status(info, tag) != 0) {
        tools_debug_print("%s", verify_fail);
        return -1;
    }
    return 0;
}

}  // namespace

int cmd_fes_supper_down_file(PrivInfo* info, const char* main_type, const char* sub_type, void* buffer,
                             uint64_t size, uint64_t* length) {
    if (!main_type || !sub_type) {
        tools_debug_print("PANIC : cmd_fes_supper_down_file() : input == NULL\n");
        return -1;
    }
    void* item = nullptr;
    image_manager_open_item(info->img, info->image, &item, VD_TOOL_IMAGE_OPEN_FILE, main_type, sub_type);
    if (!item) {
        tools_debug_print(
            "PANIC : cmd_fes_supper_down_file() : open item : main type = %s ,subtype = %s fail\n", main_type,
            sub_type);
        return -1;
    }
    int result = -1;
    // The whole 64-bit length: an item of 4 GiB and more never passes for a small one.
    const int64_t item_length = image_manager_enquire_item_len(info->img, info->image, info->image_opened,
                                                               VD_TOOL_IMAGE_OPEN_FILE, item);
    if (item_length <= 0) {
        tools_debug_print("PANIC : cmd_fes_supper_down_file() : enquire item len ,fail\n");
    } else if (static_cast<uint64_t>(item_length) > size) {
        tools_debug_print(
            "PANIC : cmd_fes_supper_down_file() : dest media too small,want = 0x%llx ,dest_len = "
            "0x%llx,fail\n",
            static_cast<unsigned long long>(item_length), static_cast<unsigned long long>(size));
    } else if (!buffer ||
               !image_read_exact(info->img, info->image, item, buffer, static_cast<uint64_t>(item_length))) {
        // A short read is a failure: a table or boot item is never sent truncated.
        tools_debug_print("PANIC : cmd_fes_supper_down_file() : read item ,fail\n");
    } else {
        *length = static_cast<uint64_t>(item_length);
        result = 0;
    }
    image_manager_close_item(info->img, info->image, info->image_opened, VD_TOOL_IMAGE_OPEN_FILE, item);
    return result;
}

void dump_download_map(const void* map) {
    const uint32_t count = vd_dlmap_count(map);
    tools_debug_print("*************DOWNLOAD MAP DUMP************\n");
    tools_debug_print("total download part %d\n", static_cast<int>(count));
    for (uint32_t i = 0; i < count && i < VD_DLMAP_MAX_ENTRIES; ++i) {
        const DownloadMapEntry* e = vd_dlmap_entry_c(map, i);
        char name[32] = {}, download[32] = {}, verify[32] = {};
        vd_table_name(e->name, name);
        vd_table_name(e->download_file, download);
        vd_table_name(e->verify_file, verify);
        const int n = static_cast<int>(i);
        tools_debug_print("\n");
        tools_debug_print("download part[%d] name         :%s\n", n, name);
        tools_debug_print("download part[%d] download file:%s\n", n, download);
        tools_debug_print("download part[%d] verify file  :%s\n", n, verify);
        tools_debug_print("download part[%d] lenlo        :0x%x\n", n, vd_dlentry_lenlo(e));
        tools_debug_print("download part[%d] addrlo       :0x%x\n", n, vd_dlentry_addrlo(e));
        tools_debug_print("download part[%d] encrypt      :%d\n", n, static_cast<int>(vd_dlentry_encrypt(e)));
        tools_debug_print("download part[%d] verify       :%d\n", n, static_cast<int>(vd_dlentry_verify(e)));
    }
    tools_debug_print("\n");
}

void dump_mbr(const void* mbr) {
    const uint32_t count = vd_mbr_count(mbr);
    tools_debug_print("*************MBR DUMP***************\n");
    tools_debug_print("total mbr part %d\n", static_cast<int>(count));
    for (uint32_t i = 0; i < count && i < VD_MBR_MAX_PARTITIONS; ++i) {
        const MbrPartition* p = vd_mbr_partition(mbr, i);
        char name[32] = {}, classname[32] = {};
        vd_table_name(p->name, name);
        vd_table_name(p->classname, classname);
        const int n = static_cast<int>(i);
        tools_debug_print("\n");
        tools_debug_print("part[%d] name      :%s\n", n, name);
        tools_debug_print("part[%d] classname :%s\n", n, classname);
        tools_debug_print("part[%d] addrlo    :0x%x\n", n, vd_mbrpart_addrlo(p));
        tools_debug_print("part[%d] lenlo     :0x%x\n", n, vd_le32(&p->lenlo));
        tools_debug_print("part[%d] user_type :%d\n", n, static_cast<int>(vd_mbrpart_user_type(p)));
        tools_debug_print("part[%d] keydata   :%d\n", n, static_cast<int>(vd_mbrpart_keydata(p)));
        tools_debug_print("part[%d] ro        :%d\n", n, static_cast<int>(vd_mbrpart_ro(p)));
    }
}

int download_dlinfo(PrivInfo* info, TOOL_THREAD_PARA_t*, void* buffer, uint32_t size) {
    if (!buffer || size < VD_TABLE_BYTES) {
        tools_debug_print("ERR : __fetch_dl_map() : the buffer size is smaller than download map size\n");
        return -1;
    }
    uint64_t length = 0;
    if (cmd_fes_supper_down_file(info, VD_DLMAP_ITEM_MAIN, VD_DLMAP_ITEM_SUB, buffer, VD_TABLE_BYTES,
                                 &length) != 0 ||
        length != VD_TABLE_BYTES) {
        tools_debug_print("ERR : __fetch_dl_map() : get download map file fail\n");
        return -1;
    }
    const uint32_t crc = vd_table_body_crc(buffer);
    if (crc != vd_le32(buffer)) {
        tools_debug_print("__fetch_dl_map err: cal_crc = 0x%x, and file crc=0x%x\n", crc, vd_le32(buffer));
        return -1;
    }
    if (!vd_dlmap_count_ok(buffer)) {
        tools_debug_print("ERR : __fetch_dl_map() : part count %u is more than %d\n", vd_dlmap_count(buffer),
                          VD_DLMAP_MAX_ENTRIES);
        return -1;
    }
    dump_download_map(buffer);
    return 0;
}

int download_erase_flag(PrivInfo* info, uint32_t flag) {
    uint8_t block[16] = {};
    vd_put_le32(block, flag);
    if (cmd_fes_down(info, block, 0, sizeof block, FES_TAG_ERASE_FLAG) != 0) {
        tools_debug_print("ERR : download_erase_flag() : run cmd_fes_down cmd ,fail\n");
        return -1;
    }
    if (efex_verify_status(info, FES_TAG_ERASE_FLAG) != 0) {
        tools_debug_print("\n ERR: download_erase_flag, download erase flag failed \n\n");
        return -1;
    }
    return 0;
}

int download_mbr(PrivInfo* info, TOOL_THREAD_PARA_t* block, void* mbr, uint32_t storage_type) {
    if (block->WorkMode == VD_WORK_MODE_BY_MAP && static_cast<uint32_t>(block->dlbitmap) == 0x80000000u) {
        tools_debug_print("dlbitmap = %x ,do not need to download mbr \n",
                          static_cast<uint32_t>(block->dlbitmap));
        return 0;
    }
    uint64_t length = 0;
    const uint64_t limit = storage_type == 3 ? uint64_t{VD_TABLE_BYTES} : uint64_t{kMbrBufferBytes};
    if (cmd_fes_supper_down_file(info, VD_MBR_ITEM_MAIN, VD_MBR_ITEM_SUB, mbr, limit, &length) != 0)
        return -1;
    if (!vd_mbr_count_ok(mbr)) {
        tools_debug_print("ERR : download_mbr() : part count %u is more than %d\n", vd_mbr_count(mbr),
                          VD_MBR_MAX_PARTITIONS);
        return -1;
    }
    dump_mbr(mbr);
    if (cmd_fes_down(info, mbr, 0, static_cast<int64_t>(length), FES_TAG_MBR) != 0) {
        tools_debug_print("ERR : download_mbr() : run cmd_fes_down cmd ,fail\n");
        return -1;
    }
    if (efex_verify_status(info, FES_TAG_MBR) != 0) {
        tools_debug_print("\n ERR: download_mbr, verify mbr failed \n\n");
        return -1;
    }
    return 0;
}

int download_boot1(PrivInfo* info) {
    HeapBuffer buffer(static_cast<uint8_t*>(malloc(kBootBufferBytes)));
    uint32_t secure = 0;
    if (!buffer || cmd_fes_query_secure(info, &secure) != 0) {
        tools_debug_print("ERR : download_boot1() : get secure type fail\n");
        return -1;
    }
    tools_debug_print("secure_type=%d\n", static_cast<int>(secure));
    const char* sub = secure == 0   ? "UBOOT_0000000000"
                      : secure == 1 ? "TOC1_00000000000"
                      : secure == 4 ? "BOOTPKG-00000000"
                                    : nullptr;
    if (!sub) {
        tools_debug_print("ERR : download_boot1() : boot file mode not support\n");
        tools_debug_print("ERR : download_boot1() : get boot1 file fail\n");
        return -1;
    }
    return download_boot_item(info, "12345678", sub, FES_TAG_BOOT1, "boot1",
                              "ERR : download_boot1() : get boot1 file fail\n",
                              "ERR : download_boot1() : cmd_fes_down boot1 ,fail\n",
                              "\n ERR: download_boot1, verify boot1 failed \n", buffer.get());
}

int download_boot0(PrivInfo* info) {
    HeapBuffer buffer(static_cast<uint8_t*>(malloc(kBootBufferBytes)));
    uint32_t secure = 0;
    if (!buffer || cmd_fes_query_secure(info, &secure) != 0) {
        tools_debug_print("ERR : download_boot0() : get secure type fail\n");
        return -1;
    }
    tools_debug_print("secure_type=%d\n", static_cast<int>(secure));
    uint32_t storage = 0;
    if (cmd_fes_query_storage(info, &storage) != 0) {
        tools_debug_print("ERR : download_boot0() : get boot0 file fail\n");
        return -1;
    }
    const char* main = "12345678";
    const char* sub = nullptr;
    if (secure != 0 && secure != 4) {
        sub = "TOC0_00000000000";
    } else if (storage == 0) {
        main = "BOOT    ";
        sub = "BOOT0_0000000000";
    } else if (storage == 1 || storage == 2) {
        sub = "1234567890BOOT_0";
    } else if (storage == 3) {
        sub = "1234567890BNOR_0";
    } else {
        tools_debug_print("ERR : download_boot0() : get boot0 storage type fail\n");
        return -1;
    }
    return download_boot_item(info, main, sub, FES_TAG_BOOT0, "boot0",
                              "ERR : download_boot0() : get boot0 file fail\n",
                              "ERR : download_boot0() : cmd_fes_down boot0 ,fail\n",
                              "\n ERR: download_boot0: verify boot0 failed \n", buffer.get());
}

}  // namespace vd::tools
