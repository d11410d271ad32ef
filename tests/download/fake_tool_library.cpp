// A stand-in download library for the loader tests: it answers the type GUID with a table whose
// slots copy the block they were given into the caller's data area (64 bytes in), so a test can
// see exactly what the command library passed. VD_FAKE_TOOL_NO_TABLE set: no table at all.
#include <stdlib.h>
#include <string.h>

#include "vd/export.h"
#include "vd/tool_library.h"

namespace {

constexpr size_t kCopyOffset = 64;

int fake_fes_thread(TOOL_THREAD_PARA_t* block) {
    memcpy(static_cast<char*>(block->DlMapBuffer) + kCopyOffset, block, sizeof *block);
    return 353;
}

int fake_tool_entry_fel(TOOL_FEL_PARA_t* block, ToolQuestionFn question) {
    *block->EraseAnswer = 1;
    memcpy(reinterpret_cast<char*>(block->EraseAnswer) + kCopyOffset, block, sizeof *block);
    return question ? 7 : 0;
}

int nothing() {
    return 0;
}
int parser(void*, void*, void*, void*, void*, ParserBlock*) {
    return 0;
}
int parser_exit(ParserBlock*) {
    return 0;
}

const ToolLibraryInterface kTable = {fake_fes_thread, nothing, parser, fake_tool_entry_fel, parser_exit};

}  // namespace

VD_EXPORT const ToolLibraryInterface* GetInterface(const char* guid) {
    if (getenv("VD_FAKE_TOOL_NO_TABLE") || !guid || strcmp(guid, VD_TOOL_LIBRARY_GUID) != 0) return nullptr;
    return &kTable;
}
