#pragma once
// A binder on scripted neighbours, with its own bind.ini in a temporary folder.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <memory>

#include "binder_fakes.h"

namespace vd::test {

class BinderTest : public ::testing::Test {
  protected:
    void SetUp() override {
        std::string pattern = (std::filesystem::temp_directory_path() / "vd-binder-XXXXXX").string();
        dir_ = mkdtemp(pattern.data());
        ini_path_ = dir_ + "/bind.ini";
        LogRecorder::Instance().Clear();
        BroadcastRecorder::Instance().Clear();
        ScriptedAdb::Instance().Reset();
    }
    void TearDown() override {
        if (binder_) binder_->UninitBinder();
        binder_.reset();
        std::error_code ignored;
        std::filesystem::remove_all(dir_, ignored);
    }

    void WriteIni(const std::string& text) { std::ofstream(ini_path_) << text; }
    std::string ReadIni() {
        std::ifstream in(ini_path_);
        return std::string(std::istreambuf_iterator<char>(in), {});
    }

    // Starts a binder with the recorder as its one handler; `adb` NULL starts it without adb.
    binder::CBinder& Start(const AdbInterface* adb = ScriptedAdb::Instance().table(),
                           BinderHostCallback callback = nullptr) {
        binder::NotificationHooks hooks;
        hooks.add = [this](void*, const VdGuid& cls) {
            std::lock_guard lock(script_.mutex);
            registered_.push_back(cls);
            return reinterpret_cast<HDEVNOTIFY>(registered_.size());
        };
        hooks.remove = [this](HDEVNOTIFY) {
            std::lock_guard lock(script_.mutex);
            ++unregistered_;
        };
        binder_ = std::make_unique<binder::CBinder>(ScriptedEnv(&script_, ini_path_), hooks);
        binder_->AddHandler(&BroadcastRecorder::Handler);
        binder_->InitBinder(window(), adb, &transport_, callback);
        return *binder_;
    }

    // Hands the binder a device-change message, as a host window would.
    void Change(uintptr_t code, const std::string& name, const VdGuid& cls) {
        DEV_BROADCAST_DEVICEINTERFACE record = Record(cls, name);
        binder_->HandleDeviceMessage(nullptr, WM_DEVICECHANGE, code, reinterpret_cast<intptr_t>(&record));
    }
    void Arrive(const std::string& name, const VdGuid& cls = VD_GUID_ADB_INTERFACE_CLASS) {
        Change(DBT_DEVICEARRIVAL, name, cls);
    }
    void Leave(const std::string& name, const VdGuid& cls = VD_GUID_ADB_INTERFACE_CLASS) {
        Change(DBT_DEVICEREMOVECOMPLETE, name, cls);
    }

    // Waits until every broadcast thread has ended, by stopping the binder.
    void Drain() { binder_->UninitBinder(); }

    static void* window() { return reinterpret_cast<void*>(0x5150); }

    std::string dir_;
    std::string ini_path_;
    Script script_;
    std::vector<VdGuid> registered_;
    int unregistered_ = 0;
    FexTransportInterface transport_{};
    std::unique_ptr<binder::CBinder> binder_;
};

}  // namespace vd::test
