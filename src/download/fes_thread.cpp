// The burn step machine: slot 0 of the table.
#include "fes_thread.h"

#include <stdlib.h>
#include <string.h>

#include <memory>

#include "burn_steps.h"
#include "debug_print.h"
#include "device_manager.h"
#include "fes_commands.h"
#include "heap_buffer.h"
#include "host_notice.h"
#include "image_access.h"
#include "tools_state.h"
#include "vd/le.h"

namespace vd::tools {
namespace {

int id_of(const TOOL_THREAD_PARA_t* block) {
    return static_cast<int>(block->ID);
}

void update_failed(const TOOL_THREAD_PARA_t* block) {
    tools_debug_print("\nINFO: ID=%d, update failed\n\n", id_of(block));
}

// Everything the library reads through the block is checked before anything is written into it.
// 0 when usable; otherwise the value the burn returns.
int refuse_unusable_block(const TOOL_THREAD_PARA_t* block) {
    if (!block) {
        tools_debug_print("ERR: fes_thread, input error\n");
        return 1666;
    }
    const bool erase_key = block->WorkMode == VD_WORK_MODE_ERASE_KEY;
    const bool paths_ok = memchr(block->ImagePath, 0, sizeof block->ImagePath) &&
                          memchr(block->DevicePath, 0, sizeof block->DevicePath);
    if (check_input_para(block) != 0 || !paths_ok || (!erase_key && !block->DlMapBuffer)) {
        tools_debug_print("ERR: fes_thread, para is invalid\n");
        if (erase_key) return 1573;
        return block->WorkMode == VD_WORK_MODE_SHIP_PRODUCT ? 1194 : 1672;
    }
    return 0;
}

int erase_key_sequence(PrivInfo* info, TOOL_THREAD_PARA_t* block) {
    if (dev_manager_open_fes_dev(info, block) != 0) {
        tools_debug_print("ERR : ID=%d, fes_thread() : open fes ,fail\n", id_of(block));
        update_failed(block);
        tools_send_numbered_error(block, 259);
        return 1592;
    }
    int result = 0;
    if (cmd_fes_erase_key_run(info) != 0) {
        tools_debug_print("ERR : cmd_fes_erase_key() : force erase key fail\n");
        update_failed(block);
        tools_send_numbered_error(block, 265);
        result = 265;
    } else {
        tools_debug_print("trans tool type\n");
        if (download_sequence_process(info, block) != 0) {
            tools_debug_print("ERR : ID=%d, fes_thread() : step 160 ,fail\n", id_of(block));
            update_failed(block);
            tools_send_numbered_error(block, 357);
            result = 357;
        }
    }
    if (dev_manager_close_fes_dev(info) != 0) {
        tools_debug_print("ERR : ID=%d, fes_thread() : close fes ,fail\n", id_of(block));
        update_failed(block);
        tools_send_numbered_error(block, 260);
        return 1630;
    }
    if (result == 0) tools_commu_send_finish(block);
    return result;
}

// Step 167: the storage type decides how much of the MBR item goes to the device.
bool mbr_step(PrivInfo* info, TOOL_THREAD_PARA_t* block, uint8_t* mbr) {
    uint32_t storage = 0;
    if (cmd_fes_query_storage(info, &storage) != 0) {
        tools_debug_print("ERR : query_storage() : get storage type fail\n");
        return false;
    }
    if (!mbr) {
        tools_debug_print("ERR : ID=%d, fes_thread() : unable to get memory for mbr buffer\n", id_of(block));
        return false;
    }
    return download_mbr(info, block, mbr, storage) == 0;
}

// Work mode 16: the caller's private data, through a transfer buffer of its own.
bool private_data_step(PrivInfo* info, TOOL_THREAD_PARA_t* block, const uint8_t* mbr) {
    tools_debug_print("NEED down private part when download image\n");
    HeapBuffer buffer(static_cast<uint8_t*>(malloc(kTransferBufferBytes)));
    return buffer && download_private_data(info, mbr, buffer.get(), block) == 0;
}

// Steps 6 to 12: the number of the first failed step's error, or 0.
int burn_steps(PrivInfo* info, TOOL_THREAD_PARA_t* block, uint8_t* mbr) {
    const int id = id_of(block);
    tools_debug_print("ID=%d, fes_thread() : get download map\n", id);
    tools_commu_send_progress(block, 3);
    tools_debug_print("fes_thread, get download map\n");
    if (download_dlinfo(info, block, block->DlMapBuffer, kDlMapBufferBytes) != 0) {
        tools_debug_print("ERR : ID=%d, fes_thread() : get download map fail\n", id);
        tools_send_numbered_error(block, 262);
        return 262;
    }
    tools_debug_print("ID=%d, fes_thread() : --167--\n", id);
    tools_commu_send_status(block, 83);
    tools_commu_send_progress(block, 7);
    if (!mbr_step(info, block, mbr)) {
        tools_debug_print("ERR : ID=%d, fes_thread() : step 167 ,fail\n", id);
        tools_send_numbered_error(block, 354);
        return 354;
    }
    tools_debug_print("ID=%d, fes_thread() : --163--\n", id);
    tools_commu_send_progress(block, 10);
    tools_debug_print("download image\n");
    if (step_download_firmware(info, block, mbr) != 0) {
        tools_debug_print("ERR : ID=%d, fes_thread() : step 163 ,fail\n", id);
        tools_send_numbered_error(block, 356);
        return 356;
    }
    if (block->WorkMode == VD_WORK_MODE_PRIVATE_DATA && !private_data_step(info, block, mbr)) {
        tools_debug_print("ERR: step_download_firmware, download_packet private part failed\n");
        tools_send_numbered_error(block, 370);
        return 370;
    }
    tools_commu_send_progress(block, 88);
    tools_debug_print("ID=%d, fes_thread() : --161--\n", id);
    tools_commu_send_status(block, 84);
    if (download_boot1(info) != 0) {
        tools_debug_print("ERR : ID=%d, fes_thread() : step 161 ,fail\n", id);
        tools_send_numbered_error(block, 353);
        return 353;
    }
    tools_commu_send_progress(block, 93);
    tools_debug_print("ID=%d, fes_thread() : --160--\n", id);
    if (download_boot0(info) != 0) {
        tools_debug_print("ERR : ID=%d, fes_thread() : step 160 ,fail\n", id);
        tools_send_numbered_error(block, 352);
        return 352;
    }
    tools_commu_send_progress(block, 98);
    tools_debug_print("trans tool type\n");
    if (download_sequence_process(info, block) != 0) {
        tools_debug_print("ERR : ID=%d, fes_thread() : step 160 ,fail\n", id);
        tools_send_numbered_error(block, 357);
        return 357;
    }
    return 0;
}

int main_sequence(PrivInfo* info, TOOL_THREAD_PARA_t* block, uint32_t erase_flag) {
    const int id = id_of(block);
    if (image_manager_open_img(info->img, block->ImagePath, VD_TOOL_IMAGE_OPEN_FILE, &info->image_opened,
                               &info->image) != 0) {
        tools_debug_print("ERR : ID=%d, fes_thread() : open img,fail\n", id);
        update_failed(block);
        tools_send_numbered_error(block, 257);
        return 1689;
    }
    if (dev_manager_open_fes_dev(info, block) != 0) {
        tools_debug_print("ERR : ID=%d, fes_thread() : open fes ,fail\n", id);
        update_failed(block);
        image_manager_close_img(info->img, VD_TOOL_IMAGE_OPEN_FILE, &info->image_opened, info->image);
        tools_send_numbered_error(block, 259);
        return 1703;
    }
    if (tools_get_image_size(block->ImagePath) == 0)
        tools_debug_print("WRN: fail to get image length, use default 5minutes\n");
    tools_commu_send_progress(block, 1);
    if (block->WorkMode == VD_WORK_MODE_BY_MAP) {
        tools_debug_print("set erase flag %d\n", static_cast<int>(erase_flag));
        if (download_erase_flag(info, erase_flag) != 0)
            tools_debug_print("ERR : ID=%d, fes_thread() : download erase flag fail\n", id);
    }
    HeapBuffer mbr(static_cast<uint8_t*>(calloc(1, kMbrBufferBytes)));
    const int failed = burn_steps(info, block, mbr.get());
    if (dev_manager_close_fes_dev(info) != 0) {
        tools_debug_print("ERR : ID=%d, fes_thread() : close fes ,fail\n", id);
        update_failed(block);
        image_manager_close_img(info->img, VD_TOOL_IMAGE_OPEN_FILE, &info->image_opened, info->image);
        tools_send_numbered_error(block, 260);
        return 1868;
    }
    if (image_manager_close_img(info->img, VD_TOOL_IMAGE_OPEN_FILE, &info->image_opened, info->image) != 0) {
        tools_debug_print("ERR : ID=%d, fes_thread() : close img,fail\n", id);
        update_failed(block);
        tools_send_numbered_error(block, 258);
        return 1884;
    }
    if (failed == 0) {
        tools_commu_send_progress(block, 100);
        tools_debug_print("\nINFO: ID=%d, update successful\n\n", id);
        tools_commu_send_finish(block);
        return 0;
    }
    update_failed(block);
    tools_send_numbered_error(block, static_cast<uint32_t>(failed));
    return failed;
}

}  // namespace

int download_sequence_process(PrivInfo* info, TOOL_THREAD_PARA_t* block) {
    tools_debug_print("set next work 0x%x\n", block->WorkMode);
    if (cmd_fes_next_work(info, block->WorkMode, block->NextWorkCode) != 0) {
        tools_debug_print("ERR : download_sequence_process() : fail\n");
        return -1;
    }
    return 0;
}

int fes_thread(TOOL_THREAD_PARA_t* block) {
    if (const int refused = refuse_unusable_block(block)) return refused;
    PrivInfo* info = tools_priv_info_init(block);
    tools_debug_print("priv_info = %p\n", static_cast<void*>(info));
    if (!info) {
        tools_debug_print("ERR : ID=%d, fes_thread() : priv_info == NULL\n", id_of(block));
        update_failed(block);
        tools_send_numbered_error(block, 256);
        return 4;
    }
    block->priv_info = info;
    const uint32_t mode = block->WorkMode;
    int result = 0;
    uint32_t erase_flag = 0;
    if (mode == VD_WORK_MODE_ERASE_KEY) {
        result = erase_key_sequence(info, block);
        tools_priv_info_exit(info);
        return result;
    }
    if (mode == VD_WORK_MODE_BY_MAP) {
        erase_flag = vd_le32(block->DlMapBuffer);
        tools_debug_print("erase flash flag  %d\n", static_cast<int>(erase_flag));
    }
    if (mode == VD_WORK_MODE_SHIP_PRODUCT) {
        const int checked = up_and_check_privatedata(info, block);
        if (checked != 0) {
            tools_debug_print("error : up_and_check_privatedata   \n");
            cmd_fes_next_work(info, VD_WORK_MODE_SHIP_PRODUCT, 0);
            if (info->fes_handle) dev_manager_close_fes_dev(info);
            update_failed(block);
            tools_priv_info_exit(info);
            tools_send_numbered_error(block, 264);
            return checked;
        }
        if (dev_manager_close_fes_dev(info) != 0) {
            tools_send_numbered_error(block, 260);
            tools_priv_info_exit(info);
            return 1971;
        }
    }
    result = main_sequence(info, block, erase_flag);
    tools_priv_info_exit(info);
    return result;
}

}  // namespace vd::tools
