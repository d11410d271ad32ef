#include "runner.h"

#include <atomic>

#include "platform/module.h"

namespace runner {

namespace {

// The one runner of the process: made by the first Init, kept for the life of the process. The
// device-event handler and the result callback take no user value, so they reach it through this.
std::atomic<CUIEventManager*> g_runner{nullptr};

int UsbEventHandler(const FexTransportInterface*, int event, DeviceItem* item) {
    CUIEventManager* runner = g_runner.load();
    if (!runner) return 0;
    try {
        return runner->Run().UsbEvent(event, item);
    } catch (...) {
        return 0;
    }
}

}  // namespace

CUIEventManager::CUIEventManager(const HostTables& host, const std::string& language_folder)
    : host_(host), run_(host, texts_), page_(host, texts_, store_, run_) {
    texts_.Load(language_folder);
    store_.clear_property_pane = [this] {
        if (host_.ui) host_.ui->GetPropertyLayout(1);
    };
    store_.release_last_library = [this] { run_.ReleaseLastLibrary(); };
}

void CUIEventManager::Start() {
    std::string shown = texts_.Text(kTextPageName);
    host_.ui->AppendRousorceTab(0, RUNNER_NAME, shown.c_str(), "default_testlist.xml");
    host_.ui->AppendTab("default_workspace", "ListTab", RUNNER_NAME, shown.c_str(), nullptr);
    page_.SetUpPage();
    if (host_.devices && host_.devices->AddHandler) host_.devices->AddHandler(UsbEventHandler);
    host_.ui->RegisterNotifyCallback(RunnerPage::NotifyThunk, &page_);
    host_.ui->RegisterMessageCallback(RunnerPage::MessageThunk, &page_);
}

void StartRunner(const HostTables& host, const std::string& language_folder) {
    if (g_runner.load() || !host.ui) return;  // once; without the view library there is no page
    auto* runner = new CUIEventManager(host, language_folder);
    g_runner.store(runner);
    SetResultTarget(&runner->Run());
    runner->Start();
}

int InitRunner(const HostUiInterface* ui, const DeviceCommandInterface* command,
               const DeviceListInterface* devices, const ImageInterface* image,
               const AdbInterface* /*adb: not read*/) {
    try {
        // The runner's own folder (where its language module lies), else the program directory.
        std::string folder = vd_this_module_dir();
        if (folder.empty()) folder = vd_program_dir();
        StartRunner(HostTables{ui, command, devices, image}, folder);
    } catch (...) {
        // Init reports no failure.
    }
    return 0;
}

CUIEventManager* TheRunner() {
    return g_runner.load();
}

}  // namespace runner
