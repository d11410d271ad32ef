// The library's exports, loaded as the module the firmware image carries.
#include <gtest/gtest.h>
#include <string.h>

#include "platform/module.h"
#include "vd/tool_library.h"

namespace vd::test {
namespace {

// Loads the module afresh for each test and finds the exports by name at run time, so a renamed
// export shows up here and not at link time.
class ExportsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        module = vd_module_load("tools.so");
        ASSERT_NE(module, nullptr) << vd_module_error();
    }
    void TearDown() override { vd_module_unload(module); }
    // The cast checks nothing, so T has to be the export's exact function pointer type.
    template <typename T>
    T get(const char* name) {
        return reinterpret_cast<T>(vd_module_symbol(module, name));
    }
    void* module = nullptr;
};

TEST_F(ExportsTest, TableOnlyForTheExactTypeText) {
    auto get_interface = get<ToolGetInterfaceFn>("GetInterface");
    auto query = get<ToolQueryInterfaceFn>("QueryInterface");
    ASSERT_TRUE(get_interface && query);
    const ToolLibraryInterface* table = get_interface(VD_TOOL_LIBRARY_GUID);
    ASSERT_NE(table, nullptr);
    EXPECT_TRUE(table->fes_thread && table->global_info_entry && table->fes_parser_entry &&
                table->ToolEntry_fel && table->fes_parser_exit);
    EXPECT_EQ(query(VD_TOOL_LIBRARY_GUID), 0);
    // The first three differ from the accepted text in letter case, by one missing character and
    // by one extra, so a comparison that ignores case or stops at a prefix would fail here.
    for (const char* other : {"73412BC5-1CEA-4116-857E-D6C545A8D5EC", "73412bc5-1cea-4116-857e-d6c545a8d5e",
                              "73412bc5-1cea-4116-857e-d6c545a8d5ecx", ""}) {
        SCOPED_TRACE(other);
        EXPECT_EQ(get_interface(other), nullptr);
        EXPECT_EQ(query(other), 55);
    }
    EXPECT_EQ(get_interface(nullptr), nullptr);
}

TEST_F(ExportsTest, NamesAndVersion) {
    EXPECT_STREQ(get<ToolTextFn>("GetPlugInType")(), VD_TOOL_LIBRARY_GUID);
    EXPECT_STREQ(get<ToolTextFn>("GetPlugInName")(), "tools");
    EXPECT_EQ(get<ToolVersionFn>("GetPlugInVersion")(), 256);
    // Without call brackets this compares the function addresses: both names must lead to one
    // function, not merely to equal texts.
    EXPECT_EQ(get<ToolTextFn>("GetAuthor"), get<ToolTextFn>("GetCopyRight"));
    EXPECT_NE(get<ToolTextFn>("GetAuthor")(), nullptr);
}

TEST_F(ExportsTest, ParserSlotsAllocateAndFree) {
    const ToolLibraryInterface* table = get<ToolGetInterfaceFn>("GetInterface")(VD_TOOL_LIBRARY_GUID);
    // State starts at 7 to show that the entry slot leaves it alone while the exit slot sets it to
    // zero along with the buffer pointer.
    ParserBlock block{7, nullptr};
    ASSERT_EQ(table->fes_parser_entry(nullptr, nullptr, nullptr, nullptr, nullptr, &block), 0);
    EXPECT_NE(block.buffer, nullptr);
    EXPECT_EQ(block.state, 7u);
    // Writes to the buffer, since a non-null pointer alone would not show that 1024 bytes are
    // usable.
    memset(block.buffer, 1, 1024);
    EXPECT_EQ(table->fes_parser_exit(&block), 0);
    EXPECT_EQ(block.buffer, nullptr);
    EXPECT_EQ(block.state, 0u);
    EXPECT_EQ(table->global_info_entry(), 0);
}

// A null block must come back as an error code, and each slot has its own: 1666 for the burn, 255
// for FEL.
TEST_F(ExportsTest, BurnAndFelSlotsRefuseMissingBlocks) {
    const ToolLibraryInterface* table = get<ToolGetInterfaceFn>("GetInterface")(VD_TOOL_LIBRARY_GUID);
    EXPECT_EQ(table->fes_thread(nullptr), 1666);
    EXPECT_EQ(table->ToolEntry_fel(nullptr, nullptr), 255);
}

}  // namespace
}  // namespace vd::test
