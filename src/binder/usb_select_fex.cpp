// The FEL-stage selector and the multi selector.
#include <strings.h>

#include <algorithm>
#include <condition_variable>
#include <thread>

#include "bind_config.h"
#include "fel_stage.h"
#include "usb_select.h"

namespace vd::binder {

namespace {
// One stage query, shared by the waiting thread and its worker. The worker may outlive the wait:
// it then touches nothing but this job, which the last of the two releases.
struct StageJob {
    // Handles devices in USB-boot mode by the stage they report. The stage query may block, so an
    // arrival runs it on a detached worker and waits for a limited time; the answer picks the
    // event and adds an item, which a removal later finds by device name. The multi selector
    // chains this selector with the simple one, each keeping its own list and lock.
    std::mutex mutex;  // guards every field below
    std::condition_variable done_signal;
    bool done = false;
    int result = -1;
    int stage = 0;
    uint32_t hardware_id = 0;
    StageQueryCancel cancel;  // has a lock of its own
};
}  // namespace

bool CUSBSelectFex::QueryStage(const char* name, int* result, int* stage, uint32_t* hardware_id) {
    auto job = std::make_shared<StageJob>();
    auto query = context_.env->stage_query;
    const FexTransportInterface* transport = context_.transport;
    // The worker owns a share of the job and a copy of the name, because the caller's string may
    // be gone once the wait has ended.
    std::thread([job, query, transport, device = std::string(name)] {
        int stage_out = 0;
        uint32_t id_out = 0;
        int r = -1;
        // An exception that left the thread function would terminate the process, so it becomes
        // result -1.
        try {
            r = query ? query(transport, device.c_str(), &stage_out, &id_out, &job->cancel) : -1;
        } catch (...) {
            r = -1;
        }
        std::lock_guard lock(job->mutex);
        job->result = r;
        job->stage = stage_out;
        job->hardware_id = id_out;
        job->done = true;
        job->done_signal.notify_all();
    }).detach();
    std::unique_lock lock(job->mutex);
    // The wait ends as soon as done is set, or after five steps: with a step of 1000 ms that is
    // about 5 seconds.
    for (int step = 0; step < 5 && !job->done; ++step)
        job->done_signal.wait_for(lock, std::chrono::milliseconds(context_.env->stage_wait_step_ms),
                                  [&] { return job->done; });
    if (!job->done) {
        // The worker needs this lock to store its result, so it is released before Cancel. A
        // result that arrives later is dropped.
        lock.unlock();
        job->cancel.Cancel();  // closing its handle ends the worker's pending transfer
        return false;
    }
    *result = job->result;
    *stage = job->stage;
    *hardware_id = job->hardware_id;
    return true;
}

bool CUSBSelectFex::GetPluginUsbPort(int* event, const char* name, DeviceItem* item) {
    int result = -1, stage = 0;
    uint32_t hardware_id = 0;
    // Without an answer *event stays as it was; an answer that names no known stage sets
    // USB_EVENT_FAILED below.
    if (!QueryStage(name, &result, &stage, &hardware_id)) {
        if (context_.env->message_box)
            context_.env->message_box("无法连接设备,请重置设备状态后再插入设备", "警告");
        return false;
    }
    if (result != 0 || (stage != kStageFel && stage != kStageFes)) {
        VD_LOG(log(), VD_LOG_INFO, "USBSelectFex", "CUSBSelectFex::GetPluginUsbPort",
               "GetCurrentStage Fail not FEL, go try FES..., stage = %u, return = %d", (unsigned)stage,
               result);
        *event = USB_EVENT_FAILED;
        return false;
    }
    *event = stage == kStageFel ? USB_EVENT_PLUGIN_FEL : USB_EVENT_PLUGIN_FES;
    // The lock is taken after the query, so a silent device does not hold up removals.
    std::lock_guard lock(mutex_);
    DeviceItem added{};
    added.index = (int)items_.size();
    CopyField(added.dbcc_name, name);
    added.iHardwareID = hardware_id;
    items_.push_back(added);
    *item = added;
    return true;
}

bool CUSBSelectFex::GetPlugoutUsbPort(int* /*event*/, const char* name, DeviceItem* item) {
    std::lock_guard lock(mutex_);
    auto gone = std::find_if(items_.begin(), items_.end(),
                             [&](const DeviceItem& it) { return strcasecmp(it.dbcc_name, name) == 0; });
    if (gone == items_.end()) return false;
    // Copied first, because erase invalidates the iterator.
    last_removed_ = *gone;
    items_.erase(gone);
    *item = last_removed_;
    return true;
}

CUSBSelectMulti::CUSBSelectMulti(SelectorContext context)
    : CUSBSelectBase(context), simple_(context), fex_(context) {}

// Both parts have their own limit and adb pointer; without these calls they would stay at 1 and
// null.
void CUSBSelectMulti::Init(int max, const AdbInterface* adb) {
    CUSBSelectBase::Init(max, adb);
    simple_.Init(max, adb);
    fex_.Init(max, adb);
}

bool CUSBSelectMulti::GetPluginUsbPort(int* event, const char* name, DeviceItem* item) {
    // The FEL-stage part runs when the simple one returns false. An event set by the simple part
    // then remains unless the second one overwrites it.
    return simple_.GetPluginUsbPort(event, name, item) || fex_.GetPluginUsbPort(event, name, item);
}

bool CUSBSelectMulti::GetPlugoutUsbPort(int* event, const char* name, DeviceItem* item) {
    // The FEL-stage part matches by name and so takes only an item of its own. The simple part,
    // when it has adb, ignores the name and takes an item whose serial is no longer listed, so
    // asking it first could drop the wrong one.
    return fex_.GetPlugoutUsbPort(event, name, item) || simple_.GetPlugoutUsbPort(event, name, item);
}

}  // namespace vd::binder
