#include "session_fes.h"

#include <cstring>

#include <vd/le.h>

#include "library_state.h"
#include "tool_library_loader.h"

#define FES_LOG(level, method, ...) VD_LOG(g_log, level, "SessionFes", method, __VA_ARGS__)
#define DRAM_LOG(level, method, ...) VD_LOG(g_log, level, "SessionDram", method, __VA_ARGS__)

namespace vd::command {

namespace {

constexpr uint32_t kNextWorkMode = 8;

enum class DataPhase { kNone, kToDevice, kFromDevice, kUnknown };

struct FesCommandInfo {
    uint16_t code;
    const char* name;
    DataPhase phase;
    int noBufferStep;
};

// Every FES command code this session's transaction layer sends, with its data phase.
constexpr FesCommandInfo kFesCommands[] = {
    {FEX_CMD_fes_down, "FEX_CMD_fes_down", DataPhase::kToDevice, kFesStepNoBufferDown},
    {FEX_CMD_fes_up, "FEX_CMD_fes_up", DataPhase::kFromDevice, kFesStepNoBufferUp},
    {FEX_CMD_fes_query_storage, "FEX_CMD_fes_query_storage", DataPhase::kFromDevice, kFesStepNoBufferStorage},
    {FEX_CMD_fes_flash_set_on, "FEX_CMD_fes_flash_set_on", DataPhase::kNone, 0},
    {FEX_CMD_fes_flash_set_off, "FEX_CMD_fes_flash_set_off", DataPhase::kNone, 0},
    {FEX_CMD_fes_verify, "FEX_CMD_fes_verify", DataPhase::kFromDevice, kFesStepNoBufferVerify},
    {FEX_CMD_fes_verify_status, "FEX_CMD_fes_verify", DataPhase::kFromDevice, kFesStepNoBufferVerify},
    {FEX_CMD_fes_flash_size_probe, "FEX_CMD_fes_flash_size_probe", DataPhase::kFromDevice,
     kFesStepNoBufferProbe},
    {FEX_CMD_fes_exit, "FEX_CMD_fes_exit", DataPhase::kNone, 0},
    {FEX_CMD_fes_verify_uboot_blk, "FEX_CMD_fes_verify", DataPhase::kFromDevice, kFesStepNoBufferVerify},
};

const FesCommandInfo* findCommand(uint16_t code) {
    for (const FesCommandInfo& info : kFesCommands)
        if (info.code == code) return &info;
    return nullptr;
}

}  // namespace

int CSessionFes::Connect(const char* devicePath, int flag) {
    if (CSessionFex::Connect(devicePath, flag) != 0) {
        FES_LOG(VD_LOG_ERROR, "CSessionFes::Connect", "failed to connect device [%s]",
                devicePath ? devicePath : "(null)");
        return -1;
    }
    return 0;
}

int CSessionFes::FesTran(const FesRequest& request, void* buffer, uint32_t length) {
    const FesCommandInfo* info = findCommand(vd_le16(&request.command));
    if (info == nullptr) {
        FES_LOG(VD_LOG_ERROR, "CSessionFes::FesTran", "ERR: unknown fes command 0x%x\n",
                vd_le16(&request.command));
        return kFesStepUnknownCommand;
    }
    if (info->phase != DataPhase::kNone && buffer == nullptr) {
        FES_LOG(VD_LOG_ERROR, "CSessionFes::FesTran", "ERR: %s, buffer is null\n", info->name);
        return info->noBufferStep;
    }

    uint8_t block[VD_FES_COMMAND_BLOCK_SIZE];
    std::memcpy(block, &request, sizeof request);
    std::memcpy(block + offsetof(FesCommandBlock, signature), VD_FES_COMMAND_SIGNATURE, 4);
    int result = Send(block, sizeof block, 0);
    if (result != 0) {
        FES_LOG(VD_LOG_ERROR, "CSessionFes::FesTran", "命令阶段 Fex_Send 出错%d", result);
        return result;
    }

    if (info->phase != DataPhase::kNone) {
        result = info->phase == DataPhase::kToDevice ? Send(buffer, length, 0) : Recv(buffer, length, 0);
        if (result != 0) {
            FES_LOG(VD_LOG_ERROR, "CSessionFes::FesTran", "命令 %s数据阶段: %s 出错%d", info->name,
                    info->name, result);
            return result;
        }
    }

    uint8_t status[VD_FES_STATUS_BLOCK_SIZE] = {};
    std::memset(status, VD_FES_STATUS_FILL, 8);
    result = Recv(status, sizeof status, 0);
    if (result != 0) {
        FES_LOG(VD_LOG_ERROR, "CSessionFes::FesTran", "状态阶段 Fex_Recv 出错%d", result);
        return result;
    }
    if (status[offsetof(FesStatusBlock, status)] != 0 ||
        std::memcmp(status, VD_FES_STATUS_SIGNATURE, 4) != 0) {
        FES_LOG(VD_LOG_ERROR, "CSessionFes::FesTran", "Get CSW Error\n");
        return kFesStepBadStatus;
    }
    return 0;
}

int CSessionFes::transferPieces(uint16_t command, uint32_t address, uint32_t length, uint8_t* buffer,
                                uint32_t tag) {
    bool byteAddressing = (tag & FES_TAG_ADDRESSING_MASK) != 0;
    uint32_t a = address;
    for (uint32_t done = 0; done < length;) {
        uint32_t piece = length - done <= VD_FEX_MAX_PIECE ? length - done : VD_FEX_MAX_PIECE;
        uint32_t c = done + piece >= length ? tag | FES_TAG_FINISH : tag;
        if (FesTran(makeRequest(command, a, piece, c), buffer + done, piece) != 0) return -1;
        done += piece;
        a += byteAddressing ? piece : piece / VD_FLASH_SECTOR_SIZE;
    }
    return static_cast<int>(length);
}

int CSessionFes::Read(uint32_t sector, uint32_t length, void* buffer) {
    if (length == 0) return 0;
    int result = -1;
    if (rangeFits(sector, length, VD_FLASH_SECTOR_SIZE) && buffer != nullptr) {
        if (!m_flashOn) {
            FesTran(makeRequest(FEX_CMD_fes_flash_set_on, 0, 0, 0), nullptr, 0);  // answer not reported
            m_flashOn = true;
        }
        FES_LOG(VD_LOG_INFO, "CSessionFes::Read", "fes reading... addr=0x%08x, read size=%d", sector,
                static_cast<int>(length));
        result = transferPieces(FEX_CMD_fes_up, sector, length, static_cast<uint8_t*>(buffer), FES_TAG_FLASH);
    }
    if (result < 0)
        FES_LOG(VD_LOG_ERROR, "CSessionFes::Read", "fes upload data failed, addr=0x%08x, read size=%d",
                sector, static_cast<int>(length));
    return result;
}

int CSessionFes::Write(uint32_t sector, uint32_t length, const void* buffer) {
    if (length == 0) return 0;
    int result = -1;
    if (rangeFits(sector, length, VD_FLASH_SECTOR_SIZE) && buffer != nullptr) {
        if (!m_flashOn) {
            FesTran(makeRequest(FEX_CMD_fes_flash_set_on, 0, 0, 0), nullptr, 0);
            m_flashOn = true;
        }
        FES_LOG(VD_LOG_INFO, "CSessionFes::Write", "fes write ing... addr=0x%08x, read size=%d", sector,
                static_cast<int>(length));
        // The transport only reads from the buffer of a data phase to the device.
        result = transferPieces(FEX_CMD_fes_down, sector, length,
                                static_cast<uint8_t*>(const_cast<void*>(buffer)), FES_TAG_FLASH);
    }
    if (result < 0)
        FES_LOG(VD_LOG_ERROR, "CSessionFes::Write", "fes down data failed, addr=0x%08x, read size=%d", sector,
                static_cast<int>(length));
    return result;
}

int CSessionFes::Burn(const char* imagePath, uint32_t workMode, uint32_t nextWork, uint32_t downloadBitmap) {
    return RunBurn(*this, imagePath, workMode, nextWork, downloadBitmap);
}

int CSessionFes::NextWork(uint32_t mode) {
    return FesTran(makeRequest(FEX_CMD_fes_exit, kNextWorkMode, mode, 0), nullptr, 0) == 0 ? 0 : -1;
}

int CSessionDram::Read(uint32_t address, uint32_t length, void* buffer) {
    if (length == 0) return 0;
    int result = -1;
    if (rangeFits(address, length, 1) && buffer != nullptr) {
        DRAM_LOG(VD_LOG_INFO, "CSessionDram::Read", "DRAM reading... addr=0x%08x, read size=%d", address,
                 static_cast<int>(length));
        result =
            transferPieces(FEX_CMD_fes_up, address, length, static_cast<uint8_t*>(buffer), FES_TAG_DRAM_READ);
    }
    if (result < 0)
        DRAM_LOG(VD_LOG_ERROR, "CSessionDram::Read", "dram upload data failed, addr=0x%08x, read size=%d",
                 address, static_cast<int>(length));
    return result;
}

int CSessionDram::Write(uint32_t address, uint32_t length, const void* buffer) {
    if (length == 0) return 0;
    int result = -1;
    if (rangeFits(address, length, 1) && buffer != nullptr) {
        DRAM_LOG(VD_LOG_INFO, "CSessionDram::Write", "DRAM write ing... addr=0x%08x, size=%d", address,
                 static_cast<int>(length));
        result = transferPieces(FEX_CMD_fes_down, address, length,
                                static_cast<uint8_t*>(const_cast<void*>(buffer)), FES_TAG_DRAM);
    }
    if (result < 0)
        DRAM_LOG(VD_LOG_ERROR, "CSessionDram::Write", "dram down data failed, addr=0x%08x, read size=%d",
                 address, static_cast<int>(length));
    return result;
}

}  // namespace vd::command
