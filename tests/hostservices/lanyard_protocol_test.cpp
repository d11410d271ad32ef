// The adb client's framing, device-list and command-line rules, on their own.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "adb_command.h"
#include "adb_protocol.h"

namespace {

using namespace lanyard;

TEST(AdbFramingTest, RequestsCarryTheirLengthInFourHexDigits) {
    EXPECT_EQ(EncodeRequest("host:version"), "000chost:version");
    // 0xFFFF is the largest length that four digits can hold. One character more would need a
    // fifth digit, so the encoder returns no value instead of a broken frame.
    EXPECT_EQ(EncodeRequest(std::string(0xFFFF, 'x'))->substr(0, 4), "ffff");
    EXPECT_FALSE(EncodeRequest(std::string(0x10000, 'x')));
    EXPECT_FALSE(EncodeRequest(""));
}

// The digits have to be checked one by one: strtoul would skip the blank in " 001", take the sign
// in "-001" and accept the short "12".
TEST(AdbFramingTest, LengthsAreExactlyFourHexDigits) {
    struct Case {
        const char* digits;
        std::optional<size_t> value;
    } cases[] = {{"0000", 0},
                 {"001a", 26},
                 {"001A", 26},
                 {"ffff", 0xFFFF},
                 {"12", std::nullopt},
                 {"12345", std::nullopt},
                 {"00g0", std::nullopt},
                 {" 001", std::nullopt},
                 {"-001", std::nullopt}};
    for (const Case& c : cases) EXPECT_EQ(ParseLength(c.digits), c.value) << c.digits;
}

TEST(AdbDeviceListTest, ListingLinesBecomeEntries) {
    AdbDeviceList list{};
    // The first line ends in "\r\n" and its device must still come out as ready, so the carriage
    // return may not become part of the state. The last line shows that a state can hold blanks
    // and punctuation, as only the tab ends the serial. The blank line is skipped without being
    // counted as left out.
    int left_out = ParseDeviceList(
        "0123456789ABCDEF\tdevice\r\n"
        "emulator-5554\toffline\n"
        "\n"
        "no-tab-here\n"
        "\tdevice\n"
        "R58M\tunauthorized\n"
        "usb:1-2\tno permissions (user not in plugdev); see [http://x]\n",
        &list);
    EXPECT_EQ(left_out, 2);  // the line without a tab and the one without a serial
    ASSERT_EQ(list.count, 4);
    EXPECT_STREQ(list.entries[0].serial, "0123456789ABCDEF");
    EXPECT_EQ(list.entries[0].state, VD_ADB_STATE_READY);
    EXPECT_STREQ(list.entries[1].serial, "emulator-5554");
    EXPECT_NE(list.entries[1].state, VD_ADB_STATE_READY);
    EXPECT_NE(list.entries[2].state, VD_ADB_STATE_READY);
    EXPECT_STREQ(list.entries[3].serial, "usb:1-2");
    EXPECT_NE(list.entries[3].state, VD_ADB_STATE_READY);
}

TEST(AdbDeviceListTest, SerialsThatDoNotFitAndDevicesPast32AreLeftOut) {
    // A serial of 127 characters is the longest that fits; 128 is one too many.
    std::string text = std::string(127, 'a') + "\tdevice\n" + std::string(128, 'b') + "\tdevice\n";
    for (int i = 0; i < 40; ++i) text += "dev" + std::to_string(i) + "\tdevice\n";
    AdbDeviceList list{};
    // The serial of 127 characters takes the first of 32 places, which leaves 31 for dev0 to
    // dev30. The nine from dev31 to dev39 are left out, as is the serial of 128 characters.
    EXPECT_EQ(ParseDeviceList(text, &list), 1 + 9);
    ASSERT_EQ(list.count, VD_ADB_LIST_MAX);
    EXPECT_EQ(std::string(list.entries[0].serial), std::string(127, 'a'));
    EXPECT_STREQ(list.entries[1].serial, "dev0");
    EXPECT_STREQ(list.entries[31].serial, "dev30");
}

TEST(AdbDeviceListTest, AnEmptyListingGivesNoDevices) {
    AdbDeviceList list{};
    // A stale count shows that the parser resets the list and does not append to it.
    list.count = 7;
    EXPECT_EQ(ParseDeviceList("", &list), 0);
    EXPECT_EQ(list.count, 0);
}

TEST(AdbCommandLineTest, LinesMapToTransportAndService) {
    struct Case {
        const char* line;
        const char* transport;
        const char* service;  // "" = run by the adb program
    } cases[] = {
        {"adb shell cd D; echo 0x120 >dump;cat dump", "host:transport-any",
         "shell:cd D; echo 0x120 >dump;cat dump"},
        {"adb shell cd D; echo 0x120 5 >write;cat dump", "host:transport-any",
         "shell:cd D; echo 0x120 5 >write;cat dump"},
        {"  adb   -s 1234abcd   shell  ls  -l  ", "host:transport:1234abcd", "shell:ls  -l"},
        {"adb -s 1234abcd reboot efex", "host:transport:1234abcd", "reboot:efex"},
        {"ADB.EXE -d reboot", "host:transport-usb", "reboot:"},
        {"adb -e remount", "host:transport-local", "remount:"},
        {"adb remount", "host:transport-any", "remount:"},
        {"adb\tversion", "host:transport-any", ""},
        {"adb -s X install app.apk", "host:transport:X", ""},
    };
    // Blanks around the options are dropped, but those inside a shell command are kept, as in "ls
    // -l". The program name matches in upper case and with ".EXE". A transport is worked out even
    // for lines such as install, whose empty service sends them to the adb program.
    for (const Case& c : cases) {
        AdbCommandLine line;
        std::string why;
        ASSERT_TRUE(ParseCommandLine(c.line, &line, &why)) << c.line << ": " << why;
        EXPECT_EQ(line.transport, c.transport) << c.line;
        EXPECT_EQ(DeviceServiceOf(line), c.service) << c.line;
    }
}

TEST(AdbCommandLineTest, ProgramCommandsKeepTheirWordsAsAnArgumentVector) {
    AdbCommandLine line;
    std::string why;
    ASSERT_TRUE(ParseCommandLine("adb -s X push a;rm -rf b /sdcard", &line, &why));
    EXPECT_EQ(line.device_options, (std::vector<std::string>{"-s", "X"}));
    EXPECT_EQ(line.command, "push");
    // The line is split at blanks only, so "a;rm" stays one word and the semicolon never separates
    // two commands.
    EXPECT_EQ(line.args, (std::vector<std::string>{"a;rm", "-rf", "b", "/sdcard"}));
}

TEST(AdbCommandLineTest, LinesThatAreNotPlainAdbCommandsAreRefused) {
    const char* lines[] = {
        "",
        "adb",
        "   ",
        "sh -c reboot",
        "/usr/bin/adb shell ls",  // only the adb program of the settings runs
        "adbx shell ls",
        "adb -s",
        "adb -H 10.0.0.1 devices",  // the server is on the loopback address only
        "adb -P 5038 devices",
        "adb shell",  // an interactive shell never ends
        "adb shell   ",
        "adb -s X shell",
    };
    for (const char* text : lines) {
        // Both are made anew for each line, so a reason left by the previous refusal cannot pass
        // for this one's.
        AdbCommandLine line;
        std::string why;
        EXPECT_FALSE(ParseCommandLine(text, &line, &why)) << text;
        EXPECT_FALSE(why.empty()) << text;
    }
}

}  // namespace
