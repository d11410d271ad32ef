#pragma once
// How the simulated device recognises what a FEL run starts.
//
// A real device executes the code at the run address. The simulated one instead looks for a
// program descriptor at run address + VD_SIM_PROGRAM_OFFSET in its memory when it gets
// FEX_CMD_fel_run, and acts by the descriptor's kind. Memory without a valid descriptor (wrong
// magic or unknown kind) is "anything else": the run is accepted and does nothing.
//
// The descriptor sits at byte 64 of the downloaded program because the first 64 bytes hold the
// header words the host reads from the same files: fes1 its magic text at 4, its log-area address
// at 28 and its run address at 32; u-boot its run address at 44 (and its flag word at 224, past
// the descriptor); a test program its log-area address at 4 and its run address at 8. So a
// program file carrying a descriptor is at least 96 bytes long.
//
// What each kind does (all times in ms from the run request; VD_SIM_NEVER = never):
//
// VD_SIM_PROGRAM_FES1: after delay_ms, writes its DRAM log area at the address in its own header
//   word at offset 28: u32 "DRAM" (0x4D415244), u32 `result` (1 = the parameters are valid), then
//   32 u32 DRAM parameters value_base + 0 .. value_base + 31. The device keeps answering FEL
//   requests meanwhile (reads before that time see whatever the host left there). With
//   delay_ms = VD_SIM_NEVER DRAM initialisation never finishes.
//
// VD_SIM_PROGRAM_UBOOT: the device leaves the bus at once (every open handle fails from now on,
//   its socket goes away), and after delay_ms comes back in FES mode (a new socket appears).
//   VD_SIM_NEVER: it never comes back. DRAM and flash keep their contents.
//
// VD_SIM_PROGRAM_TEST: a test program. Its log-area address is its own header word at offset 4.
//   The device is busy while the program runs: every request that arrives is held unanswered (as
//   the boot ROM's FEL handler is not running) until, after delay_ms, the program writes its
//   result area: u32 `result` at log area + 0 ("DRAM" 0x4D415244 passed, "ERAM" 0x4D415245 eye
//   test passed, anything else failed) and 64 u32 result values value_base + 0 .. value_base + 63
//   at log area + 4. Then the device answers again, the held request first. With
//   delay_ms = VD_SIM_NEVER the program never ends: requests stay unanswered until the host
//   closes its handle.
#include <stdint.h>

#include "vd/le.h"

#ifdef __cplusplus
extern "C" {
#endif

// Byte offset of the descriptor from the start of the program (= from the run address).
#define VD_SIM_PROGRAM_OFFSET 64u
// The magic at the start of the descriptor, 8 bytes, no NUL.
#define VD_SIM_PROGRAM_MAGIC "VDSIMPRG"
// delay_ms value meaning "never".
#define VD_SIM_NEVER 0xFFFFFFFFu

// Result words of a test program's result area and of the fes1 log area.
#define VD_SIM_RESULT_DRAM 0x4D415244u  // "DRAM" in memory order
#define VD_SIM_RESULT_ERAM 0x4D415245u  // "ERAM" in memory order

enum VdSimProgramKind {
    VD_SIM_PROGRAM_FES1 = 1,
    VD_SIM_PROGRAM_UBOOT = 2,
    VD_SIM_PROGRAM_TEST = 3,
};

#pragma pack(push, 1)
// 32 bytes, little-endian, at run address + VD_SIM_PROGRAM_OFFSET.
typedef struct VdSimProgram {
    char magic[8];         // VD_SIM_PROGRAM_MAGIC
    uint32_t kind;         // VdSimProgramKind
    uint32_t delay_ms;     // fes1: until the log area is written; u-boot: until the device is back
                           // as FES; test: run time until the result area is written. VD_SIM_NEVER.
    uint32_t result;       // fes1: the log area's second word (1 = parameters valid);
                           // test: the result word to write; u-boot: unused (0)
    uint32_t value_base;   // fes1 and test: first of the consecutive values written; u-boot: unused
    uint32_t reserved[2];  // 0
} VdSimProgram;
#pragma pack(pop)

#ifdef __cplusplus
}
static_assert(sizeof(VdSimProgram) == 32, "VdSimProgram size");
static_assert(__builtin_offsetof(VdSimProgram, kind) == 8, "VdSimProgram.kind");
static_assert(__builtin_offsetof(VdSimProgram, delay_ms) == 12, "VdSimProgram.delay_ms");
static_assert(__builtin_offsetof(VdSimProgram, result) == 16, "VdSimProgram.result");
static_assert(__builtin_offsetof(VdSimProgram, value_base) == 20, "VdSimProgram.value_base");
#else
_Static_assert(sizeof(VdSimProgram) == 32, "VdSimProgram size");
#endif

// Writes a descriptor into a program image of `size` bytes (at least VD_SIM_PROGRAM_OFFSET + 32);
// returns 0, or -1 when the image is too small. Header words of the program itself (log-area and
// run addresses) are the caller's to write.
static inline int vd_sim_program_stamp(void* image, uint32_t size, uint32_t kind, uint32_t delay_ms,
                                       uint32_t result, uint32_t value_base) {
    if (!image || size < VD_SIM_PROGRAM_OFFSET + sizeof(VdSimProgram)) return -1;
    uint8_t* p = (uint8_t*)image + VD_SIM_PROGRAM_OFFSET;
    const uint32_t words[6] = {kind, delay_ms, result, value_base, 0, 0};
    memcpy(p, VD_SIM_PROGRAM_MAGIC, 8);
    for (int w = 0; w < 6; ++w) vd_put_le32(p + 8 + 4 * w, words[w]);
    return 0;
}
