// The file-system module through its table, on FAT images made by mtools.
#include <sys/stat.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

#include <gtest/gtest.h>

#include <platform/module.h>
#include <vd/file_system.h>
#include <vd/le.h>

#include "fat_fixture.h"

namespace {
namespace fs = std::filesystem;
using rabbet_test::FatFile;
using rabbet_test::FatKind;
using rabbet_test::ScratchDir;

const FileSystemInterface* Table() {
    static const FileSystemInterface* table = [] {
        void* module = vd_module_load("Rabbet.dll");
        auto get = module
                       ? reinterpret_cast<FileSystemGetInterfaceFn>(vd_module_symbol(module, "GetInterface"))
                       : nullptr;
        return get ? get(nullptr) : nullptr;
    }();
    return table;
}

// Bytes that span several clusters and hold every value.
std::string Binary(size_t size) {
    std::string s(size, '\0');
    for (size_t i = 0; i < size; ++i) s[i] = char((i * 7 + i / 251) & 0xFF);
    return s;
}

const std::vector<std::string> kFolders = {"ULI", "ULI/factory", "ULI/factory/sub"};
const std::vector<FatFile> kFiles = {
    {"ULI/factory/serial.txt", "ABC"},       {"ULI/factory/A Long Name Key.txt", "line1\r\nline2"},
    {"ULI/factory/notes.dat", "not a key"},  {"ULI/factory/sub/deeper.bin", Binary(5000)},
    {"ULI/other.txt", "outside the folder"},
};

class RabbetTest : public ::testing::TestWithParam<FatKind> {
  protected:
    void SetUp() override {
        ASSERT_NE(Table(), nullptr) << vd_module_error();
        image = dir / "part.img";
        ASSERT_EQ(rabbet_test::MakeFatImage(image, GetParam(), kFolders, kFiles), "");
        out = dir / "out";
        fs::create_directory(out);
    }
    // Extracts `folder` of the image file at `path` into out/.
    int Extract(const std::string& path, const char* folder, std::string destination = "") {
        void* handle = Table()->OpenFsImage(path.c_str());
        if (handle == nullptr) return -100;
        const int n =
            Table()->ExtractFsFolder(handle, folder, (destination.empty() ? out + "/" : destination).c_str());
        EXPECT_EQ(Table()->CloseFsImage(handle), 0);
        return n;
    }
    int ExtractBytes(const std::vector<uint8_t>& bytes, const char* folder) {
        const std::string path = dir / "patched.img";
        rabbet_test::WriteBytes(path, bytes);
        return Extract(path, folder);
    }
    ScratchDir dir;
    std::string image, out;
};

TEST_P(RabbetTest, ExtractsAFolderWithLongNamesAndSubFolders) {
    EXPECT_EQ(Extract(image, "\\uli\\FACTORY"), 4);
    const std::vector<std::pair<std::string, std::string>> expected = {
        {"A Long Name Key.txt", "line1\r\nline2"},
        {"notes.dat", "not a key"},
        {"serial.txt", "ABC"},
        {"sub/deeper.bin", Binary(5000)},
    };
    EXPECT_EQ(rabbet_test::ListTree(out), expected);
    struct stat info;
    ASSERT_EQ(stat((out + "/serial.txt").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0600u);
    ASSERT_EQ(stat((out + "/sub").c_str(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

TEST_P(RabbetTest, PathsMatchIgnoringCaseWithEitherSeparator) {
    struct Case {
        const char* folder;
        int files;
    } cases[] = {
        {"/ULI/factory/", 4},
        {"ULI\\factory\\sub", 1},
        {"\\\\uli\\\\factory\\\\sub\\", 1},
        {"", 5},
        {"\\", 5},
        {"\\ULI\\missing", -1},
        {"\\ULI\\other.txt", -1},
        {"\\ULI\\other.txt\\x", -1},
    };
    for (const Case& c : cases) {
        fs::remove_all(out);
        fs::create_directory(out);
        EXPECT_EQ(Extract(image, c.folder), c.files) << c.folder;
    }
}

TEST_P(RabbetTest, ReplacesFilesOfTheSameNameAndKeepsOthers) {
    rabbet_test::WriteBytes(out + "/serial.txt", {'o', 'l', 'd'});
    rabbet_test::WriteBytes(out + "/kept.txt", {'k'});
    EXPECT_EQ(Extract(image, "\\ULI\\factory"), 4);
    EXPECT_EQ(rabbet_test::ReadBytes(out + "/serial.txt"), (std::vector<uint8_t>{'A', 'B', 'C'}));
    EXPECT_EQ(rabbet_test::ReadBytes(out + "/kept.txt"), (std::vector<uint8_t>{'k'}));
    for (const auto& e : fs::directory_iterator(out))
        EXPECT_NE(e.path().filename().string().rfind(".rabbet-", 0), 0u) << "no temporary file is left";
}

TEST_P(RabbetTest, NamesThatWouldLeaveTheDestinationRefuseTheWholeExtraction) {
    const std::vector<uint8_t> sound = rabbet_test::ReadBytes(image);
    for (const char* hostile : {"..", ".", "a/b", "\\etc", "/etc", "tab\tname"}) {
        std::vector<uint8_t> bytes = sound;
        ASSERT_TRUE(rabbet_test::PatchLongName(&bytes, "A Long Name Key.txt", hostile));
        fs::remove_all(out);
        fs::create_directory(out);
        EXPECT_EQ(ExtractBytes(bytes, "\\ULI\\factory"), -1) << hostile;
        EXPECT_TRUE(fs::is_empty(out)) << hostile << ": nothing is written";
        EXPECT_FALSE(fs::exists(dir / "etc"));
    }
}

TEST_P(RabbetTest, LinksInTheDestinationAreNeverFollowed) {
    const std::string outside = dir / "outside.txt";
    rabbet_test::WriteBytes(outside, {'x'});
    fs::create_symlink(outside, out + "/serial.txt");
    fs::create_directory(dir / "elsewhere");
    fs::create_directory_symlink(dir / "elsewhere", out + "/sub");
    EXPECT_EQ(Extract(image, "\\ULI\\factory"), -1) << "a linked sub-folder is not entered";
    EXPECT_TRUE(fs::is_empty(dir / "elsewhere"));

    fs::remove(out + "/sub");
    EXPECT_EQ(Extract(image, "\\ULI\\factory"), 4);
    EXPECT_EQ(rabbet_test::ReadBytes(outside), std::vector<uint8_t>{'x'}) << "the link's target is untouched";
    EXPECT_FALSE(fs::is_symlink(out + "/serial.txt")) << "the link itself is replaced";

    const std::string linked = dir / "linked-out";
    fs::create_directory_symlink(out, linked);
    EXPECT_EQ(Extract(image, "\\ULI\\factory", linked + "/"), -1) << "a linked destination is refused";
}

TEST_P(RabbetTest, BrokenStructuresAreRefused) {
    const std::vector<uint8_t> sound = rabbet_test::ReadBytes(image);
    const char sub[11] = {'S', 'U', 'B', ' ', ' ', ' ', ' ', ' ', ' ', ' ', ' '};
    const long entry = rabbet_test::FindShortEntry(sound, sub);
    ASSERT_GT(entry, 0);
    // A sub-folder pointing back at the root (cluster 0 on FAT12/16, the root cluster on FAT32).
    std::vector<uint8_t> loop = sound;
    rabbet_test::SetFirstCluster(&loop, entry, GetParam() == FatKind::k32 ? vd_le32(sound.data() + 44) : 0);
    EXPECT_EQ(ExtractBytes(loop, "\\"), -1);

    // The file's first cluster beyond the volume, and a chain cut short by a free cluster.
    const char bin[11] = {'D', 'E', 'E', 'P', 'E', 'R', ' ', ' ', 'B', 'I', 'N'};
    const long file = rabbet_test::FindShortEntry(sound, bin);
    ASSERT_GT(file, 0);
    std::vector<uint8_t> far = sound;
    rabbet_test::SetFirstCluster(&far, file, 0x0FFFFFF0);
    EXPECT_EQ(ExtractBytes(far, "\\ULI\\factory"), -1);
    // Two files on one cluster: an image could repeat one chain without limit.
    const char serial[11] = {'S', 'E', 'R', 'I', 'A', 'L', ' ', ' ', 'T', 'X', 'T'};
    const char notes[11] = {'N', 'O', 'T', 'E', 'S', ' ', ' ', ' ', 'D', 'A', 'T'};
    const long serial_entry = rabbet_test::FindShortEntry(sound, serial),
               notes_entry = rabbet_test::FindShortEntry(sound, notes);
    ASSERT_GT(serial_entry, 0);
    ASSERT_GT(notes_entry, 0);
    std::vector<uint8_t> shared = sound;
    rabbet_test::SetFirstCluster(&shared, notes_entry,
                                 (uint32_t(vd_le16(sound.data() + serial_entry + 20)) << 16) |
                                     vd_le16(sound.data() + serial_entry + 26));
    EXPECT_EQ(ExtractBytes(shared, "\\ULI\\factory"), -1);
    std::vector<uint8_t> big = sound;
    vd_put_le32(big.data() + file + 28, 50000);  // size beyond its chain
    EXPECT_EQ(ExtractBytes(big, "\\ULI\\factory"), -1);
    EXPECT_TRUE(fs::is_empty(out));
}

TEST_P(RabbetTest, AnImageCutAfterItsDataStillReadsAndOneCutBeforeItDoesNot) {
    std::vector<uint8_t> head = rabbet_test::ReadBytes(image, 1u << 20);
    EXPECT_EQ(ExtractBytes(head, "\\ULI\\factory"), 4);
    head.resize(4096);
    EXPECT_EQ(ExtractBytes(head, "\\ULI\\factory"), -1);
}

INSTANTIATE_TEST_SUITE_P(AllTypes, RabbetTest, ::testing::Values(FatKind::k12, FatKind::k16, FatKind::k32),
                         [](const auto& info) { return std::string(rabbet_test::KindName(info.param)); });

TEST(RabbetTableTest, RefusesWhatIsNotAnOpenFatImage) {
    const FileSystemInterface* t = Table();
    ASSERT_NE(t, nullptr) << vd_module_error();
    EXPECT_EQ(t, reinterpret_cast<FileSystemGetInterfaceFn>(vd_module_symbol(
                     vd_module_load("Rabbet.dll"), "GetInterface"))(reinterpret_cast<void*>(123)));
    EXPECT_EQ(t->Reserved1(), -2);
    EXPECT_EQ(t->ExtractFsFolder(nullptr, "\\", "/tmp/"), -1);
    EXPECT_EQ(t->CloseFsImage(nullptr), -1);
    EXPECT_EQ(t->CloseFsImage(reinterpret_cast<void*>(999999)), -1);
    EXPECT_EQ(t->OpenFsImage(nullptr), nullptr);
    EXPECT_EQ(t->OpenFsImage("/nonexistent/part.img"), nullptr);

    ScratchDir dir;
    rabbet_test::WriteBytes(dir / "zeros.img", std::vector<uint8_t>(64 * 1024, 0));
    EXPECT_EQ(t->OpenFsImage((dir / "zeros.img").c_str()), nullptr);
    EXPECT_EQ(t->OpenFsImage(dir.path().c_str()), nullptr) << "a folder is not an image";

    ASSERT_EQ(rabbet_test::MakeFatImage(dir / "a.img", FatKind::k12, {}, {{"x.txt", "1"}}), "");
    void* handle = t->OpenFsImage((dir / "a.img").c_str());
    ASSERT_NE(handle, nullptr);
    EXPECT_EQ(t->ExtractFsFolder(handle, nullptr, "/tmp/"), -1);
    EXPECT_EQ(t->ExtractFsFolder(handle, "\\", (dir / "missing/").c_str()), -1);
    EXPECT_EQ(t->CloseFsImage(handle), 0);
    EXPECT_EQ(t->CloseFsImage(handle), -1) << "a closed handle is refused";
    EXPECT_EQ(t->ExtractFsFolder(handle, "\\", dir.path().c_str()), -1);
}

}  // namespace
