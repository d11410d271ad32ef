#pragma once
// The FEL phase: fes1 downloaded and run, DRAM initialisation awaited, u-boot downloaded and
// started. The device then leaves FEL and comes back as an FES device (the caller waits for it).
#include <stdint.h>

#include "vd/image.h"
#include "vd/tool_library.h"
#include "vd/transport.h"

namespace vd::tools {

// Slot 3: 0 success, 255 unusable block (nothing touched), -1 failure.
int ToolEntry_fel(TOOL_FEL_PARA_t* block, ToolQuestionFn question);

// The force-format question: 1 erase everything first, 0 not.
uint32_t fel_choose_mode_ask(ToolQuestionFn question);

int dram_init_entry(const FexTransportInterface* efex, const ImageInterface* img, FexHandle* handle,
                    void* image);
int down_and_run_fes(const FexTransportInterface* efex, const ImageInterface* img, FexHandle* handle,
                     void* image);

// Layout of the boot items the FEL phase reads.
enum {
    FES1_MAGIC_OFFSET = 4,
    FES1_LOG_ADDRESS_OFFSET = 28,
    FES1_RUN_ADDRESS_OFFSET = 32,
    FES1_HEADER_BYTES = 36,  // a shorter fes1 holds no run address
    FES1_MAX_BYTES = 0x7000,
    UBOOT_RUN_ADDRESS_OFFSET = 44,
    UBOOT_FLAG_OFFSET = 224,
    UBOOT_FLAG_BIT = 0x10,
    UBOOT_MIN_BYTES = 228,  // a shorter u-boot holds no flag word
    DRAM_LOG_BYTES = 136,
    DRAM_LOG_DONE = 0x4D415244  // "DRAM" in memory order
};

}  // namespace vd::tools
