// The private key reader test case through its table: the private partition of the device's MBR
// holds a FAT image made by mtools; its key folder is extracted and the ".txt" keys handed over.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>
#include <filesystem>

#include <platform/module.h>
#include <platform/win_dialogs.h>

#include "reader_fixture.h"

namespace readers_test {
namespace {

namespace fs = std::filesystem;
using rabbet_test::FatKind;
using vd::firmware::MbrRow;

constexpr uint32_t kPrivateSector = 0x4000;

class PrivateReaderTest : public ReaderTest {
  protected:
    void SetUp() override {
        ReaderTest::SetUp();
        if (HasFatalFailure()) return;
        library = std::make_unique<ReaderModule>("VardoPrivateRW.so");
        InitLibrary(library->table());
        key_folder = scratch / "run/vardo/KEY";
    }
    // Puts the MBR (with a private partition of `bytes` bytes) and the partition on the device.
    void PutPartition(const std::vector<uint8_t>& partition, uint32_t lenlo, const char* name = "private") {
        WriteFlash(0, vd::firmware::build_mbr(
                          {{"boot", "DISK", 0x800, 0x100}, {name, "DISK", kPrivateSector, lenlo}}, 4));
        if (!partition.empty()) WriteFlash(kPrivateSector, partition);
    }
    std::vector<uint8_t> KeyImage(FatKind kind, uint64_t keep = ~0ull) {
        const std::string image = scratch / "private.img";
        EXPECT_EQ(rabbet_test::MakeFatImage(image, kind, {"ULI", "ULI/factory"},
                                            {{"ULI/factory/serial.txt", "ABC"},
                                             {"ULI/factory/A Long Name Key.txt", "line1\r\nline2"},
                                             {"ULI/factory/percent.txt", "100%d%s%n"},
                                             {"ULI/factory/notes.dat", "not a key"},
                                             {"ULI/factory/.txt", "no name"},
                                             {"ULI/elsewhere.txt", "not in the folder"}}),
                  "");
        return rabbet_test::ReadBytes(image, keep);
    }
    void Run() {
        RunContext context = Context("", "");
        EXPECT_EQ(library->table()->Run(&context, RecordResult), 0);
    }
    std::vector<std::string> Texts() {
        std::vector<std::string> texts;
        for (const Result& r : Results()) {
            EXPECT_EQ(r.tab, "default_text_tab");
            texts.push_back(r.Text());
        }
        return texts;
    }
    std::vector<std::string> PrivateFolder() {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(scratch / "run/vardo"))
            names.push_back(e.path().filename());
        return names;
    }
    std::unique_ptr<ReaderModule> library;
    std::string key_folder;
};

class PrivateReaderFatTest : public PrivateReaderTest, public ::testing::WithParamInterface<FatKind> {};

TEST_P(PrivateReaderFatTest, ExtractsTheKeysAndHandsThemOverAsText) {
    // FAT32 needs 34 MiB; the partition read covers its first MiB, which holds all of it.
    const std::vector<uint8_t> partition = KeyImage(GetParam(), 1u << 20);
    PutPartition(partition, uint32_t(partition.size()));
    Run();
    char head[100];
    std::snprintf(head, sizeof head, "private offset：0x%08X\r\nsize：%d\r\n", kPrivateSector,
                  int(partition.size()));
    EXPECT_EQ(Texts(), std::vector<std::string>{std::string(head) + "Private Key：\r\n"
                                                                    "A Long Name Key:line1\nline2\r\n"
                                                                    "percent:100%d%s%n\r\n"
                                                                    "serial:ABC\r\n"});
    EXPECT_EQ(Boxes(), (std::vector<Box>{{"Read success", "Tip"}}));
    // The keys shown are gone; the other files stay; no partition image is left behind.
    EXPECT_EQ(rabbet_test::ListTree(key_folder), (std::vector<std::pair<std::string, std::string>>{
                                                     {".txt", "no name"}, {"notes.dat", "not a key"}}));
    EXPECT_EQ(PrivateFolder(), std::vector<std::string>{"KEY"});
    struct stat info;
    ASSERT_EQ(lstat(key_folder.c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

INSTANTIATE_TEST_SUITE_P(AllTypes, PrivateReaderFatTest,
                         ::testing::Values(FatKind::k12, FatKind::k16, FatKind::k32),
                         [](const auto& info) { return std::string(rabbet_test::KindName(info.param)); });

TEST_F(PrivateReaderTest, ThePartitionSizeIsTheLowLengthWordTakenAsBytes) {
    // 32 KiB of FAT12 in a partition whose lenlo is 32768: exactly those bytes are read.
    const std::string image = scratch / "small.img";
    ASSERT_EQ(rabbet_test::MakeFatImage(image, FatKind::k12, {"ULI", "ULI/factory"},
                                        {{"ULI/factory/k.txt", "1"}}, 32768),
              "");
    PutPartition(rabbet_test::ReadBytes(image), 32768);
    devsim.Control("clear-transcript");
    Run();
    ASSERT_EQ(Texts().size(), 1u);
    EXPECT_NE(Texts()[0].find("size：32768\r\nPrivate Key：\r\nk:1\r\n"), std::string::npos) << Texts()[0];
}

TEST_F(PrivateReaderTest, EachFailureIsReportedAsTextAndLeavesNothingBehind) {
    struct Case {
        const char* name;
        uint32_t lenlo;
        const char* text;
    } cases[] = {
        {"boot0", 4096, "Can not find private partition"},
        {"PRIVATE", 0, "Read Private partition failed"},
        {"Private", 5242881, "Read Private partition failed"},
        {"private", 0x80000000u, "Read Private partition failed"},
    };
    for (const Case& c : cases) {
        Fresh();
        PutPartition({}, c.lenlo, c.name);
        Run();
        EXPECT_EQ(Texts(), std::vector<std::string>{c.text}) << c.name << " " << c.lenlo;
        EXPECT_EQ(Results()[0].length, int32_t(std::strlen(c.text)));
        EXPECT_TRUE(Boxes().empty());
        EXPECT_FALSE(fs::exists(key_folder)) << "nothing is written to disk";
    }

    Fresh();
    RunContext context = Context("", "");
    std::snprintf(context.device_name, sizeof context.device_name, "%s", "sim:nobody");
    EXPECT_EQ(library->table()->Run(&context, RecordResult), 0);
    EXPECT_EQ(Texts(), std::vector<std::string>{"read failed"});
}

TEST_F(PrivateReaderTest, APartitionWithoutTheKeyFolderEndsSilently) {
    for (bool fat : {false, true}) {
        Fresh();
        std::vector<uint8_t> partition = Pattern(64 * 1024, 9);
        if (fat) {
            const std::string image = scratch / "nokeys.img";
            ASSERT_EQ(rabbet_test::MakeFatImage(image, FatKind::k12, {"ULI"}, {{"ULI/x.txt", "1"}}, 65536),
                      "");
            partition = rabbet_test::ReadBytes(image);
        }
        PutPartition(partition, uint32_t(partition.size()));
        Run();
        EXPECT_TRUE(Results().empty()) << fat;
        EXPECT_TRUE(Boxes().empty()) << fat;
        EXPECT_EQ(PrivateFolder(), std::vector<std::string>{"KEY"}) << "the partition image is removed";
    }
}

TEST_F(PrivateReaderTest, AKeyFolderThatIsALinkIsNotUsed) {
    const std::vector<uint8_t> partition = KeyImage(FatKind::k12);
    PutPartition(partition, uint32_t(partition.size()));
    fs::create_directories(scratch / "run/vardo");
    fs::create_directory(scratch / "elsewhere");
    fs::create_directory_symlink(scratch / "elsewhere", key_folder);
    Run();
    EXPECT_TRUE(Results().empty());
    EXPECT_TRUE(fs::is_empty(scratch / "elsewhere"));
}

TEST_F(PrivateReaderTest, WithoutTheFileSystemModuleInitSaysSoAndRunsFindNothing) {
    const std::vector<uint8_t> partition = KeyImage(FatKind::k12);
    PutPartition(partition, uint32_t(partition.size()));
    library->Unload();
    const std::string store = vd_program_dir() + "/functions/base/ALL/VardoPrivateRW.so";
    vd_set_program_dir(scratch.path().c_str());  // a program folder without Rabbet
    {
        ReaderModule fresh(store.c_str());
        win_script::Enable(true);
        InitLibrary(fresh.table());
        EXPECT_EQ(Boxes(), (std::vector<Box>{{"未发现测试用例所需插件", "警告"}}));
        RunContext context = Context("", "");
        EXPECT_EQ(fresh.table()->Run(&context, RecordResult), 0);
        EXPECT_TRUE(Results().empty());
        EXPECT_EQ(PrivateFolder(), std::vector<std::string>{"KEY"}) << "the partition image is removed";
    }
    vd_set_program_dir(nullptr);
}

TEST_F(PrivateReaderTest, TableAndInformation) {
    const PluginInterface* t = library->table();
    EXPECT_EQ(t->Stop, nullptr);
    PluginInfo info;
    ASSERT_EQ(t->GetInfo(&info), 0);
    EXPECT_STREQ(info.date, "2017/03/15");
    EXPECT_STREQ(info.description, "read the key in private partition");
    EXPECT_STREQ(info.guid, "B0948CE2-A725-464E-BA37-7256CBDAC46F");
    EXPECT_STREQ(info.module, "VardoPrivateRW");
    EXPECT_STREQ(info.stage, "FES");
}

}  // namespace
}  // namespace readers_test
