#pragma once
// A program folder of its own for a test: "<tmp>/functions/base/ALL" and "<tmp>/config", set as the
// program directory while the fixture lives, with message boxes and file dialogs scripted.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace runnertest {

// The folder of the probe test-case libraries built for these tests.
std::string ProbeModule(const char* name);
// Writes a file (creating its folder).
void WriteFile(const std::string& path, const std::string& content);
std::string ReadFile(const std::string& path);
bool Exists(const std::string& path);
// A value of an INI file ("" when missing).
std::string IniValue(const std::string& file, const char* section, const char* key);
// The texts of the message boxes shown since scripting was turned on.
std::vector<std::string> MessageTexts();

class StoreTest : public ::testing::Test {
  protected:
    void SetUp() override;
    void TearDown() override;
    std::string All() const { return root_ + "/functions/base/ALL/"; }
    std::string Table() const { return All() + "Config.ini"; }
    std::string Outside(const std::string& name) const { return root_ + "/outside/" + name; }
    std::string root_;
};

}  // namespace runnertest
