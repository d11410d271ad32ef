#include <stdlib.h>
#include <string.h>

#include <gtest/gtest.h>

#include <string>

#include "service_module.h"
#include "vd/language.h"
#include "vd/plugin_centre.h"

namespace {

struct TestModuleInterface {
    int (*Answer)(void);
    const char* (*LastGuid)(void);
    const char* (*Folder)(void);
};

PluginTableRow row(const char* guid, const char* module) {
    PluginTableRow r;
    memset(&r, 0, sizeof r);
    strncpy(r.guid, guid, sizeof r.guid - 1);
    strncpy(r.module, module, sizeof r.module - 1);
    return r;
}

// Each plug-in centre module is tested alike; the test module lives in its own folder, which the
// test makes the program directory.
class PluginCentreTest : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        ASSERT_TRUE(centre_module.loaded()) << vd_module_error();
        auto get = centre_module.symbol<GetPluginManFn>("GetPluginMan");
        ASSERT_NE(get, nullptr);
        centre = get();
        ASSERT_NE(centre, nullptr);
        vd_set_program_dir((std::string(getenv("VD_PROGRAM_DIR")) + "/test-modules").c_str());
    }
    void TearDown() override { vd_set_program_dir(nullptr); }

    ServiceModule centre_module{GetParam()};
    const PluginCenterInterface* centre = nullptr;
};

TEST_P(PluginCentreTest, LoadsARowAndQueriesItsInterfaceByGuid) {
    const char* guid = "4B9F32C2-5F62-42d4-8A20-E7463F008BC7";
    PluginTableRow r = row(guid, "vdtestmodule.dll");
    EXPECT_NE(centre->LoadPlugin(&r), 0);
    EXPECT_NE(centre->LoadPlugin(&r), 0);  // already loaded is loaded
    auto* table = static_cast<const TestModuleInterface*>(centre->QueryInterface(guid));
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(table->Answer(), 42);
    EXPECT_STREQ(table->LastGuid(), guid);  // the module's GetInterface got the GUID text
    EXPECT_EQ(centre->QueryInterface("4b9f32c2-5f62-42D4-8a20-e7463f008bc7"), table);  // case does not matter
    EXPECT_EQ(centre->QueryInterface("00000000-0000-0000-0000-000000000000"), nullptr);
    EXPECT_EQ(centre->QueryInterface(nullptr), nullptr);
}

TEST_P(PluginCentreTest, RowsThatCannotLoadAnswerZero) {
    PluginTableRow missing = row("11111111-0000-0000-0000-000000000001", "pintle.dll");
    EXPECT_EQ(centre->LoadPlugin(&missing), 0);
    EXPECT_EQ(centre->QueryInterface(missing.guid), nullptr);
    PluginTableRow no_guid = row("", "VdTestModule.dll");
    EXPECT_EQ(centre->LoadPlugin(&no_guid), 0);
    PluginTableRow no_file = row("11111111-0000-0000-0000-000000000002", "");
    EXPECT_EQ(centre->LoadPlugin(&no_file), 0);
    EXPECT_EQ(centre->LoadPlugin(nullptr), 0);
    // Fields filled to their last byte, without a terminator, are read within their size.
    PluginTableRow full;
    memset(full.guid, 'A', sizeof full.guid);
    memset(full.module, 'B', sizeof full.module);
    EXPECT_EQ(centre->LoadPlugin(&full), 0);
}

TEST_P(PluginCentreTest, ALibraryWithoutGetInterfaceIsNotLoaded) {
    // The plug-in centre itself exports GetPluginMan only.
    vd_set_program_dir(getenv("VD_PROGRAM_DIR"));
    PluginTableRow r = row("22222222-0000-0000-0000-000000000000", "Bollard.dll");
    EXPECT_EQ(centre->LoadPlugin(&r), 0);
}

TEST_P(PluginCentreTest, LoadsTheLanguageModuleAsTheDownloadLibraryDoes) {
    vd_set_program_dir(getenv("VD_PROGRAM_DIR"));
    PluginTableRow r = row(VD_LANGUAGE_GUID_DOWNLOAD, "Mullion.dll");
    ASSERT_NE(centre->LoadPlugin(&r), 0);
    auto* language = static_cast<const LanguageInterface*>(centre->QueryInterface(VD_LANGUAGE_GUID_DOWNLOAD));
    ASSERT_NE(language, nullptr);
    EXPECT_STREQ(language->GetLanguageString(45, 1), "");
}

INSTANTIATE_TEST_SUITE_P(BothNames, PluginCentreTest, ::testing::Values("Bollard.dll", "VdPluginVector.dll"));

TEST(PluginCentreModules, EachNameKeepsItsOwnTable) {
    ServiceModule bollard("Bollard.dll"), vector("VdPluginVector.dll");
    auto get_b = bollard.symbol<GetPluginManFn>("GetPluginMan");
    auto get_v = vector.symbol<GetPluginManFn>("GetPluginMan");
    ASSERT_NE(get_b, nullptr);
    ASSERT_NE(get_v, nullptr);
    EXPECT_NE(get_b(), get_v());
    EXPECT_EQ(get_b(), get_b());
}

}  // namespace
