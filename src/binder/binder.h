#pragma once
// CBinder: the registry of device-event handlers and their broadcast, the binder's start from
// bind.ini, and its own device-change path (messages taken on the host's thread, each handled by a
// broadcast thread of its own through the selector of the mode).
#include <condition_variable>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "bind_config.h"
#include "binder_env.h"
#include "platform/device_discovery.h"
#include "usb_select.h"
#include "vd/device_list.h"

namespace vd::binder {

// Registration of a window for device-change messages of a class; NULL on failure.
struct NotificationHooks {
    std::function<HDEVNOTIFY(void* window, const VdGuid& cls)> add;
    std::function<void(HDEVNOTIFY handle)> remove;
};
NotificationHooks DefaultNotificationHooks();

class CBinder {
  public:
    explicit CBinder(BinderEnv env, NotificationHooks hooks = DefaultNotificationHooks());
    ~CBinder();
    CBinder(const CBinder&) = delete;
    CBinder& operator=(const CBinder&) = delete;

    int InitBinder(void* window, const AdbInterface* adb, const FexTransportInterface* transport,
                   BinderHostCallback callback);
    // Stops taking messages, ends the registrations, waits for the broadcast threads, then releases
    // the selector and the handler list. Safe to call more than once; InitBinder may start afresh.
    int UninitBinder();
    int AddHandler(DeviceEventHandler handler);
    int HandleDeviceMessage(void* window, uint32_t message, uintptr_t wParam, intptr_t lParam);
    int GetItemCount();
    DeviceItem* GetItem(int index);
    void SaveItem(int index);
    int NotifyEvent(int event, DeviceItem* item);

    // What InitBinder made of bind.ini (for tests and diagnostics).
    BindConfig config() const;
    VdGuid cls_guid() const;

  private:
    void RegisterDeviceMessage();      // state_mutex_ held
    void RegisterCls1DeviceMessage();  // state_mutex_ held
    // Registers the window for one class unless *handle is set already; logs as `method`.
    void RegisterClassNotification(HDEVNOTIFY* handle, const VdGuid& cls, const std::string& text,
                                   const char* method,
                                   const char* failure);  // state_mutex_ held
    void FilterMsg(std::shared_ptr<CUSBSelectBase> selector, uint16_t change, const std::string& name);
    std::shared_ptr<CUSBSelectBase> Selector() const;

    BinderEnv env_;
    NotificationHooks hooks_;
    const LogInterface* log_ = nullptr;  // the module's log table variable; set by InitBinder

    std::mutex handlers_mutex_;  // guards handlers_
    std::vector<DeviceEventHandler> handlers_;

    mutable std::mutex state_mutex_;  // guards every field below
    std::condition_variable threads_done_;
    bool running_ = false;
    int broadcast_threads_ = 0;  // broadcast threads still running
    void* window_ = nullptr;
    const AdbInterface* adb_ = nullptr;
    const FexTransportInterface* transport_ = nullptr;
    BinderHostCallback callback_ = nullptr;
    BindConfig config_;
    std::string ini_path_;
    VdGuid cls_{};
    VdGuid cls1_{};
    bool cls1_set_ = false;
    HDEVNOTIFY cls_notify_ = nullptr;
    HDEVNOTIFY cls1_notify_ = nullptr;
    std::shared_ptr<CUSBSelectBase> selector_;
};

// The present FEL/FES devices appended to `list` (up to 32 entries in all): the count, or -1 when
// the list is NULL, its count is outside 0..32 or the device set cannot be opened (list untouched).
int EnumUsbInterfaces(int unused1, int unused2, DeviceList* list);

}  // namespace vd::binder
