#pragma once
// The runner plug-in as a whole: the host tables it keeps, its texts, the store, the run and the
// page, and the steps of its Init.
#include <memory>

#include "case_store.h"
#include "runner_page.h"
#include "runner_texts.h"
#include "test_run.h"

namespace runner {

class CUIEventManager {
  public:
    CUIEventManager(const HostTables& host, const std::string& language_folder);
    CUIEventManager(const CUIEventManager&) = delete;
    CUIEventManager& operator=(const CUIEventManager&) = delete;

    // The steps of Init after the tables are kept: tabs, page, device-event handler, callbacks.
    void Start();

    CaseStore& Store() { return store_; }
    TestRun& Run() { return run_; }
    RunnerPage& Page() { return page_; }
    const RunnerTexts& Texts() const { return texts_; }

  private:
    HostTables host_;
    RunnerTexts texts_;
    CaseStore store_;
    TestRun run_;
    RunnerPage page_;
};

// Init of the runner's table: keeps the first four tables and starts the runner once; always 0.
int InitRunner(const HostUiInterface* ui, const DeviceCommandInterface* command,
               const DeviceListInterface* devices, const ImageInterface* image, const AdbInterface* adb);
// Starts the one runner of the process with its language module and lang.ini from
// `language_folder` (InitRunner passes the runner module's own folder); a second call does nothing.
void StartRunner(const HostTables& host, const std::string& language_folder);
// The runner started by InitRunner (NULL before).
CUIEventManager* TheRunner();

}  // namespace runner
