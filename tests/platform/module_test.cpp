#include <stdlib.h>

#include <gtest/gtest.h>

#include <string>

#include "platform/module.h"
#include "scratch_dir.h"

namespace {

struct TestModuleInterface {
    int (*Answer)(void);
    const char* (*LastGuid)(void);
    const char* (*Folder)(void);
};

// The test module lives in a folder of its own below the program directory.
class ModuleTest : public ::testing::Test {
  protected:
    void SetUp() override {
        const char* dir = getenv("VD_PROGRAM_DIR");
        ASSERT_NE(dir, nullptr) << "tests run with VD_PROGRAM_DIR set";
        program_dir = dir;
        module_dir = program_dir + "/test-modules";
        vd_set_program_dir(module_dir.c_str());
    }
    void TearDown() override { vd_set_program_dir(nullptr); }
    std::string program_dir, module_dir;
};

TEST_F(ModuleTest, WindowsNamesMapToSharedObjectsWithoutRegardToCase) {
    const std::string expected = module_dir + "/VdTestModule.so";
    for (const char* name : {"VdTestModule.dll", "vdtestmodule.DLL", "VDTESTMODULE", "VdTestModule.so",
                             "./test-modules/VdTestModule.dll"}) {
        if (name[0] == '.') {
            // A name with a folder is looked up from the current folder.
            std::string cwd = std::filesystem::current_path();
            std::filesystem::current_path(program_dir);
            EXPECT_EQ(vd_module_resolve(name), std::string("./test-modules/VdTestModule.so"));
            std::filesystem::current_path(cwd);
        } else {
            EXPECT_EQ(vd_module_resolve(name), expected) << name;
        }
    }
    EXPECT_EQ(vd_module_resolve("NoSuchModule.dll"), "");
    EXPECT_EQ(vd_module_resolve(""), "");
    EXPECT_EQ(vd_module_resolve(nullptr), "");
}

TEST_F(ModuleTest, LoadsFindsExportsAndUnloads) {
    void* module = vd_module_load("vdtestmodule.dll");
    ASSERT_NE(module, nullptr) << vd_module_error();
    using GetInterfaceFn = const TestModuleInterface* (*)(const char*);
    auto get = reinterpret_cast<GetInterfaceFn>(vd_module_symbol(module, "GetInterface"));
    ASSERT_NE(get, nullptr);
    const TestModuleInterface* table = get("guid-text");
    EXPECT_EQ(table->Answer(), 42);
    EXPECT_STREQ(table->LastGuid(), "guid-text");
    EXPECT_EQ(std::string(table->Folder()), module_dir);  // the module's own folder, not the program's
    EXPECT_EQ(vd_module_symbol(module, "NotExported"), nullptr);
    EXPECT_NE(std::string(vd_module_error()), "");
    EXPECT_EQ(vd_module_symbol(module, "answer"), nullptr);  // internal names stay hidden
    vd_module_unload(module);
    vd_module_unload(nullptr);
}

TEST_F(ModuleTest, MissingModuleFailsWithAnError) {
    EXPECT_EQ(vd_module_load("Missing.dll"), nullptr);
    EXPECT_NE(std::string(vd_module_error()).find("Missing.dll"), std::string::npos);
    ScratchDir dir;
    std::string bogus = dir.write("Bogus.so", "not an ELF file");
    EXPECT_EQ(vd_module_load(bogus.c_str()), nullptr);
    EXPECT_NE(std::string(vd_module_error()), "");
}

TEST_F(ModuleTest, ProgramDirectoryCanBeOverriddenAndRestored) {
    vd_set_program_dir("/some/where/");
    EXPECT_EQ(vd_program_dir(), "/some/where");
    vd_set_program_dir(nullptr);
    EXPECT_EQ(vd_program_dir(), program_dir);  // from VD_PROGRAM_DIR
    std::string saved = program_dir;
    unsetenv("VD_PROGRAM_DIR");
    std::string exe_dir = vd_program_dir();
    setenv("VD_PROGRAM_DIR", saved.c_str(), 1);
    EXPECT_EQ(exe_dir, std::filesystem::canonical("/proc/self/exe").parent_path().string());
    static const int marker = 0;
    EXPECT_EQ(vd_module_dir_of(&marker), exe_dir);  // this code lives in the test program
    EXPECT_EQ(vd_module_dir_of(nullptr), "");
}

}  // namespace
