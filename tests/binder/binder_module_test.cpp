// The built modules: Pintle's nine-slot table and Barbican's enumeration, loaded as the main
// program loads them.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "../discovery/sysfs_fixture.h"
#include "platform/device_discovery.h"
#include "platform/module.h"
#include "platform/win_window.h"
#include "vd/device_list.h"

namespace vd::test {
namespace {

std::vector<int>* order = nullptr;
int First(const FexTransportInterface*, int event, DeviceItem* item) {
    order->push_back(1);
    EXPECT_EQ(event, USB_EVENT_PLUGIN_FES);
    EXPECT_STREQ(item->dbcc_name, "sim:board");
    return 0;
}
int Second(const FexTransportInterface*, int, DeviceItem*) {
    order->push_back(2);
    return 1;
}
int Third(const FexTransportInterface*, int, DeviceItem*) {
    order->push_back(3);
    return 0;
}

template <typename Table>
const Table* Load(const char* name) {
    void* module = vd_module_load(name);
    EXPECT_NE(module, nullptr) << name << ": " << vd_module_error();
    if (!module) return nullptr;
    auto get = reinterpret_cast<const Table* (*)(const void*)>(vd_module_symbol(module, "GetInterface"));
    EXPECT_NE(get, nullptr);
    return get ? get(nullptr) : nullptr;
}

TEST(BinderModules, PintleBroadcastsAndBarbicanEnumerates) {
    const DeviceListInterface* binder = Load<DeviceListInterface>("pintle.dll");
    const DeviceEnumInterface* enumerator = Load<DeviceEnumInterface>("Barbican.dll");
    ASSERT_TRUE(binder && enumerator);
    EXPECT_EQ(binder, Load<DeviceListInterface>("pintle.dll")) << "one static table";

    std::vector<int> calls;
    order = &calls;
    binder->AddHandler(First);
    binder->AddHandler(Second);
    binder->AddHandler(Third);
    EXPECT_EQ(binder->InitBinder(nullptr, nullptr, nullptr, nullptr), 0);
    DeviceItem item{};
    strcpy(item.dbcc_name, "sim:board");
    EXPECT_EQ(binder->NotifyEvent(USB_EVENT_PLUGIN_FES, &item), 0);
    EXPECT_EQ(calls, (std::vector<int>{1, 2}));
    EXPECT_EQ(binder->GetItemCount(), 0);
    EXPECT_EQ(binder->GetItem(0), nullptr);

    SysfsFixture sysfs;
    sysfs.AddUsbDevice("usb1", HubAttributes(2));
    sysfs.AddUsbDevice("1-2", FexDeviceAttributes());
    vd_discovery_set_sysfs_root(sysfs.root().c_str());
    vd_discovery_set_sim_dir((sysfs.root() + "/no-sim").c_str());
    auto a = std::make_unique<DeviceList>();
    auto b = std::make_unique<DeviceList>();
    memset(a.get(), 0, sizeof *a);
    memset(b.get(), 0, sizeof *b);
    EXPECT_EQ(binder->EnumUsbInterfaces(0, 0, a.get()), 1);
    EXPECT_EQ(enumerator->EnumUsbInterfaces(0, 0, b.get()), 1);
    EXPECT_EQ(memcmp(a.get(), b.get(), sizeof *a), 0);
    EXPECT_STREQ(a->names[0], "/sys/bus/usb/devices/1-2");
    vd_discovery_set_sysfs_root(nullptr);
    vd_discovery_set_sim_dir(nullptr);

    EXPECT_EQ(binder->UninitBinder(), 0);
    calls.clear();
    EXPECT_EQ(binder->NotifyEvent(USB_EVENT_PLUGIN_FES, &item), 0);
    EXPECT_TRUE(calls.empty()) << "the handler list is released";
}

// The main program never stops the binder: the process ends with its registrations in place.
TEST(BinderModules, ProcessEndsWithTheBinderRunning) {
    const DeviceListInterface* binder = Load<DeviceListInterface>("pintle.dll");
    ASSERT_NE(binder, nullptr);
    WNDCLASS window_class{};
    window_class.lpfnWndProc = DefWindowProc;
    window_class.lpszClassName = "vd_binder_host";
    RegisterClass(&window_class);
    HWND window = CreateWindowEx(0, "vd_binder_host", "", 0, 0, 0, 10, 10, nullptr, nullptr);
    ASSERT_NE(window, nullptr);
    EXPECT_EQ(binder->InitBinder(window, nullptr, nullptr, nullptr), 0);
}

}  // namespace
}  // namespace vd::test
