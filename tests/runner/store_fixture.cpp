#include "store_fixture.h"

#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/debug_output.h"
#include "platform/ini.h"
#include "platform/module.h"
#include "platform/win_dialogs.h"

namespace runnertest {

std::string ProbeModule(const char* name) {
    return std::string(RUNNER_PROBE_DIR) + "/" + name;
}

void WriteFile(const std::string& path, const std::string& content) {
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary) << content;
}

std::string ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

bool Exists(const std::string& path) {
    std::error_code ec;
    return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

std::string IniValue(const std::string& file, const char* section, const char* key) {
    char value[1024] = {0};
    vd_ini_get_string(section, key, "", value, sizeof value, file.c_str());
    return value;
}

std::vector<std::string> MessageTexts() {
    std::vector<std::string> texts;
    for (const ScriptedMessageBox& box : win_script::MessageBoxes()) texts.push_back(box.text);
    return texts;
}

void StoreTest::SetUp() {
    char pattern[] = "/tmp/vd-runner-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    root_ = pattern;
    std::filesystem::create_directories(All());
    std::filesystem::create_directories(root_ + "/config");
    std::filesystem::create_directories(root_ + "/outside");
    WriteFile(root_ + "/config/global.ini", "[global]\n");
    vd_set_program_dir(root_.c_str());
    win_script::Enable(true);
    vd_debug_set_sink([](const char*, void*) {}, nullptr);  // the scan names its folder there
}

void StoreTest::TearDown() {
    win_script::Enable(false);
    vd_debug_set_sink(nullptr, nullptr);
    vd_set_program_dir(nullptr);
    std::error_code ec;
    std::filesystem::remove_all(root_, ec);
}

}  // namespace runnertest
