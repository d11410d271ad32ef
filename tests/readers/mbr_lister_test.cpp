// The MBR lister test case through its table: its worker reads the device's MBR and lists it.
#include <cstring>

#include <platform/win_dialogs.h>
#include <vd/firmware_tables.h>

#include "reader_fixture.h"

namespace readers_test {
namespace {

using vd::firmware::MbrRow;

class MbrListerTest : public ReaderTest {
  protected:
    void SetUp() override {
        ReaderTest::SetUp();
        if (HasFatalFailure()) return;
        library = std::make_unique<ReaderModule>("VardoMbrRW.so");
        InitLibrary(library->table());
    }
    // Runs the case and waits for the worker's final box.
    void RunAndWait(RunContext* context, ResultCallback callback = RecordResult, size_t boxes = 1) {
        ASSERT_EQ(library->table()->Run(context, callback), 0);
        ASSERT_TRUE(win_script::WaitForMessageBoxes(boxes, 20000));
    }
    static std::vector<std::string> Cells(const Result& r) {
        EXPECT_EQ(r.tab, "default_list_tab");
        EXPECT_EQ(r.length, VD_LIST_TAB_RECORD_SIZE);
        std::vector<std::string> cells;
        if (r.data.size() != sizeof(ListTabRecord)) return cells;
        ListTabRecord record;
        std::memcpy(&record, r.data.data(), sizeof record);
        EXPECT_EQ(record.columns, 9);
        cells.push_back(record.header == 1 ? "header" : "row");
        for (int i = 0; i < 9; ++i) cells.emplace_back(record.cells[i]);
        return cells;
    }
    std::unique_ptr<ReaderModule> library;
};

TEST_F(MbrListerTest, ListsThePartitionsOfTheDevicesMbr) {
    std::vector<MbrRow> rows = {
        {"bootres", "DISK", 32768, 16384, 0x8000, 0, 0},
        {"private", "DISK", 83968, (uint64_t{5} << 32) | 2048, 0, 0x8000, 1},
        {"sixteen-letters!", "0123456789abcdef", 0xFFFFFFFF, 0xFFFFFFFF, 0x12ab, 0, 0}};
    WriteFlash(0, vd::firmware::build_mbr(rows, 4));
    RunContext context = Context("", "");
    RunAndWait(&context);
    EXPECT_EQ(Boxes(), (std::vector<Box>{{"读数据成功!", "提示"}}));
    const std::vector<Result> results = Results();
    ASSERT_EQ(results.size(), 4u);
    const std::vector<std::vector<std::string>> expected = {
        {"header", "Name", "Addrhi", "Addrlo", "Lenhi", "Lenlo", "Classname", "User_Type", "Keydata", "Ro"},
        {"row", "bootres", "0x00000000", "0x00008000", "0", "16384", "DISK", "0x00008000", "0", "0"},
        {"row", "private", "0x00000000", "0x00014800", "5", "2048", "DISK", "0x00000000", "32768", "1"},
        {"row", "sixteen-letters!", "0x00000000", "0xFFFFFFFF", "0", "-1", "0123456789abcdef", "0x000012AB",
         "0", "0"},
    };
    for (size_t i = 0; i < results.size(); ++i) EXPECT_EQ(Cells(results[i]), expected[i]) << i;
}

TEST_F(MbrListerTest, CountsOfNoneAndOfMoreThanFitAreListedWithinTheTable) {
    WriteFlash(0, vd::firmware::build_mbr({{"only", "DISK", 1, 1}}, 1, 0));
    RunContext context = Context("", "");
    RunAndWait(&context);
    ASSERT_EQ(Results().size(), 1u) << "the header only";
    EXPECT_EQ(Cells(Results()[0])[0], "header");

    Fresh();
    WriteFlash(0, vd::firmware::build_mbr({{"a", "DISK", 1, 1}}, 1, 100000));
    RunAndWait(&context);
    EXPECT_EQ(Results().size(), 1u + VD_MBR_MAX_PARTITIONS);
}

TEST_F(MbrListerTest, ADeviceThatCannotBeReadListsNothing) {
    RunContext context = Context("", "");
    std::snprintf(context.device_name, sizeof context.device_name, "%s", "sim:nobody");
    RunAndWait(&context);
    EXPECT_EQ(Boxes(), (std::vector<Box>{{"读数据失败!", "错误"}}));
    EXPECT_TRUE(Results().empty());
}

TEST_F(MbrListerTest, WithoutACallbackItSaysSoAndListsNothing) {
    WriteFlash(0, vd::firmware::build_mbr({{"a", "DISK", 1, 1}}, 1));
    RunContext context = Context("", "");
    RunAndWait(&context, nullptr, 2);
    EXPECT_EQ(Boxes(), (std::vector<Box>{{"1", "2"}, {"读数据成功!", "提示"}}));
}

TEST_F(MbrListerTest, UnloadingWaitsForTheWorker) {
    WriteFlash(0, vd::firmware::build_mbr({{"a", "DISK", 1, 1}, {"b", "DISK", 2, 2}}, 1));
    RunContext context = Context("", "");
    ASSERT_EQ(library->table()->Run(&context, RecordResult), 0);
    library->Unload();  // at once, while the worker reads
    EXPECT_EQ(Results().size(), 3u) << "the worker finished before its code went away";
    EXPECT_EQ(Boxes(), (std::vector<Box>{{"读数据成功!", "提示"}}));
}

TEST_F(MbrListerTest, TableHasFourSlotsWithoutStopAndInformation) {
    const PluginInterface* t = library->table();
    EXPECT_NE(t->Init, nullptr);
    EXPECT_NE(t->Run, nullptr);
    EXPECT_EQ(t->Stop, nullptr);
    EXPECT_EQ(t->GetInfo, nullptr);
    EXPECT_EQ(t->Run(nullptr, RecordResult), 0);
}

}  // namespace
}  // namespace readers_test
