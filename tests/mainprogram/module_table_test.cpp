// The module table, the loading of the core modules and the debugger line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "app.h"
#include "module_table.h"
#include "platform/debug_output.h"
#include "platform/module.h"
#include "platform/win_dialogs.h"
#include "program_dir.h"

namespace vardodebug {
namespace {

TEST(ModuleTable, RowsNameTheNineModulesInLoadingOrderWithTheirExactGuids) {
    struct Row {
        const char* guid;
        const char* module;
    };
    const Row expected[kModuleCount] = {
        {"BAC8ADEF-796F-473E-851E-03DF5CEC19A6", "VardoCommand.dll"},
        {"A58245A1-74AC-4277-B7CA-45018F81020C", "VardoResource.dll"},
        {"4B9F32C2-5F62-42d4-8A20-E7463F008BC7", "pintle.dll"},
        {"46AA39FC-7CAA-44AE-BD81-FBE4A4683B02", "VardoPluginManager.dll"},
        {"571a0639-251e-445f-8a71-05b7ee2758c5", "Mortise64.dll"},
        {"f3e88841-bb99-42a0-aff4-385e1f5c8f3a", "Tambour.dll"},
        {"8C6B9EBF-2B1B-4180-A198-47D644F0F985", "Lanyard.dll"},
        {"CFBC0DBC-C46B-4081-BE42-069DD706B31E", "statistic.dll"},
        {"0047670F-EA5B-46CD-83EF-202D7528D541", "Quoin.dll"},
    };
    PluginTableRow rows[kModuleCount];
    memset(rows, 0x5A, sizeof rows);
    BuildModuleTable(rows);
    for (int i = 0; i < kModuleCount; ++i) {
        SCOPED_TRACE(i);
        EXPECT_STREQ(rows[i].guid, expected[i].guid);
        EXPECT_STREQ(rows[i].module, expected[i].module);
        // Zero-filled behind the texts: the plug-in centre reads the whole fields.
        EXPECT_EQ(rows[i].guid[sizeof rows[i].guid - 1], 0);
        EXPECT_EQ(rows[i].module[sizeof rows[i].module - 1], 0);
    }
}

struct CapturedDebug {
    std::vector<std::string> lines;
    static void Sink(const char* text, void* user) {
        static_cast<CapturedDebug*>(user)->lines.push_back(text);
    }
};

TEST(DebugPrint, TrimsTrailingBlanksAddsCrLfAndCutsLongTexts) {
    CapturedDebug captured;
    vd_debug_set_sink(&CapturedDebug::Sink, &captured);
    struct Case {
        std::string text;
        std::string written;
        int result;
    };
    std::string longText(5000, 'x');
    const Case cases[] = {
        {"plain", "plain\r\n", 5},
        {"ends in blanks \t \r\n", "ends in blanks\r\n", 19},
        {"  leading kept", "  leading kept\r\n", 14},
        {"", "\r\n", 0},
        {longText, std::string(4089, 'x') + "\r\n", -1},
    };
    for (const Case& c : cases) {
        captured.lines.clear();
        EXPECT_EQ(DebugPrint("%s", c.text.c_str()), c.result);
        ASSERT_EQ(captured.lines.size(), 1u);
        EXPECT_EQ(captured.lines[0], c.written);
    }
    vd_debug_set_sink(nullptr, nullptr);
}

// One module missing: the loading stops at its row, the log names it, no table is fetched, and
// the program ends with a box that names it before any table is called.
TEST(ModuleLoading, MissingBinderStopsTheLoadingAndEndsTheProgramOrderly) {
    std::string root = vd::test::MakePrivateTempDir("modules");
    ASSERT_FALSE(root.empty());
    vd::test::IsolateEnvironment(root);
    std::string dir = root + "/bin", error;
    ASSERT_TRUE(vd::test::MakeProgramDir(dir, {}, &error)) << error;
    std::filesystem::remove(dir + "/Pintle.so");
    vd_set_program_dir(dir.c_str());
    win_script::Enable(true);

    LoadLogModule();
    std::string failed;
    EXPECT_EQ(LoadAllSimpleInstance(&failed), kLoadFailed);
    EXPECT_EQ(failed, "pintle.dll");
    const HostModules& m = Modules();
    ASSERT_NE(m.center, nullptr);
    EXPECT_EQ(m.command, nullptr);
    EXPECT_EQ(m.ui, nullptr);
    EXPECT_EQ(m.devices, nullptr);
    EXPECT_EQ(m.language, nullptr);
    // Rows after the failed one were never loaded.
    EXPECT_EQ(m.center->QueryInterface("46AA39FC-7CAA-44AE-BD81-FBE4A4683B02"), nullptr);
    EXPECT_EQ(m.center->QueryInterface("0047670F-EA5B-46CD-83EF-202D7528D541"), nullptr);
    EXPECT_NE(vd::test::ReadFile(root + "/vardo.log").find("Load plugin :\"pintle.dll\" failed!"),
              std::string::npos);

    EXPECT_FALSE(LoadProgramModules());
    auto boxes = win_script::MessageBoxes();
    ASSERT_EQ(boxes.size(), 1u);
    EXPECT_NE(boxes[0].text.find("pintle.dll"), std::string::npos);
    EXPECT_EQ(boxes[0].caption, "ERROR");
    win_script::Enable(false);
    vd_set_program_dir(nullptr);
    std::filesystem::remove_all(root);
}

}  // namespace
}  // namespace vardodebug
