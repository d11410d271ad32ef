// vardo-devsim's devices through discovery: listed by the binder's enumeration, and their plug,
// re-enumeration and unplug reaching a window as device-change messages.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <memory>

#include "binder.h"
#include "devsim_fixture.h"
#include "platform/device_discovery.h"
#include "platform/win_window.h"

namespace vd::test {
namespace {

using Events = std::vector<std::pair<uint32_t, std::string>>;
// The window procedure has no parameter for test state, so it reaches the test's vector through
// this pointer. It must be set before the window can receive a device change.
Events* seen = nullptr;

// Records the event code and a copy of the device name. Other messages, and device changes without
// a record, go to the default handling.
LRESULT Procedure(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    if (message == WM_DEVICECHANGE && lParam) {
        seen->emplace_back((uint32_t)wParam,
                           reinterpret_cast<const DEV_BROADCAST_DEVICEINTERFACE*>(lParam)->dbcc_name);
        return 0;
    }
    return DefWindowProc(window, message, wParam, lParam);
}

TEST(DevsimDiscovery, DeviceChangesReachTheWindow) {
    DevsimProcess sim;
    std::string error;
    ASSERT_TRUE(sim.Start({.names = {"board"}, .mode = "fel", .extra_args = {}}, &error)) << error;
    // Real devices stay out of this test: an empty sysfs tree.
    std::string empty = sim.Dir() + "-sysfs";
    // The directories must exist even though they stay empty, because enumeration treats an
    // unreadable tree as a failure rather than as no devices.
    std::filesystem::create_directories(empty + "/bus/usb/devices");
    vd_discovery_set_sysfs_root(empty.c_str());

    auto list = std::make_unique<DeviceList>();
    memset(list.get(), 0, sizeof *list);
    // The simulated board is already present here, before the registration below. That is why the
    // expected events start with a removal and not with an arrival.
    ASSERT_EQ(binder::EnumUsbInterfaces(0, 0, list.get()), 1);
    EXPECT_STREQ(list->names[0], "sim:board");

    Events events;
    seen = &events;
    WNDCLASS window_class{};
    window_class.lpfnWndProc = Procedure;
    window_class.lpszClassName = "vd_devsim_discovery";
    RegisterClass(&window_class);
    HWND window = CreateWindowEx(0, "vd_devsim_discovery", "", 0, 0, 0, 10, 10, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    DEV_BROADCAST_DEVICEINTERFACE filter{};
    filter.dbcc_size = sizeof filter;
    filter.dbcc_devicetype = DBT_DEVTYP_DEVICEINTERFACE;
    filter.dbcc_classguid = VD_GUID_FEX_DEVICE_CLASS;
    HDEVNOTIFY handle = RegisterDeviceNotification(window, &filter, DEVICE_NOTIFY_WINDOW_HANDLE);
    ASSERT_NE(handle, nullptr);

    // A re-enumeration: the device leaves the bus and comes back as FES.
    ASSERT_EQ(sim.Control("unplug back=100 mode=fes", "board").rfind("ok", 0), 0u);
    // Waits for the removal and the return. Messages are handled on this thread, so it has to keep
    // pumping while it waits.
    EXPECT_TRUE(PumpMessagesUntil([&] { return events.size() >= 2; }, 5000));
    // Stopping the simulator takes the board away, which gives the third event.
    EXPECT_EQ(sim.Stop(), 0);
    EXPECT_TRUE(PumpMessagesUntil([&] { return events.size() >= 3; }, 5000));
    // The name stays the same across the change to FES, so a listener can recognise the returning
    // board by it.
    EXPECT_EQ(events, (Events{{DBT_DEVICEREMOVECOMPLETE, "sim:board"},
                              {DBT_DEVICEARRIVAL, "sim:board"},
                              {DBT_DEVICEREMOVECOMPLETE, "sim:board"}}));

    EXPECT_TRUE(UnregisterDeviceNotification(handle));
    DestroyWindow(window);
    UnregisterClass("vd_devsim_discovery");
    // Drops the override before the folder it points to is deleted.
    vd_discovery_set_sysfs_root(nullptr);
    std::filesystem::remove_all(empty);
}

}  // namespace
}  // namespace vd::test
