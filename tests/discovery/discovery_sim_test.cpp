// Arrivals and removals of simulated devices (sockets in the simulator folder) reaching a callback
// and a window as device-change messages with the right names.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <thread>

#include "platform/device_discovery.h"
#include "platform/win_window.h"

namespace vd::test {
namespace {

// A listening socket "<name>.sock", as vardo-devsim serves a device.
class FakeSimDevice {
  public:
    FakeSimDevice(const std::string& dir, const std::string& name) : path_(dir + "/" + name + ".sock") {
        Plug();
    }
    ~FakeSimDevice() { Unplug(); }
    // Binding creates the socket file, and its appearance in the folder is what discovery reports
    // as an arrival. It can be called again after Unplug, on the same path.
    void Plug() {
        fd_ = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        snprintf(address.sun_path, sizeof address.sun_path, "%s", path_.c_str());
        EXPECT_EQ(bind(fd_, reinterpret_cast<sockaddr*>(&address), sizeof address), 0) << path_;
        listen(fd_, 4);
    }
    // Does nothing when already unplugged, so the destructor may follow an explicit call. Closing
    // a Unix socket does not delete its file: without the unlink no removal would be seen, and the
    // next bind to that path would fail.
    void Unplug() {
        if (fd_ < 0) return;
        unlink(path_.c_str());
        close(fd_);
        fd_ = -1;
    }

  private:
    std::string path_;
    int fd_ = -1;
};

struct Change {
    uint32_t event;
    std::string name;
    VdGuid cls;
    uint32_t size, type;
};

// Collects changes delivered on the discovery thread.
class ChangeLog {
  public:
    // The callback holds a pointer to this log, so the log must outlive the registration it is
    // given to.
    VdDeviceChangeCallback Callback() {
        return [this](uint32_t event, const DEV_BROADCAST_DEVICEINTERFACE& r) {
            std::lock_guard lock(mutex_);
            changes_.push_back({event, r.dbcc_name, r.dbcc_classguid, r.dbcc_size, r.dbcc_devicetype});
            changed_.notify_all();
        };
    }
    // Returns true at once if enough changes have already arrived, so a change that comes before
    // the wait is not missed. It accepts more than count; tests compare the full list afterwards
    // to catch extras.
    bool WaitFor(size_t count, int timeout_ms = 5000) {
        std::unique_lock lock(mutex_);
        return changed_.wait_for(lock, std::chrono::milliseconds(timeout_ms),
                                 [&] { return changes_.size() >= count; });
    }
    // Returns a copy made under the lock, so the caller can read it while the discovery thread
    // keeps adding.
    std::vector<Change> Changes() {
        std::lock_guard lock(mutex_);
        return changes_;
    }
    // Takes the lock through Changes. It must not hold mutex_ itself, because std::mutex cannot be
    // locked twice by one thread.
    std::vector<std::pair<uint32_t, std::string>> Events() {
        std::vector<std::pair<uint32_t, std::string>> events;
        for (const Change& c : Changes()) events.emplace_back(c.event, c.name);
        return events;
    }

  private:
    std::mutex mutex_;
    std::condition_variable changed_;
    std::vector<Change> changes_;
};

using Events = std::vector<std::pair<uint32_t, std::string>>;

class SimDiscoveryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        // mkdtemp writes the final name over the X characters, so it needs a writable string.
        std::string pattern = (std::filesystem::temp_directory_path() / "vd-sim-XXXXXX").string();
        base_ = mkdtemp(pattern.data());
        dir_ = base_ + "/sim";
        std::filesystem::create_directory(dir_);
        vd_discovery_set_sim_dir(dir_.c_str());
        // This path is not created here. Registration works without it, but enumeration needs a
        // readable tree, so the enumeration test creates one.
        vd_discovery_set_sysfs_root((base_ + "/sysfs").c_str());  // no real devices in these tests
    }
    void TearDown() override {
        vd_discovery_set_sim_dir(nullptr);
        vd_discovery_set_sysfs_root(nullptr);
        std::filesystem::remove_all(base_);
    }
    std::string base_, dir_;
};

TEST_F(SimDiscoveryTest, EnumeratesSocketsOnly) {
    std::filesystem::create_directory(base_ + "/sysfs");
    std::filesystem::create_directories(base_ + "/sysfs/bus/usb/devices");
    // board-b is created first, yet board-a is expected first: the list is ordered by name, not by
    // creation.
    FakeSimDevice b(dir_, "board-b"), a(dir_, "board-a");
    // Has the right extension but is a regular file, so the file type must be checked as well as
    // the name.
    std::ofstream(dir_ + "/plain.sock") << "not a socket";
    // A real socket, left out because its name starts with a dot.
    FakeSimDevice hidden(dir_, ".hidden");
    std::vector<std::string> names;
    ASSERT_TRUE(vd_enumerate_device_interfaces(VD_GUID_FEX_DEVICE_CLASS, &names));
    EXPECT_EQ(names, (std::vector<std::string>{"sim:board-a", "sim:board-b"}));
    ASSERT_TRUE(vd_enumerate_device_interfaces(VD_GUID_ADB_INTERFACE_CLASS, &names));
    EXPECT_TRUE(names.empty()) << "simulated devices are FEL/FES devices only";
}

TEST_F(SimDiscoveryTest, PlugUnplugAndReEnumerationReachTheCallback) {
    ChangeLog fex, adb;
    HDEVNOTIFY fex_handle = vd_register_device_callback(VD_GUID_FEX_DEVICE_CLASS, fex.Callback());
    HDEVNOTIFY adb_handle = vd_register_device_callback(VD_GUID_ADB_INTERFACE_CLASS, adb.Callback());
    ASSERT_TRUE(fex_handle && adb_handle);
    {
        FakeSimDevice device(dir_, "dev0");
        // Waits for the arrival before unplugging; otherwise the device could be gone before
        // discovery had noticed it.
        ASSERT_TRUE(fex.WaitFor(1));
        // The two steps follow each other without a pause and must still be reported as a removal
        // and an arrival, not cancel out.
        device.Unplug();  // re-enumeration: the socket goes and comes back
        device.Plug();
        ASSERT_TRUE(fex.WaitFor(3));
    }
    // The fourth change comes from the destructor at the end of the block above.
    ASSERT_TRUE(fex.WaitFor(4));
    EXPECT_EQ(fex.Events(), (Events{{DBT_DEVICEARRIVAL, "sim:dev0"},
                                    {DBT_DEVICEREMOVECOMPLETE, "sim:dev0"},
                                    {DBT_DEVICEARRIVAL, "sim:dev0"},
                                    {DBT_DEVICEREMOVECOMPLETE, "sim:dev0"}}));
    Change first = fex.Changes()[0];
    EXPECT_EQ(first.cls, VD_GUID_FEX_DEVICE_CLASS);
    EXPECT_EQ(first.size, sizeof(DEV_BROADCAST_DEVICEINTERFACE));
    EXPECT_EQ(first.type, DBT_DEVTYP_DEVICEINTERFACE);
    EXPECT_TRUE(UnregisterDeviceNotification(fex_handle));
    EXPECT_FALSE(UnregisterDeviceNotification(fex_handle)) << "an ended registration is unknown";
    EXPECT_FALSE(UnregisterDeviceNotification(nullptr));

    FakeSimDevice late(dir_, "dev1");
    // There is no event to wait for when nothing should happen, so a fixed pause gives a wrong
    // callback time to show up.
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    EXPECT_EQ(fex.Changes().size(), 4u) << "nothing after the registration ended";
    // This registration was active throughout, so its empty log shows that simulated devices are
    // not reported to the ADB class.
    EXPECT_TRUE(adb.Changes().empty());
    EXPECT_TRUE(UnregisterDeviceNotification(adb_handle));
}

TEST_F(SimDiscoveryTest, FolderThatAppearsLaterBringsItsDevices) {
    // Undoes the folder made by SetUp, so that registration has to succeed with nothing to watch
    // yet.
    std::filesystem::remove(dir_);
    ChangeLog log;
    HDEVNOTIFY handle = vd_register_device_callback(VD_GUID_FEX_DEVICE_CLASS, log.Callback());
    ASSERT_NE(handle, nullptr);
    std::filesystem::create_directory(dir_);
    // The socket may be bound before discovery has noticed the new folder. The device must still
    // be reported, and just once, whether it is found by looking into the folder or by a later
    // change.
    FakeSimDevice device(dir_, "early");
    ASSERT_TRUE(log.WaitFor(1));
    EXPECT_EQ(log.Events(), (Events{{DBT_DEVICEARRIVAL, "sim:early"}}));
    device.Unplug();
    // Removes only an empty directory, so the socket file has to be unlinked first.
    std::filesystem::remove(dir_);
    ASSERT_TRUE(log.WaitFor(2));
    EXPECT_EQ(log.Events()[1], std::make_pair(uint32_t(DBT_DEVICEREMOVECOMPLETE), std::string("sim:early")));
    UnregisterDeviceNotification(handle);
}

TEST_F(SimDiscoveryTest, UnregisterFromInsideTheCallback) {
    // Shared with the callback, which may still be returning when the test has seen its effect.
    struct State {
        std::mutex mutex;
        std::condition_variable changed;
        HDEVNOTIFY handle = nullptr;
        int calls = 0;
        bool unregistered = false;
    };
    auto state = std::make_shared<State>();
    // Held across the registration so that a callback arriving early blocks until the handle is
    // stored and cannot read a null one.
    std::unique_lock lock(state->mutex);
    state->handle = vd_register_device_callback(
        VD_GUID_FEX_DEVICE_CLASS, [state](uint32_t, const DEV_BROADCAST_DEVICEINTERFACE&) {
            std::lock_guard inner(state->mutex);
            ++state->calls;
            // Runs on the thread that delivers the callback. An unregister that waited for running
            // callbacks to finish would wait for itself here and never return.
            state->unregistered = UnregisterDeviceNotification(state->handle);
            state->changed.notify_all();
        });
    ASSERT_NE(state->handle, nullptr);
    lock.unlock();
    FakeSimDevice device(dir_, "dev0");
    lock.lock();
    // The wait releases the mutex while it sleeps, which lets the callback in to count itself and
    // notify.
    ASSERT_TRUE(state->changed.wait_for(lock, std::chrono::seconds(5), [&] { return state->calls > 0; }));
    EXPECT_TRUE(state->unregistered);
    // Released before the removal so that a wrong second callback could take the mutex and be
    // counted. If it stayed locked, such a call would be blocked and go unnoticed.
    lock.unlock();
    device.Unplug();
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    lock.lock();
    EXPECT_EQ(state->calls, 1);
}

// The window form: WM_DEVICECHANGE sent to the window's thread, the record valid while handled.
std::vector<std::pair<uint32_t, std::string>>* window_events = nullptr;
// Checks the record and copies the name while the message is being handled, since the record may
// not be used afterwards. It writes to window_events without a lock because it runs on the test's
// own thread, inside the message pump.
LRESULT DeviceWindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DEVICECHANGE && lParam) {
        const auto* record = reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE*>(lParam);
        EXPECT_EQ(record->dbcc_devicetype, DBT_DEVTYP_DEVICEINTERFACE);
        EXPECT_EQ(record->dbcc_classguid, VD_GUID_FEX_DEVICE_CLASS);
        window_events->emplace_back((uint32_t)wParam, record->dbcc_name);
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

TEST_F(SimDiscoveryTest, ChangesReachAWindowAsDeviceChangeMessages) {
    Events events;
    window_events = &events;
    WNDCLASS window_class{};
    window_class.lpfnWndProc = DeviceWindowProc;
    window_class.lpszClassName = "vd_discovery_test";
    RegisterClass(&window_class);
    HWND window = CreateWindowEx(0, "vd_discovery_test", "", 0, 0, 0, 10, 10, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    DEV_BROADCAST_DEVICEINTERFACE filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = VD_GUID_FEX_DEVICE_CLASS;
    // Three requests that must be refused with a null handle: no window, a flag value other than
    // the window-handle one, and a filter of another device type.
    EXPECT_EQ(RegisterDeviceNotification(nullptr, &filter, DEVICE_NOTIFY_WINDOW_HANDLE), nullptr);
    EXPECT_EQ(RegisterDeviceNotification(window, &filter, 4), nullptr);
    DEV_BROADCAST_DEVICEINTERFACE volume = filter;
    volume.dbcc_devicetype = 2;
    EXPECT_EQ(RegisterDeviceNotification(window, &volume, DEVICE_NOTIFY_WINDOW_HANDLE), nullptr);
    HDEVNOTIFY handle = RegisterDeviceNotification(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    ASSERT_NE(handle, nullptr);
    {
        FakeSimDevice device(dir_, "board");
        // The message is handled only when this thread pumps, so a plain blocking wait would never
        // see the event.
        ASSERT_TRUE(PumpMessagesUntil([&] { return events.size() >= 1; }, 5000));
    }
    // Pumps after the block has ended, because the removal comes from the destructor of the
    // device.
    ASSERT_TRUE(PumpMessagesUntil([&] { return events.size() >= 2; }, 5000));
    EXPECT_EQ(events, (Events{{DBT_DEVICEARRIVAL, "sim:board"}, {DBT_DEVICEREMOVECOMPLETE, "sim:board"}}));
    // Ends the registration before its window is destroyed, so no change is sent to a window that
    // is gone. The class goes last, once no window uses it.
    EXPECT_TRUE(UnregisterDeviceNotification(handle));
    DestroyWindow(window);
    UnregisterClass("vd_discovery_test");
}

}  // namespace
}  // namespace vd::test
