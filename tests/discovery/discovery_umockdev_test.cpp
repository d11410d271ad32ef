// The libudev path under umockdev: enumeration of a mocked sysfs (more than 32 FEL devices give
// 32 from the binder), and hot plug through mocked uevents reaching a registered callback, with
// removals matched by the event's properties. The program starts itself again under
// umockdev-run, which preloads the mock of /sys and of the uevent socket.
#include <gtest/gtest.h>
#include <umockdev.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <fstream>
#include <iterator>
#include <memory>
#include <mutex>

#include "binder.h"
#include "platform/device_discovery.h"

namespace vd::test {
namespace {

// Before main: outside the mock, run this same program with its arguments under umockdev-run.
const bool kInMock = [] {
    if (umockdev_in_mock_environment()) return true;
    const char* runner = UMOCKDEV_RUN;
    if (access(runner, X_OK) != 0) return false;
    std::ifstream in("/proc/self/cmdline");
    std::string all((std::istreambuf_iterator<char>(in)), {});
    std::vector<std::string> words;
    for (size_t at = 0; at < all.size(); at = all.find('\0', at) + 1) words.emplace_back(all.c_str() + at);
    char self[4096];
    ssize_t n = readlink("/proc/self/exe", self, sizeof self - 1);
    if (n <= 0 || words.empty()) return false;
    self[n] = '\0';
    std::vector<char*> argv = {const_cast<char*>(runner), const_cast<char*>("--"), self};
    for (size_t i = 1; i < words.size(); ++i) argv.push_back(words[i].data());
    argv.push_back(nullptr);
    // The mock's preload library comes before a sanitizer's runtime; tell the runtime it may.
    std::string asan = getenv("ASAN_OPTIONS") ? getenv("ASAN_OPTIONS") : "";
    setenv("ASAN_OPTIONS", (asan + (asan.empty() ? "" : ":") + "verify_asan_link_order=0").c_str(), 1);
    execv(runner, argv.data());
    return false;  // could not start it: the tests skip
}();

class UmockdevTest : public ::testing::Test {
  protected:
    void SetUp() override {
        if (!kInMock || !umockdev_in_mock_environment()) GTEST_SKIP() << "needs umockdev-run";
        testbed_ = umockdev_testbed_new();
        vd_discovery_set_sysfs_root(nullptr);  // the real path: libudev on /sys, mocked
        gchar* root = umockdev_testbed_get_root_dir(testbed_);
        sim_dir_ = std::string(root) + "/no-simulator";
        g_free(root);
        vd_discovery_set_sim_dir(sim_dir_.c_str());
    }
    void TearDown() override {
        if (testbed_) g_object_unref(testbed_);
        vd_discovery_set_sim_dir(nullptr);
    }

    std::string AddFexDevice(const std::string& sysname) {
        gchar* path = umockdev_testbed_add_device(testbed_, "usb", sysname.c_str(), nullptr, "idVendor",
                                                  "c0de", "idProduct", "efe8", nullptr, "DEVTYPE",
                                                  "usb_device", "PRODUCT", "c0de/efe8/100", nullptr);
        std::string syspath = path ? path : "";
        g_free(path);
        return syspath;
    }
    std::string AddAdbInterface(const std::string& sysname) {
        gchar* path =
            umockdev_testbed_add_device(testbed_, "usb", sysname.c_str(), nullptr, "bInterfaceClass", "ff",
                                        "bInterfaceSubClass", "42", "bInterfaceProtocol", "01", nullptr,
                                        "DEVTYPE", "usb_interface", "INTERFACE", "255/66/1", nullptr);
        std::string syspath = path ? path : "";
        g_free(path);
        return syspath;
    }

    UMockdevTestbed* testbed_ = nullptr;
    std::string sim_dir_;
};

TEST_F(UmockdevTest, MoreThanThirtyTwoDevicesGiveThirtyTwo) {
    for (int i = 1; i <= 40; ++i) ASSERT_FALSE(AddFexDevice("1-" + std::to_string(i)).empty());
    g_free(umockdev_testbed_add_device(testbed_, "usb", "2-1", nullptr, "idVendor", "18d1", "idProduct",
                                       "4ee7", nullptr, "DEVTYPE", "usb_device", nullptr));
    std::vector<std::string> names;
    ASSERT_TRUE(vd_enumerate_device_interfaces(VD_GUID_FEX_DEVICE_CLASS, &names));
    EXPECT_EQ(names.size(), 40u);
    for (const std::string& name : names) EXPECT_EQ(name.rfind("/sys/bus/usb/devices/1-", 0), 0u) << name;
    auto list = std::make_unique<DeviceList>();
    memset(list.get(), 0, sizeof *list);
    EXPECT_EQ(binder::EnumUsbInterfaces(0, 0, list.get()), 32);
}

struct Seen {
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<std::pair<uint32_t, std::string>> events;
    bool WaitFor(size_t n) {
        std::unique_lock lock(mutex);
        return changed.wait_for(lock, std::chrono::seconds(5), [&] { return events.size() >= n; });
    }
};

TEST_F(UmockdevTest, HotPlugReachesTheCallbackOncePerChange) {
    Seen fex, adb;
    auto record = [](Seen* seen) {
        return [seen](uint32_t event, const DEV_BROADCAST_DEVICEINTERFACE& r) {
            std::lock_guard lock(seen->mutex);
            seen->events.emplace_back(event, r.dbcc_name);
            seen->changed.notify_all();
        };
    };
    HDEVNOTIFY fex_handle = vd_register_device_callback(VD_GUID_FEX_DEVICE_CLASS, record(&fex));
    HDEVNOTIFY adb_handle = vd_register_device_callback(VD_GUID_ADB_INTERFACE_CLASS, record(&adb));
    ASSERT_TRUE(fex_handle && adb_handle);

    std::string board = AddFexDevice("3-1");  // adding a device sends its "add"
    std::string phone = AddAdbInterface("3-2:1.1");
    umockdev_testbed_uevent(testbed_, board.c_str(), "add");  // a repeated "add" is no second arrival
    ASSERT_TRUE(fex.WaitFor(1));
    ASSERT_TRUE(adb.WaitFor(1));
    umockdev_testbed_uevent(testbed_, board.c_str(), "remove");
    umockdev_testbed_uevent(testbed_, phone.c_str(), "remove");
    ASSERT_TRUE(fex.WaitFor(2));
    ASSERT_TRUE(adb.WaitFor(2));
    using Events = std::vector<std::pair<uint32_t, std::string>>;
    EXPECT_EQ(fex.events, (Events{{DBT_DEVICEARRIVAL, "/sys/bus/usb/devices/3-1"},
                                  {DBT_DEVICEREMOVECOMPLETE, "/sys/bus/usb/devices/3-1"}}));
    EXPECT_EQ(adb.events, (Events{{DBT_DEVICEARRIVAL, "/sys/bus/usb/devices/3-2:1.1"},
                                  {DBT_DEVICEREMOVECOMPLETE, "/sys/bus/usb/devices/3-2:1.1"}}));
    UnregisterDeviceNotification(fex_handle);
    UnregisterDeviceNotification(adb_handle);
}

}  // namespace
}  // namespace vd::test
