#pragma once
// Device wire formats of the FEL boot mode and the FES mode: packed little-endian records, every
// size and offset pinned. Build them with the vd/le.h accessors when bytes come from a device.
#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
extern "C" {
#endif

#pragma pack(push, 1)

// One request header. Sent alone as a FEL request (tag and c are 0), and as the head of the FES
// command block.
typedef struct FesRequest {
    uint16_t command;  // FEL command (0x0001..0x0103) or FES command code (0x206..0x230)
    uint16_t tag;      // always 0
    uint32_t a;        // FEL: device address. FES: address, sector or work mode, by command
    uint32_t b;        // FEL: data length in bytes. FES: piece length or second argument
    uint32_t c;        // FEL: 0. FES: data tag (FES_TAG_*), length high word or value
} FesRequest;

// The 32-byte answer to FEX_CMD_common_verify; the same bytes are the DeviceStatus record.
typedef struct DeviceStatus {
    char magic[8];           // "VDUSBFEX" (no terminating NUL)
    uint32_t iHardwareID;    // chip identifier
    uint32_t reserved12;     // not read by the host
    uint16_t mode;           // VD_DEVICE_MODE_FEL (boot ROM) or VD_DEVICE_MODE_FES (downloaded stages)
    uint8_t reserved18[14];  // not read by the host
} DeviceStatus;

// FES transaction, phase 1: the command block (one transfer to the device).
typedef struct FesCommandBlock {
    FesRequest request;  // command code, tag 0, a, b, c
    char signature[4];   // "VDUC"
} FesCommandBlock;

// FES transaction, phase 3: the status block (one 13-byte transfer from the device). The host fills
// its first 8 bytes with 0x55 before receiving, so a status that never arrives fails the check.
typedef struct FesStatusBlock {
    char signature[4];    // "VDUS"
    uint8_t reserved[8];  // not checked by the host
    uint8_t status;       // 0 = success, anything else = the device refused the command
} FesStatusBlock;

// The 12-byte answer of FEX_CMD_fes_verify, FEX_CMD_fes_verify_status and
// FEX_CMD_fes_verify_uboot_blk.
typedef struct FesCheckCrc {
    uint32_t state;      // VD_FES_CHECK_FINISHED once the device has finished the check, else not yet
    uint32_t reserved;   // not read by the host
    uint32_t media_crc;  // verify: sum of the range's little-endian u32 words; verify status: 0 = intact;
                         // u-boot block: 0 = nothing kept, else the DRAM address of kept private data
} FesCheckCrc;

#pragma pack(pop)

#define VD_DEVICE_STATUS_MAGIC "VDUSBFEX"
#define VD_FES_COMMAND_SIGNATURE "VDUC"
#define VD_FES_STATUS_SIGNATURE "VDUS"

enum {
    VD_FES_REQUEST_SIZE = 16,
    VD_DEVICE_STATUS_SIZE = 32,
    VD_FES_COMMAND_BLOCK_SIZE = 20,
    VD_FES_STATUS_BLOCK_SIZE = 13,
    VD_FES_CHECK_CRC_SIZE = 12,
    VD_FES_STATUS_FILL = 0x55,  // filler of the status buffer's first 8 bytes before receiving
};

// DeviceStatus.mode
enum { VD_DEVICE_MODE_FEL = 1, VD_DEVICE_MODE_FES = 2 };

// FesCheckCrc.state once the device has finished its check.
#define VD_FES_CHECK_FINISHED 0x6A617603u

// FEL commands (FesRequest.command of a FEL request).
enum {
    FEX_CMD_common_verify = 0x0001,  // a 0, b 0; 32 bytes from the device (DeviceStatus)
    FEX_CMD_fel_down = 0x0101,       // a address, b length; length bytes to the device, at most 65,536
    FEX_CMD_fel_run = 0x0102,        // a address; no data; the device jumps to the address
    FEX_CMD_fel_up = 0x0103,         // a address, b length; length bytes from the device, at most 65,536
};

// Largest data phase of one FEL request and of one FES 0x206/0x207 transaction.
#define VD_FEX_MAX_PIECE 65536u

// FES command codes (FesCommandBlock.request.command).
enum {
    FEX_CMD_fes_down = 0x206,              // a address, b piece length, c data tag; piece to device
    FEX_CMD_fes_up = 0x207,                // a address, b piece length, c data tag; piece from device
    FEX_CMD_fes_query_storage = 0x209,     // 4 bytes from device: storage type
    FEX_CMD_fes_flash_set_on = 0x20A,      // a flash id (0); no data
    FEX_CMD_fes_flash_set_off = 0x20B,     // a flash id (0); no data
    FEX_CMD_fes_verify = 0x20C,            // a start sector, b length low, c length high (bytes);
                                           // 12 bytes from device: FesCheckCrc
    FEX_CMD_fes_verify_status = 0x20D,     // c data tag; 12 bytes from device: FesCheckCrc
    FEX_CMD_fes_flash_size_probe = 0x20E,  // 4 bytes from device: flash size in 512-byte sectors
    FEX_CMD_fes_exit = 0x20F,              // next work: a work mode, b next-work value; no data
    FEX_CMD_fes_verify_uboot_blk = 0x214,  // c value; 12 bytes from device: FesCheckCrc
    FEX_CMD_fes_reserved_220 = 0x220,      // no name, no data; accepted, sent by nobody
    cmd_fes_erase_key = 0x221,             // no data; the device erases its keys
    FEX_CMD_fes_query_secure = 0x230,      // 4 bytes from device: secure type
};

// Next-work value (b of FEX_CMD_fes_exit) that returns the device to FEL.
#define VD_NEXT_WORK_FEL 4u

// Data tags (c of 0x206, 0x207 and 0x20D). Bits 0..14 zero: sector addressing (a counts 512-byte
// sectors); non-zero: byte addressing. Bit 16 marks the last piece of a transfer.
enum {
    FES_TAG_FLASH = 0x8000,            // flash read or write, sector addressing
    FES_TAG_DRAM_READ = 0x7F00,        // DRAM read, byte address
    FES_TAG_DRAM = 0x7FFF,             // DRAM write (and upload of private data), byte address
    FES_TAG_MBR = 0x7F01,              // the MBR item, from a = 0
    FES_TAG_BOOT1 = 0x7F02,            // boot1, from a = 0
    FES_TAG_BOOT0 = 0x7F03,            // boot0, from a = 0
    FES_TAG_ERASE_FLAG = 0x7F04,       // the 16-byte erase flag block, from a = 0
    FES_TAG_FINISH = 0x10000,          // set in the last piece of a transfer
    FES_TAG_ADDRESSING_MASK = 0x7FFF,  // non-zero low bits: byte addressing
};

#define VD_FLASH_SECTOR_SIZE 512u

#ifdef __cplusplus
}  // extern "C"
#endif

#ifdef __cplusplus
#define VD_WIRE_ASSERT static_assert
#else
#define VD_WIRE_ASSERT _Static_assert
#endif
VD_WIRE_ASSERT(sizeof(FesRequest) == 16, "FesRequest size");
VD_WIRE_ASSERT(offsetof(FesRequest, command) == 0, "FesRequest.command");
VD_WIRE_ASSERT(offsetof(FesRequest, tag) == 2, "FesRequest.tag");
VD_WIRE_ASSERT(offsetof(FesRequest, a) == 4, "FesRequest.a");
VD_WIRE_ASSERT(offsetof(FesRequest, b) == 8, "FesRequest.b");
VD_WIRE_ASSERT(offsetof(FesRequest, c) == 12, "FesRequest.c");
VD_WIRE_ASSERT(sizeof(DeviceStatus) == 32, "DeviceStatus size");
VD_WIRE_ASSERT(offsetof(DeviceStatus, iHardwareID) == 8, "DeviceStatus.iHardwareID");
VD_WIRE_ASSERT(offsetof(DeviceStatus, reserved12) == 12, "DeviceStatus.reserved12");
VD_WIRE_ASSERT(offsetof(DeviceStatus, mode) == 16, "DeviceStatus.mode");
VD_WIRE_ASSERT(offsetof(DeviceStatus, reserved18) == 18, "DeviceStatus.reserved18");
VD_WIRE_ASSERT(sizeof(FesCommandBlock) == 20, "FesCommandBlock size");
VD_WIRE_ASSERT(offsetof(FesCommandBlock, signature) == 16, "FesCommandBlock.signature");
VD_WIRE_ASSERT(sizeof(FesStatusBlock) == 13, "FesStatusBlock size");
VD_WIRE_ASSERT(offsetof(FesStatusBlock, reserved) == 4, "FesStatusBlock.reserved");
VD_WIRE_ASSERT(offsetof(FesStatusBlock, status) == 12, "FesStatusBlock.status");
VD_WIRE_ASSERT(sizeof(FesCheckCrc) == 12, "FesCheckCrc size");
VD_WIRE_ASSERT(offsetof(FesCheckCrc, media_crc) == 8, "FesCheckCrc.media_crc");
#undef VD_WIRE_ASSERT
