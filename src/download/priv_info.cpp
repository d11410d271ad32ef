#include "priv_info.h"

#include <stdlib.h>
#include <string.h>

#include "debug_print.h"

namespace vd::tools {

int check_input_para(const TOOL_THREAD_PARA_t* block) {
    if (!block) {
        tools_debug_print("PANIC : _check_input_para() : input == NULL\n");
        return -1;
    }
    if (block->Version != VD_TOOL_PARA_VERSION) {
        tools_debug_print("PANIC : _check_input_para() : TOOL_THREAD_PARA_t version error\n");
        return -1;
    }
    if (block->Length != sizeof(TOOL_THREAD_PARA_t)) {
        tools_debug_print("PANIC : _check_input_para() : TOOL_THREAD_PARA_t len error\n");
        return -1;
    }
    return 0;
}

const void* get_plugin_interf(const TOOL_THREAD_PARA_t* block, const char* guid) {
    if (!block || !guid) {
        tools_debug_print("PANIC : _get_pulgin_interf() : input err\n");
        return nullptr;
    }
    // The wanted text is compared over 36 bytes without stopping at a NUL; a shorter text is
    // padded with NULs so nothing past its end is read.
    char wanted[VD_TOOL_PLUGIN_GUID_COMPARED] = {};
    memcpy(wanted, guid, strnlen(guid, sizeof wanted));
    for (uint32_t i = 0; block->PluginTable && i < block->PluginCount; ++i) {
        const PluginEntry& row = block->PluginTable[i];
        if (memcmp(row.Guid, wanted, sizeof wanted) == 0) return row.Interface;
    }
    tools_debug_print("PANIC : _get_pulgin_interf() : NOT found\n");
    return nullptr;
}

PrivInfo* tools_priv_info_init(const TOOL_THREAD_PARA_t* block) {
    if (!block) {
        tools_debug_print("PANIC : tools_priv_info_init() : input err\n");
        return nullptr;
    }
    if (block->priv_info) {
        tools_debug_print("PANIC : tools_priv_info_init() : already inited\n");
        return nullptr;
    }
    auto* info = static_cast<PrivInfo*>(calloc(1, sizeof(PrivInfo)));
    if (!info) {
        tools_debug_print("PANIC : tools_priv_info_init() : no mem\n");
        return nullptr;
    }
    info->img = static_cast<const ImageInterface*>(get_plugin_interf(block, VD_TOOL_IMAGE_GUID));
    info->efex = static_cast<const FexTransportInterface*>(get_plugin_interf(block, VD_TOOL_TRANSPORT_GUID));
    if (info->img && info->efex) {
        info->inited = 1;
        return info;
    }
    tools_debug_print("PANIC : tools_priv_info_init() : get interface fail\n");
    free(info);
    return nullptr;
}

int tools_priv_info_exit(PrivInfo* info) {
    if (!info) {
        tools_debug_print("PANIC : tools_priv_info_exit() : not init,so can not free it\n");
        return -1;
    }
    free(info);
    return 0;
}

}  // namespace vd::tools
