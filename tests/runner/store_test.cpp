// The test-case store: path rules, reading the case table and property files, the library scan,
// and adding, modifying and removing cases on disk.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>

#include "case_store.h"
#include "fake_host_ui.h"
#include "platform/module.h"
#include "platform/win_dialogs.h"
#include "store_fixture.h"
#include "store_paths.h"

namespace runnertest {
namespace {

using runner::CaseStore;
using runner::TestCaseRecord;
using ::testing::ElementsAre;

TEST(StorePaths, OnlyPlainFileNamesPass) {
    struct Case {
        const char* name;
        bool plain;
    } cases[] = {{"ReadFlash.so", true}, {"...", true},   {"", false},     {".", false},
                 {"..", false},          {"../x", false}, {"a/b", false},  {"a\\b", false},
                 {"/abs", false},        {"a\nb", false}, {"a\rb", false}, {"名称.ini", true}};
    for (const Case& c : cases) EXPECT_EQ(runner::IsPlainComponent(c.name), c.plain) << '"' << c.name << '"';
    EXPECT_FALSE(runner::IsPlainComponent(std::string("a\0b", 3)));
    EXPECT_EQ(runner::LastComponent("C:\\cases\\x.so"), "x.so");
    EXPECT_EQ(runner::LastComponent("/cases/y.so"), "y.so");
    EXPECT_EQ(runner::LastComponent("z.so"), "z.so");
}

TEST_F(StoreTest, SameFileIsKnownByIdentityNotText) {
    WriteFile(All() + "x.ini", "[a]\n");
    EXPECT_TRUE(runner::IsSameFile(All() + "x.ini", All() + "./x.ini"));
    EXPECT_TRUE(runner::IsSameFile(All() + "x.ini", root_ + "/functions/base/../base/ALL/x.ini"));
    WriteFile(Outside("x.ini"), "[a]\n");
    EXPECT_FALSE(runner::IsSameFile(All() + "x.ini", Outside("x.ini")));
    EXPECT_FALSE(runner::IsSameFile(All() + "missing.ini", All() + "missing.ini"));
}

TEST_F(StoreTest, SectionListSkipsGlobalAndReadsRowsWithDefaults) {
    WriteFile(Table(), "[global]\nnote=x\n[A]\ncasename=A\n[B]\ncasename=B\n");
    CaseStore store;
    EXPECT_EQ(store.ReadSectionList(Table()), 2);
    EXPECT_THAT(store.Sections(), ElementsAre("A", "B"));

    WriteFile(All() + "P.ini",
              "[addr]\nname=start\nvalue=0x10\n[global]\n[file]\ntype=open_button\nrelate=addr\n");
    ASSERT_EQ(store.ReadSectionList(All() + "P.ini"), 2);
    EXPECT_STREQ(store.Rows()[0].type, "edit") << "a row without a type is an edit row";
    EXPECT_STREQ(store.Rows()[0].value, "0x10");
    EXPECT_STREQ(store.Rows()[1].type, "open_button");
    EXPECT_STREQ(store.Rows()[1].relate, "addr");
    EXPECT_EQ(store.ReadSectionList(All() + "missing.ini"), 0);
}

TEST_F(StoreTest, SectionListIsReadWholePastAHundredBytes) {
    std::string table;
    std::vector<std::string> names;
    for (int i = 0; i < 8; ++i) {
        names.push_back("case_with_a_rather_long_name_" + std::to_string(i));
        table += "[" + names.back() + "]\ncasename=" + names.back() + "\n";
    }
    WriteFile(Table(), table);
    CaseStore store;
    EXPECT_EQ(store.ReadSectionList(Table()), 8);
    EXPECT_EQ(store.Sections(), names);
}

TEST_F(StoreTest, LibraryFilesAreThoseNamingTheLibraryExtension) {
    for (const char* name : {"a.so", "b.so.bak", "C.SO", ".so", "notes.txt"}) WriteFile(All() + name, "x");
    WriteFile(All() + "sub/d.so", "x");
    std::vector<std::string> names;
    EXPECT_EQ(CaseStore::ListLibraryFiles(All(), names), 0);
    EXPECT_THAT(names, ElementsAre("a.so", "b.so.bak"));
}

TEST_F(StoreTest, ScanGoesOnPastLibrariesWithoutInformation) {
    std::filesystem::copy_file(ProbeModule("runner_probe_fes.so"), All() + "A.so");
    WriteFile(All() + "B.so", "not a library");
    std::filesystem::copy_file(ProbeModule("runner_probe_noinfo.so"), All() + "C.so");
    std::filesystem::copy_file(ProbeModule("runner_probe_fes.so"), All() + "D.so");
    CaseStore store;
    EXPECT_EQ(store.GetPluginInfo(), -1);
    ASSERT_EQ(store.Libraries().size(), 4u);
    EXPECT_TRUE(store.Libraries()[0].has_info);
    EXPECT_FALSE(store.Libraries()[1].has_info);
    EXPECT_FALSE(store.Libraries()[2].has_info);
    ASSERT_NE(store.InfoOf("D.so"), nullptr) << "a library after a failing one is still queried";
    EXPECT_STREQ(store.InfoOf("D.so")->info.stage, "FES");
    EXPECT_EQ(store.InfoOf("B.so"), nullptr);
}

TEST(StorePlatforms, ListsTheSubFolders) {
    char pattern[] = "/tmp/vd-runner-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    std::string root = pattern;
    std::filesystem::create_directories(root + "/functions/base/ALL");
    std::filesystem::create_directories(root + "/functions/base/H3");
    WriteFile(root + "/functions/base/file.txt", "x");
    vd_set_program_dir(root.c_str());
    std::vector<std::string> platforms;
    EXPECT_EQ(CaseStore::ListPlatforms(platforms), 2);
    EXPECT_THAT(platforms, ElementsAre("ALL", "H3"));
    std::filesystem::remove_all(root + "/functions");
    platforms.clear();
    EXPECT_EQ(CaseStore::ListPlatforms(platforms), -1);
    vd_set_program_dir(nullptr);
    std::filesystem::remove_all(root);
}

// ---- Adding, modifying and removing cases ----

class CaseChangeTest : public StoreTest {
  protected:
    void SetUp() override {
        StoreTest::SetUp();
        WriteFile(Outside("New.so"), "library bytes");
        WriteFile(Outside("New.ini"), "[addr]\nname=start\n");
        store.clear_property_pane = [this] { ++pane_clears; };
        store.release_last_library = [this] { ++releases; };
    }
    TestCaseRecord Record(const std::string& name, const std::string& library, const std::string& property,
                          const std::string& previous = "") {
        return TestCaseRecord{name, name, "ALL", property, library, previous};
    }
    void AddExisting(const std::string& name, const std::string& library, const std::string& property) {
        WriteFile(All() + library, "old library of " + name);
        if (!property.empty()) WriteFile(All() + property, "[row]\nvalue=old\n");
        std::string text = ReadFile(Table());
        WriteFile(Table(), text + "[" + name + "]\ncasename=" + name + "\ndllpath=" + library +
                               "\nproperfyfilepath=" + property + "\nplatformname=ALL\n");
    }
    CaseStore store;
    int pane_clears = 0;
    int releases = 0;
};

TEST_F(CaseChangeTest, AddCopiesTheFilesAndWritesTheSection) {
    EXPECT_EQ(store.ApplyCaseChange(runner::kCaseAdd, Record("New", Outside("New.so"), Outside("New.ini"))),
              0);
    EXPECT_EQ(ReadFile(All() + "New.so"), "library bytes");
    EXPECT_EQ(ReadFile(All() + "New.ini"), "[addr]\nname=start\n");
    EXPECT_EQ(IniValue(Table(), "New", "casename"), "New");
    EXPECT_EQ(IniValue(Table(), "New", "dllpath"), "New.so");
    EXPECT_EQ(IniValue(Table(), "New", "properfyfilepath"), "New.ini");
    EXPECT_EQ(IniValue(Table(), "New", "platformname"), "ALL");
    EXPECT_THAT(MessageTexts(), ElementsAre("添加成功！"));
}

TEST_F(CaseChangeTest, AddRefusals) {
    AddExisting("Old", "Old.so", "Old.ini");
    WriteFile(Outside("Config.ini"), "not a table");
    WriteFile(Outside("Old.so"), "another library of the same name");
    struct Case {
        TestCaseRecord record;
        std::string message;
    } cases[] = {
        {Record("", Outside("New.so"), ""), "请写入插件名称"},
        {TestCaseRecord{"X", "X", "", "", Outside("New.so"), ""}, "请选择平台"},
        {Record("Old", Outside("New.so"), Outside("New.ini")), "用例名称出现重复！"},
        {Record("Other", Outside("Old.so"), Outside("New.ini")), "目录下已存在该名称插件"},
        // A library named like a file of the store must never replace it.
        {Record("Other", Outside("Config.ini"), ""), "目录下已存在该名称插件"},
        {Record("Other", Outside("Missing.so"), ""), "添加插件失败！"},
        {Record("../Evil", Outside("New.so"), ""), "名称无效"},
        {Record("Evil", Outside("New.so") + "\n", ""), "名称无效"},
        {TestCaseRecord{"Evil", "Evil", "../x", "", Outside("New.so"), ""}, "名称无效"},
    };
    std::string table = ReadFile(Table());
    for (const Case& c : cases) {
        win_script::Enable(true);
        EXPECT_EQ(store.ApplyCaseChange(runner::kCaseAdd, c.record), -1) << c.message;
        auto texts = MessageTexts();
        ASSERT_EQ(texts.size(), 1u) << c.message;
        EXPECT_EQ(texts[0].rfind(c.message, 0), 0u) << texts[0];
        EXPECT_EQ(ReadFile(Table()), table) << "the table is unchanged: " << c.message;
    }
    EXPECT_EQ(ReadFile(All() + "Old.so"), "old library of Old");
    EXPECT_FALSE(Exists(All() + "New.so"));
    EXPECT_FALSE(Exists(root_ + "/functions/base/Evil.so"));
}

TEST_F(CaseChangeTest, AddWithoutPropertyFileAsksFirst) {
    win_script::QueueMessageBoxAnswer(IDYES);
    EXPECT_EQ(store.ApplyCaseChange(runner::kCaseAdd, Record("New", Outside("New.so"), "")), 0);
    EXPECT_EQ(IniValue(Table(), "New", "properfyfilepath"), "");
    EXPECT_THAT(MessageTexts(), ElementsAre("不需要添加配置档？？", "添加成功！"));

    win_script::Enable(true);
    WriteFile(Outside("Two.so"), "two");
    win_script::QueueMessageBoxAnswer(IDNO);
    EXPECT_EQ(store.ApplyCaseChange(runner::kCaseAdd, Record("Two", Outside("Two.so"), "")), -1);
    EXPECT_TRUE(Exists(All() + "Two.so")) << "the library copied before the question stays";
    EXPECT_EQ(IniValue(Table(), "Two", "casename"), "");
}

TEST_F(CaseChangeTest, AddWithThePropertyFileAlreadyInPlaceCopiesNothing) {
    WriteFile(All() + "New.ini", "[row]\nvalue=kept\n");
    EXPECT_EQ(store.ApplyCaseChange(runner::kCaseAdd, Record("New", Outside("New.so"), All() + "./New.ini")),
              0);
    EXPECT_EQ(ReadFile(All() + "New.ini"), "[row]\nvalue=kept\n");
    EXPECT_EQ(IniValue(Table(), "New", "properfyfilepath"), "New.ini");
}

TEST_F(CaseChangeTest, ModifyKeepingTheNameSavesWithoutDuplicateMessage) {
    AddExisting("Old", "Old.so", "Old.ini");
    store.ReadSelectedCase("Old");
    EXPECT_EQ(store.ApplyCaseChange(runner::kCaseModify, Record("Old", "Old.so", "Old.ini", "Old")), 0);
    EXPECT_THAT(MessageTexts(), ElementsAre("保存成功！"));
    EXPECT_EQ(ReadFile(All() + "Old.so"), "old library of Old");
    EXPECT_EQ(IniValue(Table(), "Old", "properfyfilepath"), "Old.ini");
    EXPECT_EQ(releases, 1) << "the last run's library is released first";
}

TEST_F(CaseChangeTest, ModifyUnderANewNameMovesTheSection) {
    AddExisting("Old", "Old.so", "Old.ini");
    store.ReadSelectedCase("Old");
    EXPECT_EQ(store.ApplyCaseChange(runner::kCaseModify, Record("Renamed", "Old.so", "Old.ini", "Old")), 0);
    EXPECT_EQ(IniValue(Table(), "Renamed", "casename"), "Renamed");
    EXPECT_EQ(IniValue(Table(), "Renamed", "properfyfilepath"), "Old.ini")
        << "the property file keeps its name";
    EXPECT_EQ(IniValue(Table(), "Old", "casename"), "");
}

TEST_F(CaseChangeTest, ModifyWithANewLibraryReplacesTheOldOneUnlessAnotherCaseNamesIt) {
    AddExisting("Old", "Old.so", "Old.ini");
    store.ReadSelectedCase("Old");
    EXPECT_EQ(store.ApplyCaseChange(runner::kCaseModify, Record("Old", Outside("New.so"), "Old.ini", "Old")),
              0);
    EXPECT_EQ(ReadFile(All() + "New.so"), "library bytes");
    EXPECT_FALSE(Exists(All() + "Old.so"));
    EXPECT_EQ(IniValue(Table(), "Old", "dllpath"), "New.so");

    AddExisting("Shared1", "Shared.so", "");
    std::string text = ReadFile(Table());
    WriteFile(Table(), text + "[Shared2]\ncasename=Shared2\ndllpath=Shared.so\nplatformname=ALL\n");
    store.ReadSelectedCase("Shared1");
    win_script::QueueMessageBoxAnswer(IDYES);
    WriteFile(Outside("Fresh.so"), "fresh");
    EXPECT_EQ(
        store.ApplyCaseChange(runner::kCaseModify, Record("Shared1", Outside("Fresh.so"), "", "Shared1")), 0);
    EXPECT_TRUE(Exists(All() + "Shared.so")) << "Shared2 still names it";
}

TEST_F(CaseChangeTest, ModifyNeverTakesAnotherCasesLibraryName) {
    AddExisting("Old", "Old.so", "Old.ini");
    AddExisting("Other", "Other.so", "Other.ini");
    store.ReadSelectedCase("Old");
    WriteFile(Outside("Other.so"), "a new build");
    EXPECT_EQ(
        store.ApplyCaseChange(runner::kCaseModify, Record("Old", Outside("Other.so"), "Old.ini", "Old")), -1);
    EXPECT_EQ(store.ApplyCaseChange(runner::kCaseModify, Record("Old", "Other.so", "Old.ini", "Old")), -1);
    EXPECT_EQ(ReadFile(All() + "Other.so"), "old library of Other");
    EXPECT_EQ(ReadFile(All() + "Old.so"), "old library of Old");
}

TEST_F(CaseChangeTest, ModifyRefusesAPropertyFileOfAnotherName) {
    AddExisting("Old", "Old.so", "Old.ini");
    store.ReadSelectedCase("Old");
    EXPECT_EQ(store.ApplyCaseChange(runner::kCaseModify, Record("Old", "Old.so", "Else.ini", "Old")), -1);
    EXPECT_THAT(MessageTexts(), ElementsAre("配置档名称必须同测试用例相同"));
}

TEST_F(CaseChangeTest, RemoveDeletesTheCaseFilesAndSection) {
    AddExisting("Old", "Old.so", "Old.ini");
    AddExisting("Keep", "Keep.so", "Keep.ini");
    store.ReadSelectedCase("Old");
    TestCaseRecord record;
    record.section_name = "Old";
    record.platform = "ALL";
    EXPECT_EQ(store.ApplyCaseChange(runner::kCaseRemove, record), 0);
    EXPECT_FALSE(Exists(All() + "Old.so"));
    EXPECT_FALSE(Exists(All() + "Old.ini"));
    EXPECT_EQ(IniValue(Table(), "Old", "casename"), "");
    EXPECT_EQ(IniValue(Table(), "Keep", "casename"), "Keep");
    EXPECT_TRUE(Exists(All() + "Keep.so"));
    EXPECT_EQ(pane_clears, 1);
    EXPECT_EQ(releases, 1);
    EXPECT_THAT(MessageTexts(), ElementsAre("移除成功！"));
}

TEST_F(CaseChangeTest, RemoveKeepsALibraryAnotherCaseNames) {
    AddExisting("One", "Shared.so", "One.ini");
    std::string text = ReadFile(Table());
    WriteFile(Table(), text + "[Two]\ncasename=Two\ndllpath=Shared.so\nplatformname=ALL\n");
    store.ReadSelectedCase("One");
    TestCaseRecord record;
    record.section_name = "One";
    record.platform = "ALL";
    EXPECT_EQ(store.ApplyCaseChange(runner::kCaseRemove, record), 0);
    EXPECT_TRUE(Exists(All() + "Shared.so"));
    EXPECT_FALSE(Exists(All() + "One.ini"));
}

TEST_F(CaseChangeTest, RemoveRefusesALibraryNameThatLeavesTheFolder) {
    WriteFile(root_ + "/functions/base/victim.so", "must stay");
    WriteFile(Table(), "[Bad]\ncasename=Bad\ndllpath=../victim.so\nplatformname=ALL\n");
    store.ReadSelectedCase("Bad");
    TestCaseRecord record;
    record.section_name = "Bad";
    record.platform = "ALL";
    EXPECT_EQ(store.ApplyCaseChange(runner::kCaseRemove, record), -1);
    EXPECT_EQ(ReadFile(root_ + "/functions/base/victim.so"), "must stay");
    EXPECT_EQ(IniValue(Table(), "Bad", "casename"), "Bad");
    record.platform = "..";
    EXPECT_EQ(store.ApplyCaseChange(runner::kCaseRemove, record), -1);
}

}  // namespace
}  // namespace runnertest
