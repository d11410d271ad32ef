#include "fel_phase.h"

#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>

#include "debug_print.h"
#include "device_manager.h"
#include "heap_buffer.h"
#include "image_access.h"
#include "language_texts.h"
#include "platform/clock.h"
#include "platform/codepage.h"
#include "vd/le.h"

namespace vd::tools {
namespace {

constexpr const char* kStars = "**************************************\n";
constexpr uint32_t kDramPolls = 5;
constexpr uint32_t kDramPollPauseMs = 500;

const char* const kQuestions[2][2] = {
    {"Tips: Does mandatory format? \n\nForced format will lead to files are missing, please back up "
     "important "
     "files!\n\nSelect Yes, enter the format upgrade mode.\nSelect No, enter the normal upgrade mode. "
     "(Recommended)\n",
     "Tips: are you sure to force format?\n\nSelect Yes, enter the format upgrade mode.\nSelect No, enter "
     "the "
     "normal upgrade mode.\n\nformat upgrade may takes some times, please wait...\n"},
    {"提示信息: 是否强制格式化? \n\n强制格式化会导致文件丢失, "
     "请事先备份重要文件!\n\n选择Yes，升级前会擦除全部存储器"
     "。\n选择No，升级前不会擦除存储器。 (推荐使用)\n",
     "提示信息: 确定要强制格式化吗? \n\n选择Yes，进入格式化升级模式。\n选择No，进入普通升级模式。 "
     "\n\n格式化需要花费"
     "一段时间，请耐心等待...\n"},
};

// A text field of a block is usable only when it ends inside the field.
bool terminated(const char* field, size_t size) {
    return memchr(field, 0, size) != nullptr;
}

// Closes an item opened in the FEL phase (the image is open there).
int close_item(const ImageInterface* img, void* image, void* item) {
    return image_manager_close_item(img, image, 1, VD_TOOL_IMAGE_OPEN_FILE, item);
}

// fes1 into the device: yields its run and log-area addresses.
int fel_download_file(const FexTransportInterface* efex, const ImageInterface* img, FexHandle* handle,
                      void* image, uint32_t* run_address, uint32_t* log_address) {
    if (!efex || !img || !handle || !image) {
        tools_debug_print("PANIC : fel_download_file() : input == NULL\n");
        return -1;
    }
    void* item = nullptr;
    image_manager_open_item(img, image, &item, VD_TOOL_IMAGE_OPEN_FILE, "FES     ", "FES_1-0000000000");
    if (!item) {
        tools_debug_print("PANIC : fel_download_file() : can not open fes1 item \n");
        return -1;
    }
    const int64_t length = image_manager_enquire_item_len(img, image, 1, VD_TOOL_IMAGE_OPEN_FILE, item);
    if (length <= 0) {
        tools_debug_print("PANIC : fel_download_file() : enquire_item_len fail \n");
        close_item(img, image, item);
        return -1;
    }
    if (length >= FES1_MAX_BYTES) {
        tools_debug_print("PANIC : fel_download_file() : fes1 too big, max(%d), item(%d)\n", FES1_MAX_BYTES,
                          static_cast<int>(length));
        close_item(img, image, item);
        return -1;
    }
    if (length < FES1_HEADER_BYTES) {
        tools_debug_print("PANIC : fel_download_file() : fes1 too small, min(%d), item(%d)\n",
                          FES1_HEADER_BYTES, static_cast<int>(length));
        close_item(img, image, item);
        return -1;
    }
    tools_debug_print("down file length = %x.\n", static_cast<unsigned>(length));
    HeapBuffer buffer(static_cast<uint8_t*>(calloc(1, static_cast<size_t>(length) + 1)));
    if (!buffer || !image_read_exact(img, image, item, buffer.get(), static_cast<uint64_t>(length))) {
        tools_debug_print("PANIC : fel_download_file() : read fes1 item ,fail \n");
        close_item(img, image, item);
        return -1;
    }
    char magic[FES1_LOG_ADDRESS_OFFSET - FES1_MAGIC_OFFSET + 1] = {};
    memcpy(magic, buffer.get() + FES1_MAGIC_OFFSET, sizeof magic - 1);
    tools_debug_print("magic %s, it is fes1\n", magic);
    *run_address = vd_le32(buffer.get() + FES1_RUN_ADDRESS_OFFSET);
    *log_address = vd_le32(buffer.get() + FES1_LOG_ADDRESS_OFFSET);
    tools_debug_print("down and run fes1 at addr 0x%x\n", *run_address);
    const uint8_t zeros[16] = {};
    if (cmd_fel_write(efex, handle, zeros, *log_address, sizeof zeros) != sizeof zeros) {
        tools_debug_print("ERR : clear dram log area failed\n");
        tools_debug_print("ERR: clear dram log area failed\n");
        close_item(img, image, item);
        return -1;
    }
    tools_debug_print("Clear dram log OK.\n");
    if (cmd_fel_write(efex, handle, buffer.get(), *run_address, static_cast<uint64_t>(length)) != length) {
        tools_debug_print("PANIC : fel_download_file() : down fes1  ,fail \n");
        close_item(img, image, item);
        return -1;
    }
    if (close_item(img, image, item) != 0) {
        tools_debug_print("PANIC : fel_download_file() : can not close fes1 item \n");
        return -1;
    }
    return 0;
}

// u-boot into the device in pieces of 64 KiB; yields its run address.
int down_and_run_fes2(const FexTransportInterface* efex, const ImageInterface* img, FexHandle* handle,
                      void* image, uint32_t* run_address) {
    if (!efex || !img) {
        tools_debug_print("ERR: down_and_run_fes_2, input == NULL\n");
        return -1;
    }
    void* item = nullptr;
    image_manager_open_item(img, image, &item, VD_TOOL_IMAGE_OPEN_FILE, "12345678", "UBOOT_0000000000");
    if (!item) {
        tools_debug_print("PANIC : down_and_run_fes2() : can not open fes2 item \n");
        return -1;
    }
    const int64_t length = image_manager_enquire_item_len(img, image, 1, VD_TOOL_IMAGE_OPEN_FILE, item);
    if (length <= 0) {
        tools_debug_print("PANIC : down_and_run_fes2() : get fes2 lenght failed \n");
        close_item(img, image, item);
        return -1;
    }
    if (length < UBOOT_MIN_BYTES || length > UINT32_MAX) {
        tools_debug_print("PANIC : down_and_run_fes2() : fes2 size 0x%llx not usable\n",
                          static_cast<unsigned long long>(length));
        close_item(img, image, item);
        return -1;
    }
    tools_debug_print("fes2 size 0x%x\n", static_cast<unsigned>(length));
    HeapBuffer piece(static_cast<uint8_t*>(calloc(1, VD_FEX_MAX_PIECE)));
    int result = piece ? 0 : -1;
    for (uint64_t done = 0; result == 0 && done < static_cast<uint64_t>(length);) {
        const uint64_t rest = static_cast<uint64_t>(length) - done;
        const uint32_t size = rest > VD_FEX_MAX_PIECE ? VD_FEX_MAX_PIECE : static_cast<uint32_t>(rest);
        const int64_t got =
            image_manager_read_item(img, image, 1, VD_TOOL_IMAGE_OPEN_FILE, item, piece.get(), size);
        if (got != size) {
            tools_debug_print(size == VD_FEX_MAX_PIECE ? "step1: read len 0x%x, asked len 0x%x\n"
                                                       : "step2: read len 0x%x, asked len 0x%x\n",
                              static_cast<unsigned>(got), size);
            tools_debug_print("PANIC : down_and_run_fes() : read fes2 item ,fail \n");
            result = -1;
            break;
        }
        if (done == 0) {
            *run_address = vd_le32(piece.get() + UBOOT_RUN_ADDRESS_OFFSET);
            uint8_t* flag = piece.get() + UBOOT_FLAG_OFFSET;
            vd_put_le32(flag, vd_le32(flag) | UBOOT_FLAG_BIT);
            tools_debug_print("uboot down and run addr 0x%x\n", *run_address);
        }
        if (cmd_fel_write(efex, handle, piece.get(), *run_address + static_cast<uint32_t>(done), size) !=
            size) {
            tools_debug_print("PANIC : down_and_run_fes_2() : down fes2-2 failed\n");
            result = -1;
        }
        done += size;
    }
    close_item(img, image, item);
    return result;
}

}  // namespace

uint32_t fel_choose_mode_ask(ToolQuestionFn question) {
    tools_debug_print("OS SourceCodePage = %d\n", static_cast<int>(vd_codepage_get()));
    std::string first = kQuestions[vd_codepage_get() == 936 ? 1 : 0][0];
    std::string second = kQuestions[vd_codepage_get() == 936 ? 1 : 0][1];
    if (vd_codepage_get() == 936) {
        first = vd_recode(VD_CP_UTF8, VD_CP_ACP, first);
        second = vd_recode(VD_CP_UTF8, VD_CP_ACP, second);
    }
    if (exist_multiple_lang_tips()) {
        const std::string text43 = tools_fetch_language_text(43, 10);
        const std::string text44 = tools_fetch_language_text(44, 10);
        if (!text43.empty() && !text44.empty()) {
            first = text43;
            second = text44;
        }
    }
    if (question(0, 0, first.c_str()) == 0) {
        tools_debug_print("user choose not to erase\n");
        return 0;
    }
    const int sure = question(0, 0, second.c_str());
    tools_debug_print("user choose to erase=%d\n", sure);
    return sure ? 1 : 0;
}

int dram_init_entry(const FexTransportInterface* efex, const ImageInterface* img, FexHandle* handle,
                    void* image) {
    if (!efex || !img || !handle || !image) {
        tools_debug_print("PANIC : dram_init_entry() : input == NULL\n");
        return -1;
    }
    uint32_t run_address = 0;
    uint32_t log_address = 0;
    if (fel_download_file(efex, img, handle, image, &run_address, &log_address) != 0) {
        tools_debug_print("ERR: down fes1 failed\n");
        return -1;
    }
    tools_debug_print("DOWN FES1_dram OK\n");
    if (cmd_fel_run(efex, handle, run_address) != 0) {
        tools_debug_print("ERR: run fes1 failed\n");
        return -1;
    }
    for (uint32_t poll = 0; poll < kDramPolls; ++poll) {
        vd_sleep_ms(kDramPollPauseMs);
        uint8_t log[DRAM_LOG_BYTES] = {};
        if (cmd_fel_read(efex, handle, log, log_address, sizeof log) != sizeof log) {
            tools_debug_print("ERR : get dram log area failed\n");
            continue;
        }
        if (vd_le32(log) != DRAM_LOG_DONE) continue;
        if (vd_le32(log + 4) == 1)
            for (int i = 0; i < 32; ++i)
                tools_debug_print("dram paras[%d]: 0x%x\n", i, vd_le32(log + 8 + 4 * i));
        tools_debug_print("RUN fes1 OK.\n");
        return 0;
    }
    tools_debug_print("ERR: configure dram para timeout\n");
    tools_debug_print("ERR: run fes1 failed\n");
    return -1;
}

int down_and_run_fes(const FexTransportInterface* efex, const ImageInterface* img, FexHandle* handle,
                     void* image) {
    if (!efex || !img || !handle || !image) {
        tools_debug_print("ERR: down_and_run_fes, input == NULL\n");
        return -1;
    }
    tools_debug_print("INFO: try to down and run fes2\n");
    uint32_t run_address = 0;
    if (down_and_run_fes2(efex, img, handle, image, &run_address) != 0) {
        tools_debug_print("ERR : fel down fes2 failed\n");
        return -1;
    }
    tools_debug_print("INFO: down fes2 ok\n");
    if (cmd_fel_run(efex, handle, run_address) != 0) {
        tools_debug_print("ERR: run fes2 failed\n");
        return -1;
    }
    tools_debug_print("INFO: run fes2 ok\n");
    return 0;
}

int ToolEntry_fel(TOOL_FEL_PARA_t* block, ToolQuestionFn question) {
    tools_debug_print("%s", kStars);
    tools_debug_print("********ToolEntry_fel************\n");
    tools_debug_print("%s", kStars);
    if (!block) {
        tools_debug_print("PANIC : ToolEntry_fel() : input == NULL\n");
        return 255;
    }
    // Everything the phase writes or reads through the block is checked before anything happens.
    if (!block->fes || !block->efex_if || !block->img_if || !block->EraseAnswer ||
        !terminated(block->DevicePath, sizeof block->DevicePath) ||
        !terminated(block->ImagePath, sizeof block->ImagePath)) {
        tools_debug_print("PANIC : ToolEntry_fel() : fes= %p ,efex_if = %p ,img_if = %p\n", block->fes,
                          static_cast<const void*>(block->efex_if), static_cast<const void*>(block->img_if));
        return 255;
    }
    uint32_t answer = 0;
    if (block->ChooseModeEnable == VD_TOOL_CHOOSE_MODE_ENABLE && question) {
        tools_debug_print("PANIC : enter fel choose mode \n");
        tools_debug_print("fel other=%p\n", reinterpret_cast<void*>(question));
        answer = fel_choose_mode_ask(question);
        if (answer == 0) tools_debug_print("OO, User cancel to update!\n");
    } else {
        tools_debug_print("PANIC :do not enter fel choose mode \n");
    }
    *block->EraseAnswer = answer;

    const FexTransportInterface* efex = block->efex_if;
    const ImageInterface* img = block->img_if;
    FexHandle handle = nullptr;
    if (dev_manager_open_raw_dev(efex, block->DevicePath, &handle) != 0) {
        tools_debug_print("PANIC : ToolEntry_fel() : open fel dev ,fail\n");
        return -1;
    }
    int result = -1;
    uint8_t opened = 0;
    void* image = nullptr;
    if (image_manager_open_img(img, block->ImagePath, VD_TOOL_IMAGE_OPEN_FILE, &opened, &image) != 0) {
        tools_debug_print("PANIC : ToolEntry_fel() : L%d,Fel phase open img fail\n", 336);
    } else {
        if (dram_init_entry(efex, img, &handle, image) != 0)
            tools_debug_print("PANIC : ToolEntry_fel() : dram init fail\n");
        else if (down_and_run_fes(efex, img, &handle, image) != 0)
            tools_debug_print("ERR : ToolEntry_fel() : down and run fes2 failed\n");
        else
            result = 0;
        image_manager_close_img(img, VD_TOOL_IMAGE_OPEN_FILE, &opened, image);
    }
    dev_manager_close_raw_dev(efex, &handle);
    return result;
}

}  // namespace vd::tools
