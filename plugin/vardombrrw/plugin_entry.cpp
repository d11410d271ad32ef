// VardoMbrRW: the test-case library that lists the MBR partitions of a device in FES. Its read runs
// on a worker of its own, which is always joined before the library can be unloaded.
#include <platform/win_dialogs.h>
#include <platform/win_window.h>
#include <vd/export.h>
#include <vd/plugin.h>

#include <atomic>
#include <chrono>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "case_library.h"
#include "mbr_lister.h"

namespace {

struct Worker {
    std::thread thread;
    std::atomic<bool> done{false};
};

// Waits for a worker, serving calls sent to this thread meanwhile: the worker's message boxes and
// list updates go to the UI thread, which may be the one waiting here.
void Finish(Worker& worker) {
    while (!worker.done.load()) {
        if (WaitMessage(20)) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    if (worker.thread.joinable()) worker.thread.join();
}

// The library-wide state its table demands: the tables of Init and the worker of the last run.
struct Library {
    std::mutex lock;  // guards everything below
    CaseHostTables host;
    ResultCallback callback = nullptr;
    std::unique_ptr<Worker> worker;

    // Unloading the library runs this: the worker's code must not go while it runs.
    ~Library() {
        if (worker) Finish(*worker);
    }
};

Library& State() {
    static Library library;
    return library;
}

template <size_t N>
std::string Text(const char (&field)[N]) {
    return std::string(field, strnlen(field, N));
}

int Init(const HostUiInterface* ui, const DeviceCommandInterface* command, const DeviceListInterface* devices,
         const ImageInterface* image, const AdbInterface* /*adb: not given to test-case libraries*/) {
    try {
        Library& library = State();
        std::lock_guard<std::mutex> hold(library.lock);
        library.host.Keep(ui, command, devices, image);
    } catch (...) {
    }
    return 0;
}

int Run(RunContext* context, ResultCallback callback) {
    try {
        if (callback == nullptr) MessageBox(nullptr, "1", "2", MB_OK);
        if (context == nullptr) return 0;
        Library& library = State();
        std::lock_guard<std::mutex> hold(library.lock);
        // One worker at a time: the one of an earlier run ends before the next starts.
        if (library.worker) Finish(*library.worker);
        library.callback = callback;
        CUIEventManager::Job job;
        job.device_name = Text(context->device_name);
        job.image_path = Text(context->image_path);
        job.callback = callback;
        job.tables = library.host.Reader();
        auto worker = std::make_unique<Worker>();
        Worker* w = worker.get();
        w->thread = std::thread([w, job = std::move(job)] {
            try {
                CUIEventManager::RWThead_s(job);
            } catch (...) {
            }
            w->done.store(true);
        });
        library.worker = std::move(worker);
    } catch (...) {
    }
    return 0;
}

const PluginInterface kTable = {Init, Run, nullptr, nullptr};

}  // namespace

VD_EXPORT const PluginInterface* GetInterface(const void* /*unused*/) {
    return &kTable;
}
