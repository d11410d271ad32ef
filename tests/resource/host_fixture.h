#pragma once
// Test support for the view library: a small main window built from fixtures/host.xml that relays
// its notifications and messages to HostUiInterface as the main program does, a headless tree for
// the container tests, and a helper that runs a call on a worker thread while the UI thread pumps.
#include <gtest/gtest.h>

#include <chrono>
#include <future>
#include <string>
#include <thread>

#include "res_manager.h"
#include "ui/kit.h"
#include "vd/host_ui.h"

namespace viewtest {

// Where skins are read from: the program directory's skin folder (what the program uses), else the
// source tree's.
std::string SkinFolder();
// A fixture file of tests/resource/fixtures.
std::string FixturePath(const char* name);

// The process's main window, created once on the calling thread (the UI thread), with InitViews
// called on its paint manager.
class HostWindow : public DuiLib::WindowImplBase {
  public:
    // The one host window of the test process (created on first use, never destroyed).
    static HostWindow& Get();
    const HostUiInterface* Ui() const { return m_ui; }
    DuiLib::CPaintManagerUI* Pm() { return &m_PaintManager; }

    void Notify(DuiLib::TNotifyUI& msg) override;

  protected:
    DuiLib::CDuiString GetSkinFolder() override;
    DuiLib::CDuiString GetSkinFile() override;
    DuiLib::LPCTSTR GetWindowClassName() const override { return "vd_views_test_host"; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

  private:
    const HostUiInterface* m_ui = nullptr;
};

// A main-window tree without a window, and a manager of its own on it (a "new manager").
struct HeadlessViews {
    DuiLib::CPaintManagerUI pm;
    vd::resource::CResManager manager;
    HeadlessViews();
    ~HeadlessViews();
};

// Runs `call` on a new thread while this (UI) thread serves messages, so that calls the worker
// sends to the main window are run here. Fails the test (and answers a default value) after 10 s.
template <typename F>
auto OnWorker(F call) -> decltype(call()) {
    using R = decltype(call());
    std::packaged_task<R()> task(std::move(call));
    std::future<R> result = task.get_future();
    std::thread worker(std::move(task));
    bool done = PumpMessagesUntil(
        [&] { return result.wait_for(std::chrono::seconds(0)) == std::future_status::ready; }, 10000);
    EXPECT_TRUE(done) << "the worker's call did not finish within 10 s";
    if (!done) {
        worker.detach();
        return R{};
    }
    worker.join();
    return result.get();
}

}  // namespace viewtest
