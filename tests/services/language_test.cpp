#include <stdlib.h>

#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "../platform/scratch_dir.h"
#include "../platform/test_env.h"
#include "platform/codepage.h"
#include "service_module.h"
#include "vd/language.h"

namespace {

const char kLangIni[] =
    "[default]\n"
    "0=Function execute\n"
    "13=Cannot read the state of %s\n"
    "45=Left %d minute %d second\n"
    "name=not a number, ignored\n"
    "[zh_CN]\n"
    "0=功能执行\n"
    "[fr]\n"
    "0=Exécuter\n";

// Sets the language variables for one test and restores them.
class LanguageTest : public ::testing::TestWithParam<const char*> {
  protected:
    void SetUp() override {
        saved.clear();
        ASSERT_TRUE(module.loaded()) << vd_module_error();
        auto get = module.symbol<LanguageGetInterfaceFn>("GetInterface");
        ASSERT_NE(get, nullptr);
        language = get(VD_LANGUAGE_GUID);
        ASSERT_NE(language, nullptr);
        vd_codepage_set(VD_CP_UTF8);
    }
    void TearDown() override { vd_codepage_set(0); }

    ScratchDir dir;
    std::string path = dir.write("lang.ini", kLangIni);
    SavedEnvironment saved{"LANGUAGE", "LC_ALL", "LC_MESSAGES", "LANG"};
    ServiceModule module{GetParam()};
    const LanguageInterface* language = nullptr;
};

TEST_P(LanguageTest, ChoosesTheSectionOfTheUsersLanguage) {
    struct Case {
        const char* variable;
        const char* value;
        const char* text0;
        const char* text45;
    } cases[] = {
        {"LANG", "zh_CN.UTF-8", "功能执行", ""},  // only the chosen section's texts
        {"LANG", "fr_FR.UTF-8", "Exécuter", ""},  // language without region
        {"LANG", "de_DE.UTF-8", "Function execute", "Left %d minute %d second"},
        {"LANG", "C", "Function execute", "Left %d minute %d second"},
        {"LC_ALL", "zh_CN", "功能执行", ""},
        {"LANGUAGE", "fr:en", "Exécuter", ""},
    };
    for (const Case& c : cases) {
        setenv(c.variable, c.value, 1);
        EXPECT_EQ(language->LoadLanguageFile(path.c_str()), 1) << c.value;
        EXPECT_STREQ(language->GetLanguageString(0, 1), c.text0) << c.value;
        EXPECT_STREQ(language->GetLanguageString(45, 1), c.text45) << c.value;
        unsetenv(c.variable);
    }
}

TEST_P(LanguageTest, UnknownIdsGiveEmptyTextAndPointersStayValid) {
    ASSERT_EQ(language->LoadLanguageFile(path.c_str()), 1);
    EXPECT_STREQ(language->GetLanguageString(999, 1), "");
    EXPECT_STREQ(language->GetLanguageString(-1, 1), "");
    const char* before = language->GetLanguageString(13, 1);
    std::string other = dir.write("other.ini", "[default]\n13=replaced\n");
    ASSERT_EQ(language->LoadLanguageFile(other.c_str()), 1);
    EXPECT_STREQ(before, "Cannot read the state of %s");  // still readable after a reload
    EXPECT_STREQ(language->GetLanguageString(13, 1), "replaced");
    EXPECT_STREQ(language->GetLanguageString(0, 1), "");
}

TEST_P(LanguageTest, FilesWithoutUsableTextsAnswerZeroAndKeepTheTexts) {
    ASSERT_EQ(language->LoadLanguageFile(path.c_str()), 1);
    setenv("LANG", "de_DE.UTF-8", 1);
    for (std::string bad : {dir.file("missing.ini"), dir.write("empty.ini", ""),
                            dir.write("nodefault.ini", "[zh_CN]\n0=x\n"), std::string()}) {
        EXPECT_EQ(language->LoadLanguageFile(bad.c_str()), 0) << bad;
        EXPECT_STREQ(language->GetLanguageString(0, 1), "Function execute");
    }
    EXPECT_EQ(language->LoadLanguageFile(nullptr), 0);
}

TEST_P(LanguageTest, TextsComeInTheProcessCodePage) {
    setenv("LANG", "zh_CN.GBK", 1);
    ASSERT_TRUE(vd_codepage_set(936));
    ASSERT_EQ(language->LoadLanguageFile(path.c_str()), 1);
    EXPECT_STREQ(language->GetLanguageString(0, 1), "\xB9\xA6\xC4\xDC\xD6\xB4\xD0\xD0");
}

TEST_P(LanguageTest, SafeFromSeveralThreads) {
    ASSERT_EQ(language->LoadLanguageFile(path.c_str()), 1);
    std::atomic<int> wrong{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 4; ++t)
        threads.emplace_back([&] {
            for (int i = 0; i < 2000; ++i) {
                std::string text = language->GetLanguageString(13, 1);
                if (text != "Cannot read the state of %s" && text != "replaced") ++wrong;
            }
        });
    std::string other = dir.write("other.ini", "[default]\n13=replaced\n");
    for (int i = 0; i < 20; ++i) language->LoadLanguageFile(i % 2 ? path.c_str() : other.c_str());
    for (std::thread& th : threads) th.join();
    EXPECT_EQ(wrong.load(), 0);
}

// A key list longer than the reader takes (16 MiB) is cut in the middle of a name; the texts before
// the cut still load and the load ends.
TEST_P(LanguageTest, AKeyListCutInTheMiddleOfANameStillLoads) {
    std::string text = "[default]\n0=first\n";
    const std::string long_name(4000, 'n');
    for (int i = 0; i < 4300; ++i) text += "k" + std::to_string(i) + long_name + "=x\n";
    std::string huge = dir.write("huge.ini", text);
    EXPECT_EQ(language->LoadLanguageFile(huge.c_str()), 1);
    EXPECT_STREQ(language->GetLanguageString(0, 1), "first");
}

INSTANTIATE_TEST_SUITE_P(BothNames, LanguageTest, ::testing::Values("Quoin.dll", "Mullion.dll"));

TEST(LanguageModules, EachModuleKeepsItsOwnTexts) {
    ScratchDir dir;
    std::string a = dir.write("a.ini", "[default]\n1=from a\n");
    std::string b = dir.write("b.ini", "[default]\n1=from b\n");
    ServiceModule quoin("Quoin.dll"), mullion("Mullion.dll");
    auto* lq = quoin.symbol<LanguageGetInterfaceFn>("GetInterface")(nullptr);
    auto* lm = mullion.symbol<LanguageGetInterfaceFn>("GetInterface")(nullptr);
    ASSERT_EQ(lq->LoadLanguageFile(a.c_str()), 1);
    ASSERT_EQ(lm->LoadLanguageFile(b.c_str()), 1);
    EXPECT_STREQ(lq->GetLanguageString(1, 1), "from a");
    EXPECT_STREQ(lm->GetLanguageString(1, 1), "from b");
}

}  // namespace

namespace {

TEST(LanguageModules, CopiesInPlugInFoldersKeepTheirOwnTexts) {
    ScratchDir dir;
    std::string a = dir.write("a.ini", "[default]\n0=plug-in a\n");
    std::string b = dir.write("b.ini", "[default]\n0=plug-in b\n");
    std::string base = std::string(getenv("VD_PROGRAM_DIR")) + "/test-modules/";
    ServiceModule first(base + "plugin-a/Quoin.dll"), second(base + "plugin-b/Quoin.dll");
    ASSERT_TRUE(first.loaded()) << vd_module_error();
    ASSERT_TRUE(second.loaded()) << vd_module_error();
    auto* la = first.symbol<LanguageGetInterfaceFn>("GetInterface")(VD_LANGUAGE_GUID);
    auto* lb = second.symbol<LanguageGetInterfaceFn>("GetInterface")(VD_LANGUAGE_GUID);
    ASSERT_EQ(la->LoadLanguageFile(a.c_str()), 1);
    ASSERT_EQ(lb->LoadLanguageFile(b.c_str()), 1);
    EXPECT_STREQ(la->GetLanguageString(0, 1), "plug-in a");
    EXPECT_STREQ(lb->GetLanguageString(0, 1), "plug-in b");
}

}  // namespace
