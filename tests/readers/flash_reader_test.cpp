// The flash reader test case through its table, against a simulated device in FES.
#include <sys/stat.h>

#include <array>
#include <fstream>

#include <platform/win_dialogs.h>

#include "reader_fixture.h"

namespace readers_test {
namespace {

const Box kReadOk{"读数据成功!", "提示"};
const Box kFileOk{"读数据成功,数据已写到指定文件!", "提示"};
const Box kReadFailed{"读数据失败!", "错误"};
const Box k20M{"不支持读取大于20M的数据！ ", "警告"};
const Box k5M{"不支持大于5M的数据读写!", "错误"};

class FlashReaderTest : public ReaderTest {
  protected:
    void SetUp() override {
        ReaderTest::SetUp();
        if (HasFatalFailure()) return;
        InitLibrary(library.table());
    }
    // A case property file with these sections (name, row label, value); "global" is plain text.
    std::string CaseFile(const std::vector<std::array<std::string, 3>>& rows) {
        const std::string path = scratch / "case.ini";
        std::ofstream out(path, std::ios::trunc);
        for (const auto& [section, label, value] : rows) {
            out << "[" << section << "]\n";
            if (section != "global") out << "name=" << label << "\n";
            out << "value=" << value << "\n";
        }
        return path;
    }
    std::string CaseIni(const std::string& start, const std::string& size, const std::string& save = "") {
        std::vector<std::array<std::string, 3>> rows = {{"start", "起始地址", start},
                                                        {"size", "读取大小", size}};
        if (!save.empty()) rows.push_back({"save", "存储路径", save});
        return CaseFile(rows);
    }
    // Runs the case as the runner does and answers the run block afterwards.
    RunContext RunCase(const std::string& ini, const std::string& image = "") {
        RunContext context = Context(ini, image);
        EXPECT_EQ(library.table()->Run(&context, RecordResult), 0);
        return context;
    }
    // The results with a tab name (the first call carries none).
    std::vector<Result> Shown() {
        std::vector<Result> all = Results(), shown;
        EXPECT_FALSE(all.empty());
        if (!all.empty()) {
            EXPECT_FALSE(all[0].has_tab);
            EXPECT_EQ(all[0].length, 6);
            EXPECT_EQ(std::string(reinterpret_cast<const char*>(all[0].data.data())), "false");
        }
        for (size_t i = 1; i < all.size(); ++i) shown.push_back(all[i]);
        return shown;
    }

    ReaderModule library{"VardoFlashRW.so"};
};

TEST_F(FlashReaderTest, ReadsARangeIntoTheHexViewAndFillsTheRunBlock) {
    WriteFlash(64, Pattern(300 * 1024, 1));
    const RunContext context = RunCase(CaseIni("0x00000040", "200000"));
    const std::vector<Result> shown = Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].tab, "default_hex_tab");
    ASSERT_EQ(shown[0].length, 200000);
    std::vector<uint8_t> flash = ReadFlash(64 * 512, 200000);
    EXPECT_EQ(shown[0].data, flash) << "the bytes equal the simulated flash";
    EXPECT_EQ(Boxes(), std::vector<Box>{kReadOk});
    EXPECT_STREQ(context.start_address, "0x00000040");
    EXPECT_EQ(context.read_size, 200000);
}

TEST_F(FlashReaderTest, ReadsUpTo20MiBIntoAFileAndRefusesMore) {
    const std::vector<uint8_t> data = Pattern(20 * 1024 * 1024, 2);
    WriteFlash(2048, data);
    const std::string file = scratch / "dump.bin";
    RunCase(CaseIni("800", "20971520", file));
    EXPECT_EQ(Boxes(), std::vector<Box>{kFileOk});
    EXPECT_EQ(rabbet_test::ReadBytes(file), data);
    EXPECT_EQ(Shown().size(), 0u) << "a saved read is not shown";

    Fresh();
    const std::string refused = scratch / "refused.bin";
    RunCase(CaseIni("800", "20971521", refused));
    EXPECT_EQ(Boxes(), std::vector<Box>{k20M});
    struct stat info;
    EXPECT_NE(stat(refused.c_str(), &info), 0) << "nothing is read or written";
}

TEST_F(FlashReaderTest, ReadsAPartitionNamedInTheImagesMbr) {
    WriteFlash(0x800, Pattern(8192, 3));
    WriteFlash(0x1000, Pattern(8192, 4));
    const std::string image = MakeImage(
        {{"boot", "DISK", 0x1000, 64}, {"private", "DISK", 0x800, 32}, {"private", "DISK", 0x4000, 32}});
    struct Case {
        const char* start;
        uint32_t sector;  // 0: the read fails
    } cases[] = {{"boot", 0x1000}, {"private", 0x800}, {"PRIVATE", 0x800}, {"Boot", 0x1000}, {"nothere", 0},
                 {"", 0},          {"0xZZ", 0},        {"0x", 0}};
    for (const Case& c : cases) {
        Fresh();
        RunCase(CaseIni(c.start, "4096"), image);
        if (c.sector == 0) {
            EXPECT_EQ(Boxes(), std::vector<Box>{kReadFailed}) << c.start;
            EXPECT_EQ(Shown().size(), 0u) << c.start;
            continue;
        }
        EXPECT_EQ(Boxes(), std::vector<Box>{kReadOk}) << c.start;
        const std::vector<Result> shown = Shown();
        ASSERT_EQ(shown.size(), 1u) << c.start;
        EXPECT_EQ(shown[0].data, ReadFlash(uint64_t{c.sector} * 512, 4096)) << c.start;
    }
}

TEST_F(FlashReaderTest, HexTextsAreAddressesWithoutTheImage) {
    WriteFlash(0, Pattern(4096, 5));
    WriteFlash(0xabc, Pattern(4096, 6));
    struct Case {
        const char* start;
        uint32_t sector;
    } cases[] = {{"0", 0}, {"0x0", 0}, {"0x00000000", 0}, {"abc", 0xabc}, {"0XABC", 0xabc}};
    for (const Case& c : cases) {
        Fresh();
        RunCase(CaseIni(c.start, "1024"), scratch / "no-such-image.img");
        EXPECT_EQ(Boxes(), std::vector<Box>{kReadOk}) << c.start;
        const std::vector<Result> shown = Shown();
        ASSERT_EQ(shown.size(), 1u) << c.start;
        EXPECT_EQ(shown[0].data, ReadFlash(uint64_t{c.sector} * 512, 1024)) << c.start;
    }
}

TEST_F(FlashReaderTest, SizeLimitsOfTheHexView) {
    struct Case {
        const char* size;
        int32_t shown;  // -1: refused
    } cases[] = {{"5242880", 5242880}, {"5242881", -1}, {"0", 0},
                 {"0x100", 0},         {"12abc", 12},   {"99999999999", -2}};
    for (const Case& c : cases) {
        Fresh();
        RunCase(CaseIni("0", c.size));
        const std::vector<Result> shown = Shown();
        if (c.shown == -2) {
            EXPECT_EQ(Boxes(), std::vector<Box>{k20M}) << c.size;
        } else if (c.shown < 0) {
            EXPECT_EQ(Boxes(), std::vector<Box>{k5M}) << c.size;
            EXPECT_TRUE(shown.empty()) << c.size;
        } else {
            EXPECT_EQ(Boxes(), std::vector<Box>{kReadOk}) << c.size;
            ASSERT_EQ(shown.size(), 1u) << c.size;
            EXPECT_EQ(shown[0].length, c.shown) << c.size;
            EXPECT_EQ(shown[0].tab, "default_hex_tab");
        }
    }
}

TEST_F(FlashReaderTest, PropertyRowsFollowTheirRules) {
    WriteFlash(0x20, Pattern(4096, 7));
    // [global] is no row wherever it stands; a later row overrides an earlier one; only "edit"
    // rows count; section names longer than any fixed buffer are all read.
    const std::string long_name(120, 'x');
    const std::string ini = CaseFile({{"global", "", "1"},
                                      {"a" + long_name, "起始地址", "0x99"},
                                      {"global2", "读取大小", "4"},
                                      {"b" + long_name, "这是起始地址", "0x20"},
                                      {"global", "", "2"},
                                      {"c" + long_name, "读取大小 (字节)", "512"}});
    {
        std::ofstream out(ini, std::ios::app);
        out << "[button]\ntype=save_button\nname=存储路径\nvalue=" << (scratch / "not-used.bin") << "\n";
    }
    RunCase(ini);
    const std::vector<Result> shown = Shown();
    ASSERT_EQ(shown.size(), 1u);
    EXPECT_EQ(shown[0].data, ReadFlash(0x20 * 512, 512));
    EXPECT_EQ(Boxes(), std::vector<Box>{kReadOk});
}

TEST_F(FlashReaderTest, FailuresShowTheirBoxAndNeverCrash) {
    // No start-address row: an empty start names no partition.
    RunCase(CaseFile({{"size", "读取大小", "16"}}));
    EXPECT_EQ(Boxes(), std::vector<Box>{kReadFailed});

    // A missing case file: no rows, so no start.
    Fresh();
    RunCase(scratch / "missing.ini");
    EXPECT_EQ(Boxes(), std::vector<Box>{kReadFailed});

    // A save file that cannot be written is a failure, not a success.
    Fresh();
    RunCase(CaseIni("0", "512", scratch / "no-folder/dump.bin"));
    EXPECT_EQ(Boxes(), (std::vector<Box>{{"数据写入文件失败!", "错误"}}));

    // A device that cannot be reached, and a short and a failed second piece of a read (after the
    // verify of the connect, the flash switch-on and the first piece).
    for (const char* fault : {"refuse-open", "short at=4", "fail at=4", "bad-status at=4"}) {
        devsim.Control("clear-faults");
        ASSERT_EQ(devsim.Control(std::string("fault ") + fault).rfind("ok", 0), 0u) << fault;
        Fresh();
        RunCase(CaseIni("0", "200000"));
        EXPECT_EQ(Boxes(), std::vector<Box>{kReadFailed}) << fault;
        EXPECT_EQ(Shown().size(), 0u) << fault;
    }

    // A run block whose read/write type is not "flash" makes no reader: nothing is shown.
    Fresh();
    RunContext context = Context(CaseIni("0", "16"), "");
    context.rw_type = "nand";
    EXPECT_EQ(library.table()->Run(&context, RecordResult), 0);
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(library.table()->Run(nullptr, RecordResult), 0);
}

TEST_F(FlashReaderTest, TableAndInformation) {
    const PluginInterface* t = library.table();
    EXPECT_EQ(t->Stop, nullptr);
    ASSERT_NE(t->GetInfo, nullptr);
    PluginInfo info;
    ASSERT_EQ(t->GetInfo(&info), 0);
    EXPECT_STREQ(info.date, "2017/03/14");
    EXPECT_STREQ(info.guid, "{06922BEB-B080-4B07-8315-18C8FB50AE40}");
    EXPECT_STREQ(info.module, "VardoFlashRW.dll");
    EXPECT_STREQ(info.stage, "FES");
    EXPECT_STREQ(info.description, "根据用户输入起始地址，读取大小，导出相应区域内容");
    EXPECT_EQ(info.stop_enable, 0);
}

}  // namespace
}  // namespace readers_test
