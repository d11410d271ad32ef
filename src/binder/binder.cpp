// The binder object: start from bind.ini, handler registry and broadcast, device-change path.
#include "binder.h"

#include <cstring>
#include <thread>

#include "platform/module.h"
#include "platform/win_messages.h"
#include "platform/win_window.h"

namespace vd::binder {

namespace {
thread_local bool on_broadcast_thread = false;

constexpr size_t kMaxBroadcastName = 1025;
}  // namespace

NotificationHooks DefaultNotificationHooks() {
    NotificationHooks hooks;
    hooks.add = [](void* window, const VdGuid& cls) {
        DEV_BROADCAST_DEVICEINTERFACE filter{};
        filter.dbcc_size = sizeof filter;
        filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        filter.dbcc_classguid = cls;
        return RegisterDeviceNotification(static_cast<HWND>(window), &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    };
    hooks.remove = [](HDEVNOTIFY handle) { UnregisterDeviceNotification(handle); };
    return hooks;
}

CBinder::CBinder(BinderEnv env, NotificationHooks hooks) : env_(std::move(env)), hooks_(std::move(hooks)) {
    cls_ = VD_GUID_ADB_INTERFACE_CLASS;
}

CBinder::~CBinder() {
    UninitBinder();
}

int CBinder::InitBinder(void* window, const AdbInterface* adb, const FexTransportInterface* transport,
                        BinderHostCallback callback) {
    std::lock_guard lock(state_mutex_);
    if (running_) {  // started already: the registration says so, nothing is redone
        RegisterDeviceMessage();
        return 0;
    }
    if (!log_ && env_.load_log) {
        log_ = env_.load_log();
        if (log_ && log_->InitLog) log_->InitLog(&log_, nullptr, "gudgeon");
    }
    window_ = window;
    adb_ = adb;
    transport_ = transport;
    callback_ = callback;
    ini_path_ = env_.ini_path.empty() ? vd_program_dir() + "/bind.ini" : env_.ini_path;
    config_ = ReadBindConfig(ini_path_);
    cls_ = VD_GUID_ADB_INTERFACE_CLASS;
    if (!config_.cls_text.empty())
        vd_guid_parse(config_.cls_text.c_str(), &cls_);  // a bad text keeps the default
    cls1_ = VdGuid{};
    cls1_set_ = false;
    if (config_.mode == kModeMulti && !config_.cls1_text.empty()) {
        cls1_set_ = vd_guid_parse(config_.cls1_text.c_str(), &cls1_);
        RegisterCls1DeviceMessage();
    }
    RegisterDeviceMessage();
    SelectorContext context{&env_, &log_, transport_, ini_path_};
    selector_ = MakeSelector(config_.mode, context);
    selector_->Init(config_.max, adb_);
    running_ = true;
    return 0;
}

void CBinder::RegisterDeviceMessage() {
    RegisterClassNotification(&cls_notify_, cls_, config_.cls_text, "CBinder::RegisterDeviceMessage",
                              "register device message filter failed!");
}

void CBinder::RegisterCls1DeviceMessage() {
    RegisterClassNotification(&cls1_notify_, cls1_, config_.cls1_text, "CBinder::RegisterCls1DeviceMessage",
                              "register cls1 device message filter failed!");
}

void CBinder::RegisterClassNotification(HDEVNOTIFY* handle, const VdGuid& cls, const std::string& text,
                                        const char* method, const char* failure) {
    if (*handle) {
        VD_LOG(log_, VD_LOG_ERROR, "Binder", method, "device message already register, do not redo.");
        return;
    }
    *handle = hooks_.add ? hooks_.add(window_, cls) : nullptr;
    if (*handle)
        VD_LOG(log_, VD_LOG_INFO, "Binder", method, "register device message for class guid=%s",
               text.c_str());
    else
        VD_LOG(log_, VD_LOG_ERROR, "Binder", method, "%s", failure);
}

int CBinder::UninitBinder() {
    HDEVNOTIFY handles[2] = {nullptr, nullptr};
    {
        std::lock_guard lock(state_mutex_);
        running_ = false;  // no further message is taken
        handles[0] = cls_notify_;
        handles[1] = cls1_notify_;
        cls_notify_ = cls1_notify_ = nullptr;
    }
    for (HDEVNOTIFY handle : handles)
        if (handle && hooks_.remove) hooks_.remove(handle);
    // A handler running on a broadcast thread may stop the binder: that thread does not wait for itself.
    // A handler may also wait for this thread's window: sent messages are served while waiting.
    int own = on_broadcast_thread ? 1 : 0;
    std::unique_lock lock(state_mutex_);
    while (broadcast_threads_ > own) {
        if (threads_done_.wait_for(lock, std::chrono::milliseconds(20),
                                   [&] { return broadcast_threads_ <= own; }))
            break;
        lock.unlock();
        WaitMessage(20);
        lock.lock();
    }
    selector_.reset();
    window_ = nullptr;
    adb_ = nullptr;
    callback_ = nullptr;
    config_ = BindConfig{};
    lock.unlock();
    std::lock_guard handlers_lock(handlers_mutex_);
    handlers_.clear();
    return 0;
}

int CBinder::AddHandler(DeviceEventHandler handler) {
    std::lock_guard lock(handlers_mutex_);
    handlers_.push_back(handler);
    return 0;
}

int CBinder::NotifyEvent(int event, DeviceItem* item) {
    if (!item) return 0;  // events without an item reach no handler
    std::vector<DeviceEventHandler> handlers;
    {
        std::lock_guard lock(handlers_mutex_);
        handlers = handlers_;
    }
    const FexTransportInterface* transport;
    {
        std::lock_guard lock(state_mutex_);
        transport = transport_;
    }
    // Called outside the lock: a handler may wait for the UI thread.
    for (DeviceEventHandler handler : handlers)
        if (handler && handler(transport, event, item) != 0) break;
    return 0;
}

std::shared_ptr<CUSBSelectBase> CBinder::Selector() const {
    std::lock_guard lock(state_mutex_);
    return selector_;
}

int CBinder::GetItemCount() {
    auto selector = Selector();
    return selector ? selector->Count() : 0;
}

DeviceItem* CBinder::GetItem(int index) {
    auto selector = Selector();
    return selector ? selector->GetItem(index) : nullptr;
}

void CBinder::SaveItem(int index) {
    if (auto selector = Selector()) selector->Save(index);
}

int CBinder::HandleDeviceMessage(void* /*window*/, uint32_t message, uintptr_t wParam, intptr_t lParam) {
    if (message != WM_DEVICECHANGE || lParam == 0) return 0;
    if (wParam != DBT_DEVICEARRIVAL && wParam != DBT_DEVICEREMOVECOMPLETE) return 0;
    const auto* header = reinterpret_cast<const DEV_BROADCAST_HDR*>(lParam);
    if (header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE ||
        header->dbch_size < offsetof(DEV_BROADCAST_DEVICEINTERFACE, dbcc_name))
        return 0;
    const auto* record = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE*>(lParam);
    // The name is read only within the record's own size.
    size_t room = header->dbch_size - offsetof(DEV_BROADCAST_DEVICEINTERFACE, dbcc_name);
    std::string name(record->dbcc_name, strnlen(record->dbcc_name, std::min(room, kMaxBroadcastName)));
    std::shared_ptr<CUSBSelectBase> selector;
    {
        std::lock_guard lock(state_mutex_);
        if (!running_) return 0;
        bool ours = record->dbcc_classguid == cls_ || (cls1_set_ && record->dbcc_classguid == cls1_);
        if (!ours) return 0;
        selector = selector_;
        ++broadcast_threads_;
    }
    try {
        std::thread([this, selector, change = (uint16_t)wParam, name] {
            on_broadcast_thread = true;
            try {
                FilterMsg(selector, change, name);
            } catch (...) {
                // A failed broadcast is dropped; the thread still reports its end.
            }
            std::lock_guard lock(state_mutex_);
            --broadcast_threads_;
            threads_done_.notify_all();
        }).detach();
    } catch (...) {
        std::lock_guard lock(state_mutex_);
        --broadcast_threads_;
        threads_done_.notify_all();
    }
    return 0;
}

void CBinder::FilterMsg(std::shared_ptr<CUSBSelectBase> selector, uint16_t change, const std::string& name) {
    int event;
    DeviceItem item{};
    bool found;
    if (change == DBT_DEVICEARRIVAL) {
        event = USB_EVENT_PLUGIN;
        found = selector->GetPluginUsbPort(&event, name.c_str(), &item);
    } else {
        event = USB_EVENT_PLUGOUT;
        found = selector->GetPlugoutUsbPort(&event, name.c_str(), &item);
    }
    if (!found) {
        VD_LOG(log_, VD_LOG_ERROR, "Binder", "CBinder::FilterMsg", "can not find changed usb port");
        return;
    }
    NotifyEvent(event, &item);
    BinderHostCallback callback;
    void* window;
    {
        std::lock_guard lock(state_mutex_);
        callback = callback_;
        window = window_;
    }
    if (callback) callback(window, event, &item, 0);
}

BindConfig CBinder::config() const {
    std::lock_guard lock(state_mutex_);
    return config_;
}

VdGuid CBinder::cls_guid() const {
    std::lock_guard lock(state_mutex_);
    return cls_;
}

int EnumUsbInterfaces(int /*unused1*/, int /*unused2*/, DeviceList* list) {
    if (!list || list->count < 0 || list->count > VD_DEVICE_LIST_MAX) return -1;
    std::vector<std::string> names;
    if (!vd_enumerate_device_interfaces(VD_GUID_FEX_DEVICE_CLASS, &names)) return -1;
    for (const std::string& name : names) {
        if (list->count >= VD_DEVICE_LIST_MAX) break;
        CopyField(list->names[list->count], name.c_str());
        ++list->count;
    }
    return list->count;
}

}  // namespace vd::binder
