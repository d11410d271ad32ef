#pragma once
// The per-run record of a burn and the checks on the caller's burn block.
#include <stdint.h>

#include "vd/image.h"
#include "vd/tool_library.h"
#include "vd/transport.h"

namespace vd::tools {

struct PrivInfo {
    uint32_t inited;                    // 1 once both interfaces were found
    const ImageInterface* img;          // found under VD_TOOL_IMAGE_GUID
    const FexTransportInterface* efex;  // found under VD_TOOL_TRANSPORT_GUID
    FexHandle fel_handle;               // not used by the burn
    FexHandle fes_handle;               // the device during a burn
    void* image;                        // the opened firmware image
    uint8_t image_opened;               // 1 while the image is open
    uint8_t reserved[31];
};

// NULL block, then Version, then Length (which must be sizeof the block). 0 or -1.
int check_input_para(const TOOL_THREAD_PARA_t* block);

// The Interface of the first row whose Guid matches `guid` over its first 36 bytes, or NULL.
const void* get_plugin_interf(const TOOL_THREAD_PARA_t* block, const char* guid);

// Allocates the record and finds both interfaces; NULL on any failure.
PrivInfo* tools_priv_info_init(const TOOL_THREAD_PARA_t* block);
// Frees the record: 0, or -1 for NULL.
int tools_priv_info_exit(PrivInfo* info);

}  // namespace vd::tools
