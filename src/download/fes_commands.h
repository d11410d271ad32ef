#pragma once
// The library's own FES transaction layer: command block ("VDUC"), optional data phase, status
// block ("VDUS"), on the FES handle of the per-run record. No lock is taken: a burn is the only
// user of the device while it runs. Results are 0 / -1 unless stated.
#include <stdint.h>

#include "priv_info.h"
#include "vd/fex_wire.h"

namespace vd::tools {

// Step codes of Fex_command (besides 0 and the transport's own non-zero results).
enum FexCommandStep {
    FEX_STEP_NO_REQUEST = 208,
    FEX_STEP_NO_BUFFER_DOWN = 239,
    FEX_STEP_NO_BUFFER_UP = 255,
    FEX_STEP_NO_BUFFER_VERIFY = 273,
    FEX_STEP_NO_BUFFER_STORAGE = 289,
    FEX_STEP_NO_BUFFER_SECURE = 304,
    FEX_STEP_NO_BUFFER_FLASH_SIZE = 318,
    FEX_STEP_UNKNOWN_COMMAND = 341,
    FEX_STEP_BAD_STATUS = 359
};

// One transaction. The buffer and the command code are checked before anything is sent.
int Fex_command(PrivInfo* info, const FesRequest* request, void* buffer, uint32_t length);

// Transfers in pieces of 64 KiB; the last piece carries tag + FES_TAG_FINISH. Sector addressing
// (a advances by piece / 512) unless the tag's low 15 bits are set (a advances by the piece).
int cmd_fes_down(PrivInfo* info, const void* buffer, uint32_t address, int64_t length, uint32_t tag);
int cmd_fes_up(PrivInfo* info, void* buffer, uint32_t address, int64_t length, uint32_t tag);

int cmd_fes_verify(PrivInfo* info, uint32_t start, uint32_t length_low, uint32_t length_high,
                   FesCheckCrc* answer);
int cmd_fes_verify_status(PrivInfo* info, uint32_t tag, FesCheckCrc* answer);
int cmd_fes_verify_uboot_blk(PrivInfo* info, uint32_t value, FesCheckCrc* answer);
int cmd_fes_query_storage(PrivInfo* info, uint32_t* answer);
int cmd_fes_query_secure(PrivInfo* info, uint32_t* answer);
int cmd_fes_flash_size_probe(PrivInfo* info, uint32_t* answer);
int cmd_fes_flash_set(PrivInfo* info, uint32_t id, int on);
int cmd_fes_next_work(PrivInfo* info, uint32_t mode, uint32_t code);
int cmd_fes_erase_key_run(PrivInfo* info);

// Up to 5 attempts 300 ms apart until the device has finished its check.
// The device's checksum of `length` bytes from sector `start` must equal `expected`.
int efex_verify_transfer_status(PrivInfo* info, uint32_t id, uint32_t start, uint64_t length,
                                uint32_t expected);
// The device's check of the item sent with `tag` must report 0.
int efex_verify_status(PrivInfo* info, uint32_t tag);
// media_crc of the u-boot block check (0 = nothing kept, else a DRAM address), or -1.
int64_t efex_verify_uboot_blk(PrivInfo* info, uint32_t value);

}  // namespace vd::tools
