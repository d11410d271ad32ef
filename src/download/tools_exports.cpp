// The exports of the download library and its five-slot table. No C++ exception leaves a slot.
#include <stdlib.h>
#include <string.h>

#include "debug_print.h"
#include "fel_phase.h"
#include "fes_thread.h"
#include "vd/export.h"
#include "vd/tool_library.h"

namespace vd::tools {
namespace {

constexpr const char* kAuthor = "Vardo workbench download library";
constexpr int kUnknownInterface = 55;
constexpr size_t kParserBufferBytes = 1024;

int slot_fes_thread(TOOL_THREAD_PARA_t* block) {
    try {
        return fes_thread(block);
    } catch (...) {
        tools_debug_print("PANIC : fes_thread() : internal failure\n");
        return -1;
    }
}

int slot_global_info_entry() {
    const char* stars = "**************************************\n";
    tools_debug_print("%s", stars);
    tools_debug_print("*********global_info_entry***********\n");
    tools_debug_print("%s", stars);
    return 0;
}

int slot_fes_parser_entry(void*, void*, void*, void*, void*, ParserBlock* block) {
    if (!block) return -1;
    block->buffer = malloc(kParserBufferBytes);
    if (!block->buffer) {
        tools_debug_print("ERR: fes_parser_entry, malloc failed\n");
        return -1;
    }
    return 0;
}

int slot_ToolEntry_fel(TOOL_FEL_PARA_t* block, ToolQuestionFn question) {
    try {
        return ToolEntry_fel(block, question);
    } catch (...) {
        tools_debug_print("PANIC : ToolEntry_fel() : internal failure\n");
        return -1;
    }
}

int slot_fes_parser_exit(ParserBlock* block) {
    if (!block) return 0;
    free(block->buffer);
    block->buffer = nullptr;
    block->state = 0;
    return 0;
}

// Filled by every GetInterface call with the right text.
ToolLibraryInterface g_table;

bool is_type_guid(const char* text) {
    return text && strcmp(text, VD_TOOL_LIBRARY_GUID) == 0;
}

}  // namespace
}  // namespace vd::tools

VD_EXPORT const char* GetPlugInType(void) {
    return VD_TOOL_LIBRARY_GUID;
}
VD_EXPORT const char* GetPlugInName(void) {
    return VD_TOOL_LIBRARY_NAME;
}
VD_EXPORT int GetPlugInVersion(void) {
    return VD_TOOL_LIBRARY_VERSION;
}
VD_EXPORT const char* GetAuthor(void) {
    return vd::tools::kAuthor;
}
VD_EXPORT const char* GetCopyRight(void) __attribute__((alias("GetAuthor")));

VD_EXPORT int QueryInterface(const char* guid) {
    return vd::tools::is_type_guid(guid) ? 0 : vd::tools::kUnknownInterface;
}

VD_EXPORT const ToolLibraryInterface* GetInterface(const char* guid) {
    using namespace vd::tools;
    if (!is_type_guid(guid)) return nullptr;
    g_table.fes_thread = slot_fes_thread;
    g_table.global_info_entry = slot_global_info_entry;
    g_table.fes_parser_entry = slot_fes_parser_entry;
    g_table.ToolEntry_fel = slot_ToolEntry_fel;
    g_table.fes_parser_exit = slot_fes_parser_exit;
    return &g_table;
}
