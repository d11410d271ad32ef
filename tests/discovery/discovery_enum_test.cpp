// Class GUID texts and the enumeration of each class over a sysfs fixture.
#include <gtest/gtest.h>

#include "platform/device_discovery.h"
#include "sysfs_fixture.h"

namespace vd::test {
namespace {

TEST(Guid, ParsesBracedAndBareTextsOfEitherCase) {
    VdGuid g{};
    ASSERT_TRUE(vd_guid_parse("{0e57c50f-0ccc-4ad2-a895-93c5ed119860}", &g));
    EXPECT_EQ(g, VD_GUID_FEX_DEVICE_CLASS);
    ASSERT_TRUE(vd_guid_parse("F72FE0D4-CBCB-407D-8814-9ED673D0DD6B", &g));
    EXPECT_EQ(g, VD_GUID_ADB_INTERFACE_CLASS);
    EXPECT_EQ(vd_guid_text(VD_GUID_COMPORT_CLASS), "{86E0D1E0-8089-11D0-9CE4-08003E301F73}");
    // In turn: empty, closing brace missing, one digit short, a trailing character, a wrong
    // separator, and a letter that is not a hex digit.
    for (const char* bad :
         {"", "{0E57C50F-0CCC-4AD2-A895-93C5ED119860", "0E57C50F-0CCC-4AD2-A895-93C5ED11986",
          "{0E57C50F-0CCC-4AD2-A895-93C5ED119860}x", "{0E57C50F+0CCC-4AD2-A895-93C5ED119860}",
          "{0E57C50G-0CCC-4AD2-A895-93C5ED119860}"}) {
        // Starts from a known GUID to show that a failed parse leaves its output as it was, with
        // no half-parsed fields.
        VdGuid untouched = VD_GUID_COMPORT_CLASS;
        EXPECT_FALSE(vd_guid_parse(bad, &untouched)) << bad;
        EXPECT_EQ(untouched, VD_GUID_COMPORT_CLASS) << bad;
    }
    EXPECT_FALSE(vd_guid_parse(nullptr, &g));
}

class EnumerationTest : public ::testing::Test {
  protected:
    // Builds a tree with both matches and near misses for each class, so that a filter that is too
    // loose shows up as an extra name.
    void SetUp() override {
        sysfs_.AddUsbDevice("usb1", HubAttributes(4));
        sysfs_.AddUsbDevice("1-1", FexDeviceAttributes());
        sysfs_.AddUsbDevice("1-2", {{"idVendor", "C0DE"}, {"idProduct", "EFE8"}});  // upper case too
        sysfs_.AddUsbDevice("1-3", {{"idVendor", "c0de"}, {"idProduct", "efe9"}});  // another product
        sysfs_.AddUsbDevice("1-4", {{"idVendor", "18d1"}, {"idProduct", "4ee7"}});
        sysfs_.AddUsbInterface(
            "1-4:1.0",
            {{"bInterfaceClass", "ff"}, {"bInterfaceSubClass", "42"}, {"bInterfaceProtocol", "01"}});
        // Same device as the interface above but with class values other than ff/42/01, so it must
        // not be listed as ADB.
        sysfs_.AddUsbInterface(
            "1-4:1.1",
            {{"bInterfaceClass", "08"}, {"bInterfaceSubClass", "06"}, {"bInterfaceProtocol", "50"}});
        sysfs_.AddUsbInterface("1-3:1.0", {{"bInterfaceClass", "ff"}, {"bInterfaceSubClass", "00"}});
        // This port hangs off a USB interface and is listed. ttyS0 below has no parent device and
        // is left out of the COM port class.
        sysfs_.AddTty("ttyUSB0", "1-3:1.0");
        sysfs_.AddTty("ttyS0", "");
        vd_discovery_set_sysfs_root(sysfs_.root().c_str());
        // Points at a folder that does not exist, so simulators running on the machine cannot add
        // names to the lists.
        vd_discovery_set_sim_dir((sysfs_.root() + "/no-simulator").c_str());
    }
    void TearDown() override {
        vd_discovery_set_sysfs_root(nullptr);
        vd_discovery_set_sim_dir(nullptr);
    }

    // The vector starts with a stale entry, so each comparison also proves that enumeration
    // replaces the contents instead of appending.
    std::vector<std::string> List(const VdGuid& cls) {
        std::vector<std::string> names = {"stale"};
        EXPECT_TRUE(vd_enumerate_device_interfaces(cls, &names));
        return names;
    }

    SysfsFixture sysfs_;
};

TEST_F(EnumerationTest, EachClassListsItsMembers) {
    EXPECT_EQ(List(VD_GUID_FEX_DEVICE_CLASS),
              (std::vector<std::string>{"/sys/bus/usb/devices/1-1", "/sys/bus/usb/devices/1-2"}));
    EXPECT_EQ(List(VD_GUID_ADB_INTERFACE_CLASS), (std::vector<std::string>{"/sys/bus/usb/devices/1-4:1.0"}));
    EXPECT_EQ(List(VD_GUID_COMPORT_CLASS), (std::vector<std::string>{"/dev/ttyUSB0"}));
    // An unknown class still counts as success, since List expects true; only the list is empty.
    EXPECT_TRUE(List(VdGuid{1, 2, 3, {4}}).empty()) << "an unknown class has no members";
}

// Failure is told apart from an empty result by the return value, and the stale entry is cleared
// here as well. A null output vector also fails.
TEST_F(EnumerationTest, UnreadableTreeIsAFailure) {
    vd_discovery_set_sysfs_root((sysfs_.root() + "/nothing").c_str());
    std::vector<std::string> names = {"stale"};
    EXPECT_FALSE(vd_enumerate_device_interfaces(VD_GUID_FEX_DEVICE_CLASS, &names));
    EXPECT_TRUE(names.empty());
    EXPECT_FALSE(vd_enumerate_device_interfaces(VD_GUID_FEX_DEVICE_CLASS, nullptr));
}

// Shows the order of precedence: an explicit root first, then VD_SYSFS_ROOT, then /sys. SetUp has
// set an explicit root, so it must be cleared before the variable can take effect.
TEST_F(EnumerationTest, SettingsFallBackToTheEnvironment) {
    vd_discovery_set_sysfs_root(nullptr);
    setenv("VD_SYSFS_ROOT", sysfs_.root().c_str(), 1);
    EXPECT_EQ(vd_discovery_sysfs_root(), sysfs_.root());
    EXPECT_EQ(List(VD_GUID_FEX_DEVICE_CLASS).size(), 2u);
    // The environment belongs to the whole process, so the variable must not stay set for later
    // tests.
    unsetenv("VD_SYSFS_ROOT");
    EXPECT_EQ(vd_discovery_sysfs_root(), "/sys");
}

}  // namespace
}  // namespace vd::test
