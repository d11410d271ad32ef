#pragma once
// A host for the runner's page: a kit main window built from fixtures/host.xml that relays its
// notifications and messages to the view library as the main program does, with the real view
// library, device command library, binder and image decoder behind it, in a program folder of its
// own (a mirror of the build's program folder whose store and configuration are copies).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "ui/kit.h"
#include "vd/device_command.h"
#include "vd/device_list.h"
#include "vd/host_ui.h"
#include "vd/image.h"
#include "vd/transport.h"

namespace runnertest {

class HostWindow : public DuiLib::WindowImplBase {
  public:
    // The one host of the test process, created on the calling (UI) thread on first use: makes the
    // mirrored program folder, loads the modules and starts the view library on the window.
    static HostWindow& Get();
    DuiLib::CPaintManagerUI* Pm() { return &m_PaintManager; }
    const HostUiInterface* Ui() const { return ui_; }
    const DeviceCommandInterface* Command() const { return command_; }
    const DeviceListInterface* Binder() const { return binder_; }
    const ImageInterface* Image() const { return image_; }
    const FexTransportInterface* Transport() const { return transport_; }
    const std::string& ProgramDir() const { return program_dir_; }
    const std::string& RealProgramDir() const { return real_program_dir_; }
    // The UM_BUSY_STATE reports seen so far (1 busy, 0 idle), in order.
    const std::vector<int>& BusyReports() const { return busy_reports_; }
    void Notify(DuiLib::TNotifyUI& msg) override;

  protected:
    DuiLib::CDuiString GetSkinFolder() override;
    DuiLib::CDuiString GetSkinFile() override;
    DuiLib::LPCTSTR GetWindowClassName() const override { return "vd_runner_test_host"; }
    LRESULT HandleMessage(UINT uMsg, WPARAM wParam, LPARAM lParam) override;
    LRESULT HandleCustomMessage(UINT uMsg, WPARAM wParam, LPARAM lParam, BOOL& bHandled) override;

  private:
    bool LoadModules();
    const HostUiInterface* ui_ = nullptr;
    const DeviceCommandInterface* command_ = nullptr;
    const DeviceListInterface* binder_ = nullptr;
    const ImageInterface* image_ = nullptr;
    const FexTransportInterface* transport_ = nullptr;
    std::string program_dir_;
    std::string real_program_dir_;
    std::vector<int> busy_reports_;
};

// Pumps the UI thread until `done` holds or `timeout_ms` passes.
bool PumpUntil(const std::function<bool()>& done, int timeout_ms);

}  // namespace runnertest
