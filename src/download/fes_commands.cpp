#include "fes_commands.h"

#include <string.h>

#include "debug_print.h"
#include "platform/clock.h"
#include "vd/le.h"

namespace vd::tools {
namespace {

constexpr uint32_t kVerifyAttempts = 5;
constexpr uint32_t kVerifyPauseMs = 300;

enum class DataPhase { None, ToDevice, FromDevice, Unknown };

DataPhase data_phase_of(uint16_t code) {
    switch (code) {
        case FEX_CMD_fes_down:
            return DataPhase::ToDevice;
        case FEX_CMD_fes_up:
        case FEX_CMD_fes_query_storage:
        case FEX_CMD_fes_verify:
        case FEX_CMD_fes_verify_status:
        case FEX_CMD_fes_flash_size_probe:
        case FEX_CMD_fes_verify_uboot_blk:
        case FEX_CMD_fes_query_secure:
            return DataPhase::FromDevice;
        case FEX_CMD_fes_flash_set_on:
        case FEX_CMD_fes_flash_set_off:
        case FEX_CMD_fes_exit:
        case FEX_CMD_fes_reserved_220:
        case cmd_fes_erase_key:
            return DataPhase::None;
        default:
            return DataPhase::Unknown;
    }
}

const char* name_of(uint16_t code) {
    switch (code) {
        case FEX_CMD_fes_down:
            return "FEX_CMD_fes_down";
        case FEX_CMD_fes_up:
            return "FEX_CMD_fes_up";
        case FEX_CMD_fes_query_storage:
            return "FEX_CMD_fes_query_storage";
        case FEX_CMD_fes_verify:
        case FEX_CMD_fes_verify_status:
        case FEX_CMD_fes_verify_uboot_blk:
            return "FEX_CMD_fes_verify";
        case FEX_CMD_fes_flash_size_probe:
            return "FEX_CMD_fes_flash_size_probe";
        case FEX_CMD_fes_query_secure:
            return "FEX_CMD_fes_query_secure";
        default:
            return "FEX_CMD_unknown";
    }
}

int missing_buffer_step(uint16_t code) {
    switch (code) {
        case FEX_CMD_fes_down:
            return FEX_STEP_NO_BUFFER_DOWN;
        case FEX_CMD_fes_up:
            return FEX_STEP_NO_BUFFER_UP;
        case FEX_CMD_fes_query_storage:
            return FEX_STEP_NO_BUFFER_STORAGE;
        case FEX_CMD_fes_flash_size_probe:
            return FEX_STEP_NO_BUFFER_FLASH_SIZE;
        case FEX_CMD_fes_query_secure:
            return FEX_STEP_NO_BUFFER_SECURE;
        default:
            return FEX_STEP_NO_BUFFER_VERIFY;
    }
}

FesRequest make_request(uint16_t code, uint32_t a, uint32_t b, uint32_t c) {
    FesRequest request;
    memset(&request, 0, sizeof request);
    request.command = code;
    request.a = a;
    request.b = b;
    request.c = c;
    return request;
}

// One piece loop for both directions.
int transfer_pieces(PrivInfo* info, uint16_t code, uint8_t* buffer, uint32_t address, int64_t length,
                    uint32_t tag, const char* name) {
    if (length == 0) {
        tools_debug_print("PANIC : %s() : data len == 0\n", name);
        return 0;
    }
    if (length < 0) return 0;
    const bool byte_addressing = (tag & FES_TAG_ADDRESSING_MASK) != 0;
    int64_t rest = length;
    while (rest > 0) {
        const uint32_t piece = rest > VD_FEX_MAX_PIECE ? VD_FEX_MAX_PIECE : static_cast<uint32_t>(rest);
        const uint32_t c = rest > VD_FEX_MAX_PIECE ? tag : tag + FES_TAG_FINISH;
        const FesRequest request = make_request(code, address, piece, c);
        if (Fex_command(info, &request, buffer, piece) != 0) {
            tools_debug_print("PANIC : %s() : run fail \n", name);
            return -1;
        }
        address += byte_addressing ? piece : piece / VD_FLASH_SECTOR_SIZE;
        buffer += piece;
        rest -= piece;
    }
    return 0;
}

int single_answer(PrivInfo* info, uint16_t code, uint32_t* answer, const char* fail_line) {
    const FesRequest request = make_request(code, 0, 0, 0);
    uint8_t bytes[4];
    if (!answer || Fex_command(info, &request, bytes, sizeof bytes) != 0) {
        if (fail_line) tools_debug_print("%s", fail_line);
        return -1;
    }
    *answer = vd_le32(bytes);
    return 0;
}

int check_crc_command(PrivInfo* info, uint16_t code, uint32_t a, uint32_t b, uint32_t c,
                      FesCheckCrc* answer) {
    const FesRequest request = make_request(code, a, b, c);
    uint8_t bytes[VD_FES_CHECK_CRC_SIZE] = {};
    if (!answer) return -1;
    if (Fex_command(info, &request, bytes, sizeof bytes) != 0) return -1;
    answer->state = vd_le32(bytes);
    answer->reserved = vd_le32(bytes + 4);
    answer->media_crc = vd_le32(bytes + 8);
    return 0;
}

// Asks until the state word says finished: 1 with the answer, -1 on a failed transaction or after
// the last attempt.
template <typename Ask>
int wait_for_check(Ask ask, FesCheckCrc* answer) {
    for (uint32_t attempt = 0; attempt < kVerifyAttempts; ++attempt) {
        memset(answer, 0, sizeof *answer);
        if (ask(answer) != 0) {
            tools_debug_print("ERR : efex_verify_transfer_status() : cmd_fes_verify, fail\n");
            return -1;
        }
        if (answer->state == VD_FES_CHECK_FINISHED) return 1;
        vd_sleep_ms(kVerifyPauseMs);
    }
    tools_debug_print("ERR : efex_verify_transfer_status timeout\n");
    return -1;
}

}  // namespace

int Fex_command(PrivInfo* info, const FesRequest* request, void* buffer, uint32_t length) {
    if (!request || !info || !info->efex) return FEX_STEP_NO_REQUEST;
    const DataPhase phase = data_phase_of(request->command);
    // Checked before the command block goes out, so a refused call sends nothing.
    if (phase == DataPhase::Unknown) return FEX_STEP_UNKNOWN_COMMAND;
    if (phase != DataPhase::None && !buffer) {
        tools_debug_print("ERR: %s, buffer is null\n", name_of(request->command));
        return missing_buffer_step(request->command);
    }
    uint8_t block[VD_FES_COMMAND_BLOCK_SIZE];
    vd_put_le16(block, request->command);
    vd_put_le16(block + 2, request->tag);
    vd_put_le32(block + 4, request->a);
    vd_put_le32(block + 8, request->b);
    vd_put_le32(block + 12, request->c);
    memcpy(block + 16, VD_FES_COMMAND_SIGNATURE, 4);
    uint32_t count = 0;
    int result = info->efex->Fex_Send(&info->fes_handle, block, sizeof block, &count);
    if (result != 0) {
        tools_debug_print("命令阶段 Fex_Send 出错%d\n", result);
        return result;
    }
    if (phase == DataPhase::ToDevice)
        result = info->efex->Fex_Send(&info->fes_handle, buffer, length, &count);
    else if (phase == DataPhase::FromDevice)
        result = info->efex->Fex_Recv(&info->fes_handle, buffer, length, &count);
    if (result != 0) {
        const char* name = name_of(request->command);
        tools_debug_print("命令 %s数据阶段: %s 出错%d\n", name, name, result);
        return result;
    }
    uint8_t status[VD_FES_STATUS_BLOCK_SIZE] = {};
    memset(status, VD_FES_STATUS_FILL, 8);
    result = info->efex->Fex_Recv(&info->fes_handle, status, sizeof status, &count);
    if (result != 0) {
        tools_debug_print("状态阶段 Fex_Recv 出错%d\n", result);
        return result;
    }
    if (status[12] != 0 || memcmp(status, VD_FES_STATUS_SIGNATURE, 4) != 0) {
        tools_debug_print("Get CSW Error\n");
        return FEX_STEP_BAD_STATUS;
    }
    return 0;
}

int cmd_fes_down(PrivInfo* info, const void* buffer, uint32_t address, int64_t length, uint32_t tag) {
    // The data phase only reads the buffer.
    return transfer_pieces(info, FEX_CMD_fes_down, static_cast<uint8_t*>(const_cast<void*>(buffer)), address,
                           length, tag, "cmd_fes_down");
}

int cmd_fes_up(PrivInfo* info, void* buffer, uint32_t address, int64_t length, uint32_t tag) {
    return transfer_pieces(info, FEX_CMD_fes_up, static_cast<uint8_t*>(buffer), address, length, tag,
                           "cmd_fes_up");
}

int cmd_fes_verify(PrivInfo* info, uint32_t start, uint32_t length_low, uint32_t length_high,
                   FesCheckCrc* answer) {
    return check_crc_command(info, FEX_CMD_fes_verify, start, length_low, length_high, answer);
}

int cmd_fes_verify_status(PrivInfo* info, uint32_t tag, FesCheckCrc* answer) {
    return check_crc_command(info, FEX_CMD_fes_verify_status, 0, 0, tag, answer);
}

int cmd_fes_verify_uboot_blk(PrivInfo* info, uint32_t value, FesCheckCrc* answer) {
    return check_crc_command(info, FEX_CMD_fes_verify_uboot_blk, 0, 0, value, answer);
}

int cmd_fes_query_storage(PrivInfo* info, uint32_t* answer) {
    return single_answer(info, FEX_CMD_fes_query_storage, answer,
                         "PANIC : cmd_fes_query_storage() : run fail \n");
}

int cmd_fes_query_secure(PrivInfo* info, uint32_t* answer) {
    return single_answer(info, FEX_CMD_fes_query_secure, answer,
                         "PANIC : cmd_fes_query_secure() : run fail \n");
}

int cmd_fes_flash_size_probe(PrivInfo* info, uint32_t* answer) {
    return single_answer(info, FEX_CMD_fes_flash_size_probe, answer, nullptr);
}

int cmd_fes_flash_set(PrivInfo* info, uint32_t id, int on) {
    const FesRequest request =
        make_request(on ? FEX_CMD_fes_flash_set_on : FEX_CMD_fes_flash_set_off, id, 0, 0);
    if (Fex_command(info, &request, nullptr, 0) != 0) {
        tools_debug_print(on ? "PANIC : FEX_CMD_fes_flash_set_on() : run fail \n"
                             : "PANIC : FEX_CMD_fes_flash_set_off() : run fail \n");
        return -1;
    }
    return 0;
}

int cmd_fes_next_work(PrivInfo* info, uint32_t mode, uint32_t code) {
    const FesRequest request = make_request(FEX_CMD_fes_exit, mode, code, 0);
    if (Fex_command(info, &request, nullptr, 0) != 0) {
        tools_debug_print("PANIC : FEX_CMD_fes_exit() : run fail \n");
        return -1;
    }
    return 0;
}

int cmd_fes_erase_key_run(PrivInfo* info) {
    const FesRequest request = make_request(cmd_fes_erase_key, 0, 0, 0);
    if (Fex_command(info, &request, nullptr, 0) != 0) {
        tools_debug_print("PANIC : cmd_fes_erase_key() : run fail \n");
        return -1;
    }
    return 0;
}

int efex_verify_transfer_status(PrivInfo* info, uint32_t id, uint32_t start, uint64_t length,
                                uint32_t expected) {
    FesCheckCrc answer;
    const auto ask = [&](FesCheckCrc* a) {
        return cmd_fes_verify(info, start, static_cast<uint32_t>(length), static_cast<uint32_t>(length >> 32),
                              a);
    };
    if (wait_for_check(ask, &answer) < 0) return -1;
    tools_debug_print("INFO: ID = %d, pc_crc = 0x%x, nand_crc = 0x%x\n", static_cast<int>(id), expected,
                      answer.media_crc);
    if (answer.media_crc != expected) {
        tools_debug_print("ERR : efex_verify_transfer_status, verify_data != media_verify\n");
        return -1;
    }
    return 0;
}

int efex_verify_status(PrivInfo* info, uint32_t tag) {
    FesCheckCrc answer;
    if (wait_for_check([&](FesCheckCrc* a) { return cmd_fes_verify_status(info, tag, a); }, &answer) < 0)
        return -1;
    tools_debug_print("fes_check_crc.media_crc=%d\n", static_cast<int>(answer.media_crc));
    return answer.media_crc == 0 ? 0 : -1;
}

int64_t efex_verify_uboot_blk(PrivInfo* info, uint32_t value) {
    tools_debug_print("efex_verify_uboot_blk   \n");
    FesCheckCrc answer;
    if (wait_for_check([&](FesCheckCrc* a) { return cmd_fes_verify_uboot_blk(info, value, a); }, &answer) < 0)
        return -1;
    tools_debug_print("fes_check_crc.media_crc=%d\n", static_cast<int>(answer.media_crc));
    return answer.media_crc;
}

}  // namespace vd::tools
