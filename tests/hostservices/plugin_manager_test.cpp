// The plug-in manager: which folders count as plug-ins, what each Init receives, and what is
// skipped with a log line.
#include <dlfcn.h>
#include <stdlib.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../platform/scratch_dir.h"
#include "platform/debug_output.h"
#include "platform/module.h"
#include "vd/plugin_manager.h"

namespace {

struct InitCall {
    std::string folder;
    std::vector<const void*> tables;
    std::thread::id thread;
};

struct Recorder {
    std::mutex lock;  // protects calls and log
    std::vector<InitCall> calls;
    std::string log;
};

Recorder& recorder() {
    static Recorder r;
    return r;
}

}  // namespace

// Called by the fake plug-ins' Init.
extern "C" __attribute__((visibility("default"))) void HsRecordPluginInit(const char* folder,
                                                                          const void* const tables[5]) {
    std::lock_guard<std::mutex> guard(recorder().lock);
    recorder().calls.push_back({std::filesystem::path(folder).filename().string(),
                                std::vector<const void*>(tables, tables + 5), std::this_thread::get_id()});
}

namespace {

namespace fs = std::filesystem;

class PluginManagerTest : public ::testing::Test {
  protected:
    void SetUp() override {
        {
            std::lock_guard<std::mutex> guard(recorder().lock);
            recorder().calls.clear();
            recorder().log.clear();
        }
        setenv("VD_LOG_FILE", dir.file("vardo.log").c_str(), 1);
        vd_debug_set_sink(
            [](const char* text, void*) {
                std::lock_guard<std::mutex> guard(recorder().lock);
                recorder().log += text;
            },
            nullptr);
        // A program directory of our own, with its own copies of the modules: each test starts with
        // a manager (and plug-ins) that have never run.
        fs::path bin = getenv("VD_PROGRAM_DIR");
        fs::copy_file(bin / "VardoPluginManager.so", dir.file("VardoPluginManager.so"));
        fs::copy_file(bin / "Gimlet.so", dir.file("Gimlet.so"));
        vd_set_program_dir(dir.path().c_str());
        manager_module = vd_module_load(dir.file("VardoPluginManager.so").c_str());
        ASSERT_NE(manager_module, nullptr) << vd_module_error();
        auto get =
            reinterpret_cast<PluginManagerGetInterfaceFn>(vd_module_symbol(manager_module, "GetInterface"));
        ASSERT_NE(get, nullptr);
        manager = get(nullptr);
        ASSERT_NE(manager, nullptr);
    }
    void TearDown() override {
        vd_set_program_dir(nullptr);
        vd_debug_set_sink(nullptr, nullptr);
        unsetenv("VD_LOG_FILE");
    }

    // Places fixture module `fixture` as plugins/<folder>/<file>.
    std::string AddPlugin(const std::string& fixture, const std::string& folder, const std::string& file) {
        fs::create_directories(dir.file("plugins/" + folder));
        std::string target = dir.file("plugins/" + folder + "/" + file);
        fs::copy_file(fs::path(HS_FIXTURE_DIR) / (fixture + ".so"), target);
        return target;
    }
    static bool IsLoaded(const std::string& path) {
        void* handle = dlopen(path.c_str(), RTLD_NOW | RTLD_NOLOAD);
        if (handle) dlclose(handle);
        return handle != nullptr;
    }
    static std::vector<InitCall> Calls() {
        std::lock_guard<std::mutex> guard(recorder().lock);
        return recorder().calls;
    }
    static std::string Log() {
        std::lock_guard<std::mutex> guard(recorder().lock);
        return recorder().log;
    }

    ScratchDir dir;
    void* manager_module = nullptr;
    const PluginManagerInterface* manager = nullptr;
    // Distinct stand-ins for the five host tables; the plug-ins only pass them on.
    char tables[5] = {};
    HostInterfaceBlock block{reinterpret_cast<const HostUiInterface*>(&tables[0]),
                             reinterpret_cast<const DeviceCommandInterface*>(&tables[1]),
                             reinterpret_cast<const DeviceListInterface*>(&tables[2]),
                             reinterpret_cast<const ImageInterface*>(&tables[3]),
                             reinterpret_cast<const AdbInterface*>(&tables[4])};
};

TEST_F(PluginManagerTest, StartsEveryPluginFolderInOrderWithTheFiveTables) {
    AddPlugin("HsFakePluginGood", "beta", "BETA.so");  // base name matched without case
    AddPlugin("HsFakePluginGood", "Alpha", "Alpha.so");
    std::string refuses = AddPlugin("HsFakePluginRefuses", "Refuses", "Refuses.so");
    std::string no_init = AddPlugin("HsFakePluginNoInit", "NoInit", "NoInit.so");
    AddPlugin("HsFakePluginNoEntry", "NoEntry", "NoEntry.so");
    dir.write("plugins/Broken/Broken.so", "not a module");
    fs::create_directories(dir.file("plugins/Empty"));
    AddPlugin("HsFakePluginGood", ".Hidden", ".Hidden.so");
    fs::copy_file(fs::path(HS_FIXTURE_DIR) / "HsFakePluginGood.so", dir.file("plugins/Stray.so"));

    EXPECT_EQ(manager->InitPluginManager(&block), 2);

    std::vector<InitCall> calls = Calls();
    ASSERT_EQ(calls.size(), 3u);
    EXPECT_EQ(calls[0].folder, "Alpha");
    EXPECT_EQ(calls[1].folder, "Refuses");
    EXPECT_EQ(calls[2].folder, "beta");
    for (const InitCall& call : calls) {
        EXPECT_EQ(call.thread, std::this_thread::get_id()) << call.folder;
        ASSERT_EQ(call.tables.size(), 5u);
        for (int i = 0; i < 5; ++i) EXPECT_EQ(call.tables[i], &tables[i]) << call.folder << " table " << i;
    }
    // A plug-in whose Init ran stays loaded even when it refused; one that never got that far goes.
    EXPECT_TRUE(IsLoaded(refuses));
    EXPECT_FALSE(IsLoaded(no_init));
    std::string log = Log();
    for (const char* name : {"\"Broken\"", "\"Empty\"", "\"NoEntry\"", "\"NoInit\"", "\"Refuses\""})
        EXPECT_NE(log.find(name), std::string::npos) << name << " in\n" << log;
}

TEST_F(PluginManagerTest, PluginsAreStartedOncePerProcess) {
    AddPlugin("HsFakePluginGood", "Alpha", "Alpha.so");
    EXPECT_EQ(manager->InitPluginManager(nullptr), -1);  // refused without using up the start
    EXPECT_EQ(manager->InitPluginManager(&block), 1);
    EXPECT_EQ(manager->InitPluginManager(&block), -1);
    EXPECT_EQ(Calls().size(), 1u);
}

TEST_F(PluginManagerTest, NoPluginFolderStartsNothing) {
    EXPECT_EQ(manager->InitPluginManager(&block), 0);
    EXPECT_TRUE(Calls().empty());
}

}  // namespace
