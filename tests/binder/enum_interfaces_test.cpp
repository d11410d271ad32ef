// EnumUsbInterfaces over a sysfs fixture: the FEL/FES devices, at most 32 entries, and the lists it
// refuses.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "../discovery/sysfs_fixture.h"
#include "binder.h"

namespace vd::test {
namespace {

class EnumTest : public ::testing::Test {
  protected:
    void SetUp() override {
        sysfs_.AddUsbDevice("usb1", HubAttributes(15));
        vd_discovery_set_sysfs_root(sysfs_.root().c_str());
        std::string pattern = (std::filesystem::temp_directory_path() / "vd-simdir-XXXXXX").string();
        sim_dir_ = mkdtemp(pattern.data());
        vd_discovery_set_sim_dir(sim_dir_.c_str());  // an empty simulator folder
        list_ = std::make_unique<DeviceList>();
        memset(list_.get(), 0, sizeof *list_);
    }
    void TearDown() override {
        vd_discovery_set_sysfs_root(nullptr);
        vd_discovery_set_sim_dir(nullptr);
        std::filesystem::remove_all(sim_dir_);
    }
    void AddFexDevices(int count) {
        for (int i = 1; i <= count; ++i) sysfs_.AddUsbDevice("1-" + std::to_string(i), FexDeviceAttributes());
    }

    SysfsFixture sysfs_;
    std::string sim_dir_;
    std::unique_ptr<DeviceList> list_;
};

TEST_F(EnumTest, ListsOnlyFexDevices) {
    AddFexDevices(2);
    sysfs_.AddUsbDevice("1-9", {{"idVendor", "18d1"}, {"idProduct", "4ee7"}});
    sysfs_.AddUsbInterface(
        "1-9:1.0", {{"bInterfaceClass", "ff"}, {"bInterfaceSubClass", "42"}, {"bInterfaceProtocol", "01"}});
    EXPECT_EQ(binder::EnumUsbInterfaces(0, 0, list_.get()), 2);
    EXPECT_STREQ(list_->names[0], "/sys/bus/usb/devices/1-1");
    EXPECT_STREQ(list_->names[1], "/sys/bus/usb/devices/1-2");
}

TEST_F(EnumTest, FortyDevicesGiveThirtyTwo) {
    AddFexDevices(40);
    EXPECT_EQ(binder::EnumUsbInterfaces(0, 0, list_.get()), 32);
    EXPECT_EQ(list_->count, 32);
}

TEST_F(EnumTest, AppendsAtTheCountItFinds) {
    AddFexDevices(5);
    list_->count = 30;
    EXPECT_EQ(binder::EnumUsbInterfaces(0, 0, list_.get()), 32);
    EXPECT_STREQ(list_->names[30], "/sys/bus/usb/devices/1-1");
}

TEST_F(EnumTest, RefusedListsAreLeftUntouched) {
    AddFexDevices(1);
    EXPECT_EQ(binder::EnumUsbInterfaces(0, 0, nullptr), -1);
    for (int count : {-1, 33, 1 << 30}) {
        list_->count = count;
        EXPECT_EQ(binder::EnumUsbInterfaces(0, 0, list_.get()), -1) << count;
        EXPECT_EQ(list_->count, count);
        EXPECT_EQ(list_->names[0][0], '\0');
    }
    list_->count = 0;
    vd_discovery_set_sysfs_root((sysfs_.root() + "/gone").c_str());
    EXPECT_EQ(binder::EnumUsbInterfaces(0, 0, list_.get()), -1) << "the device set cannot be opened";
    EXPECT_EQ(list_->count, 0);
}

}  // namespace
}  // namespace vd::test
