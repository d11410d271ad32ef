// Port-path lookup on in-memory USB trees, and the tree walk over a sysfs fixture.
#include <gtest/gtest.h>

#include "../discovery/sysfs_fixture.h"
#include "platform/device_discovery.h"
#include "usb_tree.h"

namespace vd::test {
namespace {

using binder::UsbHubNode;
using binder::UsbPort;
using binder::UsbTopology;

UsbPort Device(std::vector<std::string> strings) {
    UsbPort port;
    port.kind = UsbPort::kDevice;
    port.strings = std::move(strings);
    return port;
}

UsbPort Hub(std::vector<UsbPort> ports) {
    UsbPort port;
    port.kind = UsbPort::kHub;
    port.hub = std::make_unique<UsbHubNode>();
    port.hub->ports = std::move(ports);
    return port;
}

template <typename... P>
std::vector<UsbPort> List(P&&... ports) {
    std::vector<UsbPort> list;
    (list.push_back(std::forward<P>(ports)), ...);
    return list;
}

void AddController(UsbTopology* topology, int number, std::vector<UsbPort> ports) {
    binder::UsbController controller;
    controller.number = number;
    controller.root_hub.ports = std::move(ports);
    topology->controllers.push_back(std::move(controller));
}

std::string Find(const UsbTopology& topology, const char* serial) {
    std::string path;
    return binder::FindPortPath(topology, serial, &path) ? path : "(none)";
}

TEST(PortPath, MatchesAnyStringWithoutRegardToCase) {
    UsbTopology t;
    AddController(
        &t, 0, List(UsbPort{}, Device({"Maker", "Phone", "0123ABC"}), Device({"Maker", "serial-x", "S9"})));
    EXPECT_EQ(Find(t, "0123abc"), "0#2#");
    EXPECT_EQ(Find(t, "SERIAL-X"), "0#3#") << "a product string matches too";
    EXPECT_EQ(Find(t, "absent"), "(none)");
}

TEST(PortPath, DeviceBehindTwoHubs) {
    UsbTopology t;
    AddController(&t, 1, List(UsbPort{}, UsbPort{}, Hub(List(UsbPort{}, Hub(List(Device({"deep"})))))));
    EXPECT_EQ(Find(t, "deep"), "1#3#2#1#");
}

TEST(PortPath, WalkOrderDecidesBetweenEqualStrings) {
    // Controller 0: the current hub's devices come before any hub found on it, and the hub found
    // last is searched first.
    UsbTopology t;
    AddController(&t, 0,
                  List(Hub(List(Device({"dup"}))), Hub(List(UsbPort{}, Device({"dup"}))), Device({"dup"})));
    AddController(&t, 1, List(Device({"first"})));
    EXPECT_EQ(Find(t, "dup"), "0#3#");
    t.controllers[0].root_hub.ports[2] = UsbPort{};
    EXPECT_EQ(Find(t, "dup"), "0#2#2#") << "the most recently found hub first";
    AddController(&t, 2, List(Device({"first"})));
    EXPECT_EQ(Find(t, "first"), "1#1#") << "lowest controller first";
}

TEST(PortPath, HubsBeyondThirtyTwoWaitingAreNotSearched) {
    std::vector<UsbPort> hubs;
    for (int i = 1; i <= 40; ++i) hubs.push_back(Hub(List(Device({"hub" + std::to_string(i)}))));
    UsbTopology t;
    AddController(&t, 0, std::move(hubs));
    EXPECT_EQ(Find(t, "hub32"), "0#32#1#");
    EXPECT_EQ(Find(t, "hub33"), "(none)");
}

TEST(PortPath, TreeWalkOverSysfs) {
    SysfsFixture sysfs;
    sysfs.AddUsbDevice("usb1", HubAttributes(3));
    sysfs.AddUsbDevice("1-1", HubAttributes(4));
    sysfs.AddUsbDevice("1-1.2", {{"bDeviceClass", "00"}, {"manufacturer", "Maker"}, {"serial", "PHONE01"}});
    sysfs.AddUsbInterface("1-1.2:1.0", {{"interface", "ADB Interface"}});
    sysfs.AddUsbDevice("1-3", {{"bDeviceClass", "00"}, {"product", "Camera"}});
    sysfs.AddUsbDevice("usb2", HubAttributes(2));
    sysfs.AddUsbDevice("2-1", HubAttributes(2));
    sysfs.RemoveAttribute("2-1", "maxchild");  // an unreadable hub: no ports, the walk goes on
    sysfs.AddUsbDevice("usb3", HubAttributes(1));
    sysfs.AddUsbDevice("3-1", {{"bDeviceClass", "00"}, {"serial", "LATE"}});

    UsbTopology topology;
    ASSERT_TRUE(binder::BuildUsbTopology(sysfs.root(), &topology));
    ASSERT_EQ(topology.controllers.size(), 3u);
    EXPECT_EQ(topology.controllers[0].driver_key, "0000:00:14.0");
    EXPECT_EQ(Find(topology, "phone01"), "0#1#2#");
    EXPECT_EQ(Find(topology, "ADB Interface"), "0#1#2#");
    EXPECT_EQ(Find(topology, "Camera"), "0#3#");
    EXPECT_EQ(Find(topology, "LATE"), "2#1#");

    vd_discovery_set_sysfs_root(sysfs.root().c_str());
    std::string path;
    EXPECT_TRUE(binder::LookupPortPath("PHONE01", &path));
    EXPECT_EQ(path, "0#1#2#");
    vd_discovery_set_sysfs_root(nullptr);
    EXPECT_FALSE(binder::BuildUsbTopology(sysfs.root() + "/missing", &topology));
}

}  // namespace
}  // namespace vd::test
