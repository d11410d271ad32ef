// Device-change notifications: one discovery thread watches the udev monitor and the simulator
// folder and delivers each arrival and removal to the registrations of its class.
#include <libudev.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/inotify.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <cstring>
#include <memory>
#include <mutex>
#include <set>
#include <thread>

#include "device_discovery_internal.h"
#include "sim/sim_dir.h"

struct VdDeviceNotification {
    VdGuid cls{};
    HWND window = nullptr;            // window registrations
    VdDeviceChangeCallback callback;  // callback registrations
    std::mutex mutex;                 // guards active and busy
    std::condition_variable idle;
    bool active = true;
    int busy = 0;  // deliveries running now
};

namespace vd::discovery {
namespace {

using Registration = std::shared_ptr<VdDeviceNotification>;
using Deliver = std::function<void(const VdGuid& cls, uint32_t event, const std::string& name)>;

// The udev monitor of the real /sys (absent when the sysfs root is a fixture tree).
class UdevWatch {
  public:
    UdevWatch() {
        context_ = udev_new();
        if (!context_) return;
        monitor_ = udev_monitor_new_from_netlink(context_, "udev");
        if (!monitor_) return;
        udev_monitor_filter_add_match_subsystem_devtype(monitor_, "usb", nullptr);
        udev_monitor_filter_add_match_subsystem_devtype(monitor_, "tty", nullptr);
        if (udev_monitor_enable_receiving(monitor_) < 0) {
            udev_monitor_unref(monitor_);
            monitor_ = nullptr;
        }
    }
    ~UdevWatch() {
        if (monitor_) udev_monitor_unref(monitor_);
        if (context_) udev_unref(context_);
    }
    UdevWatch(const UdevWatch&) = delete;
    UdevWatch& operator=(const UdevWatch&) = delete;

    int fd() const { return monitor_ ? udev_monitor_get_fd(monitor_) : -1; }

    void Read(const Deliver& deliver) {
        while (udev_device* device = udev_monitor_receive_device(monitor_)) {
            Handle(device, deliver);
            udev_device_unref(device);
        }
    }

  private:
    static std::string Text(const char* s) { return s ? s : ""; }

    void Handle(udev_device* device, const Deliver& deliver) {
        std::string action = Text(udev_device_get_action(device));
        if (action != "add" && action != "remove") return;
        std::string subsystem = Text(udev_device_get_subsystem(device));
        std::string sysname = Text(udev_device_get_sysname(device));
        for (const ClassRule& rule : ClassRules()) {
            if (subsystem != rule.subsystem) continue;
            bool member;
            if (action == "add") {
                DeviceFacts facts{subsystem, Text(udev_device_get_devtype(device)), sysname,
                                  Text(udev_device_get_devpath(device)), [device](const char* attribute) {
                                      const char* v = udev_device_get_sysattr_value(device, attribute);
                                      std::string s = v ? v : "";
                                      while (!s.empty() && (s.back() == '\n' || s.back() == ' '))
                                          s.pop_back();
                                      return s;
                                  }};
                member = rule.present(facts);
            } else {
                EventFacts facts{subsystem, Text(udev_device_get_devtype(device)), sysname,
                                 Text(udev_device_get_devpath(device)), [device](const char* property) {
                                     return Text(udev_device_get_property_value(device, property));
                                 }};
                member = rule.removed(facts);
            }
            std::string name = rule.name(sysname);
            if (!member || !FitsDeviceName(name)) continue;
            // A repeated "add" of a device already reported is not a second arrival.
            std::string key = vd_guid_text(*rule.guid) + name;
            if (action == "add") {
                if (arrived_.insert(key).second) deliver(*rule.guid, DBT_DEVICEARRIVAL, name);
            } else {
                arrived_.erase(key);
                deliver(*rule.guid, DBT_DEVICEREMOVECOMPLETE, name);
            }
        }
    }

    udev* context_ = nullptr;
    udev_monitor* monitor_ = nullptr;
    std::set<std::string> arrived_;  // class and name of the devices whose arrival was reported
};

// The simulator folder: sockets that appear and go. A folder that does not exist yet is looked for
// again on every poll time-out; the sockets it holds when it appears count as arrivals.
class SimWatch {
  public:
    explicit SimWatch(std::string dir) : dir_(std::move(dir)) {
        fd_ = inotify_init1(IN_NONBLOCK | IN_CLOEXEC);
        if (AddWatch())
            for (const std::string& path : EnumerateSimDir(dir_)) known_.insert(path);
    }
    ~SimWatch() {
        if (fd_ >= 0) close(fd_);
    }
    SimWatch(const SimWatch&) = delete;
    SimWatch& operator=(const SimWatch&) = delete;

    int fd() const { return fd_; }
    bool watching() const { return watch_ >= 0; }

    // Called after each poll while the folder is missing.
    void Retry(const Deliver& deliver) {
        if (!watching() && AddWatch()) Resync(deliver);
    }

    void Read(const Deliver& deliver) {
        alignas(inotify_event) char buffer[4096];
        for (;;) {
            ssize_t n = read(fd_, buffer, sizeof buffer);
            if (n <= 0) return;
            for (char* p = buffer; p < buffer + n;) {
                auto* event = reinterpret_cast<inotify_event*>(p);
                Handle(*event, deliver);
                p += sizeof(inotify_event) + event->len;
            }
        }
    }

  private:
    bool AddWatch() {
        if (fd_ < 0) return false;
        watch_ = inotify_add_watch(
            fd_, dir_.c_str(),
            IN_CREATE | IN_MOVED_TO | IN_DELETE | IN_MOVED_FROM | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR);
        return watch_ >= 0;
    }

    void Handle(const inotify_event& event, const Deliver& deliver) {
        if (event.mask & IN_Q_OVERFLOW) {
            Resync(deliver);
            return;
        }
        if (event.mask & (IN_DELETE_SELF | IN_MOVE_SELF | IN_IGNORED)) {
            if (event.mask & IN_MOVE_SELF) inotify_rm_watch(fd_, watch_);
            watch_ = -1;
            for (const std::string& path : known_)
                deliver(VD_GUID_FEX_DEVICE_CLASS, DBT_DEVICEREMOVECOMPLETE, path);
            known_.clear();
            return;
        }
        if (event.len == 0) return;
        std::string name = vd::sim::NameFromSocketFile(event.name);
        if (name.empty()) return;
        std::string path = vd::sim::DevicePathFor(name);
        if (event.mask & (IN_CREATE | IN_MOVED_TO)) {
            struct stat st {};
            if (lstat((dir_ + "/" + event.name).c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) return;
            if (known_.insert(path).second) deliver(VD_GUID_FEX_DEVICE_CLASS, DBT_DEVICEARRIVAL, path);
        } else if (event.mask & (IN_DELETE | IN_MOVED_FROM)) {
            if (known_.erase(path)) deliver(VD_GUID_FEX_DEVICE_CLASS, DBT_DEVICEREMOVECOMPLETE, path);
        }
    }

    // Brings the known set in line with the folder, reporting the differences.
    void Resync(const Deliver& deliver) {
        std::vector<std::string> now = EnumerateSimDir(dir_);
        std::set<std::string> present(now.begin(), now.end());
        for (auto it = known_.begin(); it != known_.end();) {
            if (present.count(*it)) {
                ++it;
                continue;
            }
            deliver(VD_GUID_FEX_DEVICE_CLASS, DBT_DEVICEREMOVECOMPLETE, *it);
            it = known_.erase(it);
        }
        for (const std::string& path : now)
            if (known_.insert(path).second) deliver(VD_GUID_FEX_DEVICE_CLASS, DBT_DEVICEARRIVAL, path);
    }

    std::string dir_;
    int fd_ = -1;
    int watch_ = -1;
    std::set<std::string> known_;
};

// What the sources are built from: the sysfs root and the simulator folder in force (settings or
// environment).
std::string SourcesKey() {
    return vd_discovery_sysfs_root() + '\n' + vd_discovery_sim_dir();
}

struct Sources {
    std::unique_ptr<UdevWatch> udev;
    std::unique_ptr<SimWatch> sim;
    std::string key;
};

std::unique_ptr<Sources> BuildSources() {
    auto sources = std::make_unique<Sources>();
    sources->key = SourcesKey();
    if (vd_discovery_sysfs_root() == "/sys") sources->udev = std::make_unique<UdevWatch>();
    sources->sim = std::make_unique<SimWatch>(vd_discovery_sim_dir());
    return sources;
}

extern std::atomic<bool> watcher_gone;  // defined below, beside TheWatcher

class Watcher {
  public:
    Watcher() { wake_fd_ = eventfd(0, EFD_NONBLOCK | EFD_CLOEXEC); }
    ~Watcher() {
        std::unique_lock lock(mutex_);
        stop_ = true;
        Wake();
        lock.unlock();
        if (thread_.joinable()) thread_.join();
        if (wake_fd_ >= 0) close(wake_fd_);
        watcher_gone = true;
    }

    HDEVNOTIFY Register(Registration registration) {
        std::unique_lock lock(mutex_);
        for (;;) {
            if (!running_) {
                if (thread_.joinable()) thread_.join();  // it has committed to end: nothing left to wait for
                sources_ = BuildSources();  // before returning, so no change after the call is missed
                sources_key_ = sources_->key;
                running_ = true;
                stop_ = false;
                thread_ = std::thread([this] { Run(); });
                thread_id_ = thread_.get_id();
                break;
            }
            if (sources_key_ == SourcesKey() || OnWatcherThread()) break;
            rebuild_ = true;  // the settings changed since the thread built its sources
            Wake();
            rebuilt_.wait(lock, [this] { return !rebuild_ || !running_; });
        }
        registrations_.push_back(registration);
        return registration.get();
    }

    bool Unregister(HDEVNOTIFY handle) {
        Registration registration;
        {
            std::lock_guard lock(mutex_);
            auto it = std::find_if(registrations_.begin(), registrations_.end(),
                                   [handle](const Registration& r) { return r.get() == handle; });
            if (it == registrations_.end()) return false;
            registration = *it;
            registrations_.erase(it);
            Wake();
        }
        std::unique_lock lock(registration->mutex);
        registration->active = false;
        if (!registration->window && !OnWatcherThread())
            registration->idle.wait(lock, [&] { return registration->busy == 0; });
        return true;
    }

  private:
    bool OnWatcherThread() const { return std::this_thread::get_id() == thread_id_.load(); }

    void Wake() {
        uint64_t one = 1;
        if (wake_fd_ >= 0) (void)!write(wake_fd_, &one, sizeof one);
    }

    void Run() {
        Deliver deliver = [this](const VdGuid& cls, uint32_t event, const std::string& name) {
            Dispatch(cls, event, name);
        };
        std::unique_ptr<Sources> sources;
        for (;;) {
            {
                std::lock_guard lock(mutex_);
                if (stop_ || registrations_.empty()) {
                    running_ = false;
                    rebuilt_.notify_all();
                    return;
                }
                if (sources_) sources = std::move(sources_);
                if (rebuild_) {
                    sources = BuildSources();
                    rebuild_ = false;
                }
                sources_key_ = sources->key;
                rebuilt_.notify_all();
            }
            pollfd fds[3] = {{wake_fd_, POLLIN, 0},
                             {sources->udev ? sources->udev->fd() : -1, POLLIN, 0},
                             {sources->sim->fd(), POLLIN, 0}};
            int ready = poll(fds, 3, sources->sim->watching() ? -1 : 250);
            if (!sources->sim->watching()) sources->sim->Retry(deliver);
            if (ready <= 0) continue;
            if (fds[0].revents) {
                uint64_t count;
                (void)!read(wake_fd_, &count, sizeof count);
            }
            if (fds[1].revents) sources->udev->Read(deliver);
            if (fds[2].revents) sources->sim->Read(deliver);
        }
    }

    void Dispatch(const VdGuid& cls, uint32_t event, const std::string& name) {
        DEV_BROADCAST_DEVICEINTERFACE record{};
        record.dbcc_size = sizeof record;
        record.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
        record.dbcc_classguid = cls;
        snprintf(record.dbcc_name, sizeof record.dbcc_name, "%s", name.c_str());
        std::vector<Registration> targets;
        {
            std::lock_guard lock(mutex_);
            for (const Registration& r : registrations_)
                if (r->cls == cls) targets.push_back(r);
        }
        for (const Registration& r : targets) {
            {
                std::lock_guard lock(r->mutex);
                if (!r->active) continue;
                ++r->busy;
            }
            try {
                if (r->window)
                    SendMessage(r->window, WM_DEVICECHANGE, event, reinterpret_cast<LPARAM>(&record));
                else
                    r->callback(event, record);
            } catch (...) {
                // A callback's failure must not end the discovery thread.
            }
            std::lock_guard lock(r->mutex);
            if (--r->busy == 0) r->idle.notify_all();
        }
    }

    std::mutex mutex_;  // guards every field below but wake_fd_ and thread_id_
    std::vector<Registration> registrations_;
    std::unique_ptr<Sources> sources_;  // built by Register, handed to the thread
    std::condition_variable rebuilt_;
    std::string sources_key_;  // what the running thread's sources were built from
    bool rebuild_ = false;
    bool running_ = false;
    bool stop_ = false;
    std::thread thread_;
    std::atomic<std::thread::id> thread_id_{};  // the running thread's id, set when it starts
    int wake_fd_ = -1;
};

// Set once the watcher has been destroyed at exit: modules whose own statics end later (a binder
// ending its registrations) must find no watcher rather than a destroyed one.
std::atomic<bool> watcher_gone{false};

Watcher* TheWatcher() {
    if (watcher_gone.load()) return nullptr;
    static Watcher watcher;  // the process's one discovery thread, like the system's device manager
    return &watcher;
}

}  // namespace
}  // namespace vd::discovery

HDEVNOTIFY RegisterDeviceNotification(HWND window, const void* filter, uint32_t flags) {
    if (!window || !filter || flags != DEVICE_NOTIFY_WINDOW_HANDLE) return nullptr;
    const auto* header = static_cast<const DEV_BROADCAST_HDR*>(filter);
    if (header->dbch_devicetype != DBT_DEVTYP_DEVICEINTERFACE ||
        header->dbch_size < offsetof(DEV_BROADCAST_DEVICEINTERFACE, dbcc_name))
        return nullptr;
    try {
        auto registration = std::make_shared<VdDeviceNotification>();
        registration->cls = static_cast<const DEV_BROADCAST_DEVICEINTERFACE*>(filter)->dbcc_classguid;
        registration->window = window;
        vd::discovery::Watcher* watcher = vd::discovery::TheWatcher();
        return watcher ? watcher->Register(registration) : nullptr;
    } catch (...) {
        return nullptr;
    }
}

HDEVNOTIFY vd_register_device_callback(const VdGuid& cls, VdDeviceChangeCallback callback) {
    if (!callback) return nullptr;
    try {
        auto registration = std::make_shared<VdDeviceNotification>();
        registration->cls = cls;
        registration->callback = std::move(callback);
        vd::discovery::Watcher* watcher = vd::discovery::TheWatcher();
        return watcher ? watcher->Register(registration) : nullptr;
    } catch (...) {
        return nullptr;
    }
}

BOOL UnregisterDeviceNotification(HDEVNOTIFY handle) {
    if (!handle) return FALSE;
    try {
        vd::discovery::Watcher* watcher = vd::discovery::TheWatcher();
        return watcher && watcher->Unregister(handle) ? TRUE : FALSE;
    } catch (...) {
        return FALSE;
    }
}
