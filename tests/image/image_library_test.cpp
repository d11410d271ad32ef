// The image library: items round-trip through the writer and reader, lookups follow the type
// rules, every corrupt image is refused, large sparse items stay sparse, and copies replace items.
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>
#include <functional>

#include <gtest/gtest.h>

#include "image_test_util.h"
#include "vdimage/reader.h"
#include "vdimage/writer.h"

using image_test::Bytes;
using image_test::Pattern;
using image_test::ReadFile;
using image_test::ScratchDir;
using image_test::WriteFile;

namespace {

std::vector<uint8_t> ReadWhole(const vdimage::ImageReader& reader, size_t index) {
    std::vector<uint8_t> out(reader.items()[index].length);
    EXPECT_EQ(reader.ReadAt(index, 0, out.data(), out.size()), static_cast<int64_t>(out.size()));
    return out;
}

// Files left in a folder (to see that failed writes leave no temporary behind).
size_t FileCount(const std::string& dir) {
    size_t n = 0;
    for (const auto& entry : std::filesystem::directory_iterator(dir)) n += entry.is_regular_file() ? 1 : 0;
    return n;
}

// A sparse file of `size` bytes with `marker` written at each offset; false when the file
// system keeps no holes (the sparse tests then skip).
bool MakeSparseFile(const std::string& path, uint64_t size, const std::vector<uint64_t>& offsets,
                    const std::string& marker) {
    FILE* f = fopen(path.c_str(), "wb");
    if (!f) return false;
    bool ok = ftruncate(fileno(f), static_cast<off_t>(size)) == 0;
    for (uint64_t offset : offsets)
        ok = ok && pwrite(fileno(f), marker.data(), marker.size(), static_cast<off_t>(offset)) ==
                       static_cast<ssize_t>(marker.size());
    fclose(f);
    struct stat st;
    return ok && stat(path.c_str(), &st) == 0 && static_cast<uint64_t>(st.st_blocks) * 512 < (16u << 20);
}

uint64_t DiskBytes(const std::string& path) {
    struct stat st;
    return stat(path.c_str(), &st) == 0 ? static_cast<uint64_t>(st.st_blocks) * 512 : ~uint64_t{0};
}

class ImageLibraryTest : public ::testing::Test {
  protected:
    // A two-item image: "FES     "/"FES_1-0000000000" (5000 bytes) and "12345678"/"1234567890___MBR".
    std::string MakeSmallImage(const std::string& name = "small.img") {
        vdimage::ImageWriter writer;
        std::string error;
        EXPECT_TRUE(writer.AddFromMemory("FES     ", "FES_1-0000000000", Pattern(5000), &error)) << error;
        EXPECT_TRUE(writer.AddFromMemory("12345678", "1234567890___MBR", Pattern(300, 7), &error)) << error;
        const std::string path = dir_ / name;
        EXPECT_TRUE(writer.Write(path, &error)) << error;
        return path;
    }
    ScratchDir dir_;
};

TEST_F(ImageLibraryTest, ItemsRoundTripInOrderAndAligned) {
    const std::string file_item = dir_ / "uboot.bin";
    WriteFile(file_item, Pattern(12345, 3));
    vdimage::ImageWriter writer;
    std::string error;
    ASSERT_TRUE(writer.AddFromMemory("BOOT    ", "BOOT0_0000000000", Pattern(4097, 9), &error)) << error;
    ASSERT_TRUE(writer.AddFromMemory("COMMON  ", "EMPTY", {}, &error)) << error;
    ASSERT_TRUE(writer.AddFromFile("12345678", "UBOOT_0000000000", file_item, &error)) << error;
    ASSERT_TRUE(writer.AddFromMemory("A", "B", Bytes("x"), &error)) << error;
    ASSERT_TRUE(writer.Write(dir_ / "fw.img", &error)) << error;

    auto reader = vdimage::ImageReader::Open(dir_ / "fw.img", &error);
    ASSERT_TRUE(reader) << error;
    const auto& items = reader->items();
    ASSERT_EQ(items.size(), 4u);
    EXPECT_EQ(items[0].main(), "BOOT    ");
    EXPECT_EQ(items[0].sub(), "BOOT0_0000000000");
    EXPECT_EQ(items[1].sub(), "EMPTY");
    EXPECT_EQ(items[2].main(), "12345678");
    EXPECT_EQ(items[3].main(), "A");
    EXPECT_EQ(ReadWhole(*reader, 0), Pattern(4097, 9));
    EXPECT_EQ(items[1].length, 0u);
    EXPECT_EQ(ReadWhole(*reader, 2), Pattern(12345, 3));
    EXPECT_EQ(ReadWhole(*reader, 3), Bytes("x"));
    for (const auto& item : items) EXPECT_EQ(item.offset % vdimage::kItemAlignment, 0u);

    // Reads are clamped at the item's end and never reach the next item.
    std::vector<uint8_t> tail(100);
    EXPECT_EQ(reader->ReadAt(3, 0, tail.data(), tail.size()), 1);
    EXPECT_EQ(reader->ReadAt(3, 1, tail.data(), tail.size()), 0);
    EXPECT_EQ(reader->ReadAt(4, 0, tail.data(), tail.size()), -1);
}

TEST_F(ImageLibraryTest, EmptyImageIsValid) {
    std::string error;
    ASSERT_TRUE(vdimage::ImageWriter().Write(dir_ / "empty.img", &error)) << error;
    auto reader = vdimage::ImageReader::Open(dir_ / "empty.img", &error);
    ASSERT_TRUE(reader) << error;
    EXPECT_TRUE(reader->items().empty());
    EXPECT_EQ(reader->Find("FES     ", "FES_1-0000000000"), -1);
}

TEST_F(ImageLibraryTest, LookupMatchesMainExactlyAndSubWithoutCase) {
    std::string error;
    auto reader = vdimage::ImageReader::Open(MakeSmallImage(), &error);
    ASSERT_TRUE(reader) << error;
    struct Case {
        const char* main_type;
        const char* sub_type;
        long expected;
    } cases[] = {
        {"FES     ", "FES_1-0000000000", 0},
        {"FES     ", "fes_1-0000000000", 0},
        {"12345678", "1234567890___mbr", 1},
        {"12345678", "1234567890___MbR", 1},
        {"12345678", "1234567890___MBR-and-more", 1},  // compared over at most 16 bytes
        {"12345678+", "1234567890___MBR", 1},          // and the main type over 8
        {"FES", "FES_1-0000000000", -1},               // blanks of the main type count
        {"fes     ", "FES_1-0000000000", -1},          // the main type keeps its case
        {"12345678", "1234567890___MB", -1},           // a prefix is not the sub type
        {"12345678", "", -1},
        {"", "FES_1-0000000000", -1},
        {"KJTOOLSB", "xxxxxxxxxxxxxxxx", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(reader->Find(vdimage::BoundedText(c.main_type, 8), vdimage::BoundedText(c.sub_type, 16)),
                  c.expected)
            << '"' << c.main_type << "\" / \"" << c.sub_type << '"';
}

TEST_F(ImageLibraryTest, WriterRefusesBadItems) {
    const std::string file_item = dir_ / "item.bin";
    WriteFile(file_item, Bytes("data"));
    std::filesystem::create_directory(dir_ / "folder");
    struct Case {
        std::string main_type, sub_type, file;
    } cases[] = {
        {"", "SUB", ""},
        {"123456789", "SUB", ""},
        {"MAIN", "", ""},
        {"MAIN", "12345678901234567", ""},
        {std::string("MA\0N", 4), "SUB", ""},
        {"MAIN", "sub", ""},  // same pair as the one added first, sub type differing in case
        {"MAIN", "OTHER", dir_ / "missing.bin"},
        {"MAIN", "OTHER", dir_ / "folder"},
    };
    for (const Case& c : cases) {
        vdimage::ImageWriter writer;
        std::string error;
        ASSERT_TRUE(writer.AddFromMemory("MAIN", "SUB", Bytes("first"), &error));
        const bool added = c.file.empty() ? writer.AddFromMemory(c.main_type, c.sub_type, Bytes("x"), &error)
                                          : writer.AddFromFile(c.main_type, c.sub_type, c.file, &error);
        EXPECT_FALSE(added) << c.main_type << ":" << c.sub_type << "=" << c.file;
        EXPECT_FALSE(error.empty());
        EXPECT_EQ(writer.size(), 1u);
    }
}

TEST_F(ImageLibraryTest, RemoveDropsTheItem) {
    vdimage::ImageWriter writer;
    std::string error;
    ASSERT_TRUE(writer.AddFromMemory("MAIN", "SUB", Bytes("a"), &error));
    EXPECT_FALSE(writer.Remove("MAIN", "OTHER"));
    EXPECT_TRUE(writer.Remove("MAIN", "sub"));
    EXPECT_EQ(writer.size(), 0u);
    EXPECT_TRUE(writer.AddFromMemory("MAIN", "SUB", Bytes("b"), &error));
}

// Every way a header or index can be wrong, each on a copy of a sound two-item image. Offsets are
// those of the on-disk layout: header fields at 8..47, entries from 64 in steps of 64.
TEST_F(ImageLibraryTest, CorruptImagesAreRefused) {
    const std::vector<uint8_t> good = ReadFile(MakeSmallImage());
    const uint64_t size = good.size();
    using Edit = std::function<void(std::vector<uint8_t>&)>;
    auto put32 = [](size_t at, uint32_t v) -> Edit {
        return [=](auto& b) { vd_put_le32(b.data() + at, v); };
    };
    auto put64 = [](size_t at, uint64_t v) -> Edit {
        return [=](auto& b) { vd_put_le64(b.data() + at, v); };
    };
    struct Case {
        const char* what;
        Edit edit;
        bool fix_crc;
        const char* reason;
    } cases[] = {
        {"empty file", [](auto& b) { b.clear(); }, false, "truncated"},
        {"half a header", [](auto& b) { b.resize(40); }, false, "truncated"},
        {"bad magic", [](auto& b) { b[0] = 'X'; }, true, "magic"},
        {"version 2", put32(8, 2), true, "version"},
        {"header size", put32(12, 32), true, "size"},
        {"entry size", put32(16, 48), true, "size"},
        {"header flags", put32(44, 1), true, "flags"},
        {"too many items", put32(20, vdimage::kMaxItems + 1), true, "too many"},
        {"index past the end", put32(20, 1000), true, "index"},
        {"index inside the header", put64(24, 8), true, "index"},
        {"index offset overflows", put64(24, ~uint64_t{0} - 63), true, "index"},
        {"file truncated", [](auto& b) { b.resize(b.size() - 1); }, false, "truncated"},
        {"length claims more than the file", put64(32, size + 1), true, "truncated"},
        {"item past the end", put64(64 + 24, size), true, "outside"},
        {"item one byte too long", put64(128 + 32, size - vd_le64(good.data() + 128 + 24) + 1), true,
         "outside"},
        {"item offset + length overflows",
         [&](auto& b) {
             vd_put_le64(b.data() + 64 + 24, ~uint64_t{0} - 10);
             vd_put_le64(b.data() + 64 + 32, 20);
         },
         true, "outside"},
        {"item inside the index", put64(64 + 24, 64), true, "outside"},
        {"item flags", put32(64 + 40, 4), true, "flags"},
        {"index changed behind the checksum", [](auto& b) { b[64 + 9] ^= 0x20; }, false, "checksum"},
        {"header changed behind the checksum", put64(32, size - 1), false, "checksum"},
    };
    for (const Case& c : cases) {
        std::vector<uint8_t> bytes = good;
        c.edit(bytes);
        if (c.fix_crc) image_test::FixTableCrc(&bytes);
        WriteFile(dir_ / "bad.img", bytes);
        std::string error;
        EXPECT_FALSE(vdimage::ImageReader::Open(dir_ / "bad.img", &error)) << c.what;
        EXPECT_NE(error.find(c.reason), std::string::npos) << c.what << ": " << error;
    }
}

TEST_F(ImageLibraryTest, EveryTruncationIsRefused) {
    const std::vector<uint8_t> good = ReadFile(MakeSmallImage());
    for (size_t cut = 0; cut < good.size(); cut += (cut < 200 ? 1 : 97)) {
        WriteFile(dir_ / "cut.img", std::vector<uint8_t>(good.begin(), good.begin() + cut));
        std::string error;
        EXPECT_FALSE(vdimage::ImageReader::Open(dir_ / "cut.img", &error)) << "cut at " << cut;
    }
}

TEST_F(ImageLibraryTest, NonImageFilesAreRefused) {
    std::string error;
    EXPECT_FALSE(vdimage::ImageReader::Open(dir_ / "missing.img", &error));
    EXPECT_NE(error.find("cannot open"), std::string::npos);
    EXPECT_FALSE(vdimage::ImageReader::Open(dir_.path(), &error));
    EXPECT_NE(error.find("regular"), std::string::npos);
}

// A sparse 5 GiB item: 64-bit offsets and lengths, no disk spent on its holes, and bytes read
// correctly across the 4 GiB line.
TEST_F(ImageLibraryTest, SparseItemOverFourGiB) {
    const uint64_t size = (5ull << 30) + 123;
    const uint64_t across = (4ull << 30) - 2;
    const std::string source = dir_ / "rootfs.bin";
    if (!MakeSparseFile(source, size, {0, across, size - 4}, "MARK")) GTEST_SKIP() << "no sparse files here";
    vdimage::ImageWriter writer;
    std::string error;
    ASSERT_TRUE(writer.AddFromMemory("FES     ", "FES_1-0000000000", Pattern(100), &error));
    ASSERT_TRUE(writer.AddFromFile("RFSFAT16", "rootfs.fex", source, &error)) << error;
    ASSERT_TRUE(writer.AddFromMemory("12345678", "AFTER", Bytes("tail"), &error));
    ASSERT_TRUE(writer.Write(dir_ / "big.img", &error)) << error;
    EXPECT_LT(DiskBytes(dir_ / "big.img"), 1u << 20);

    auto reader = vdimage::ImageReader::Open(dir_ / "big.img", &error);
    ASSERT_TRUE(reader) << error;
    ASSERT_EQ(reader->items()[1].length, size);
    EXPECT_GT(reader->items()[2].offset, size);
    char buf[8] = {};
    EXPECT_EQ(reader->ReadAt(1, across - 2, buf, 8), 8);
    EXPECT_EQ(std::string(buf, 8), std::string("\0\0MARK\0\0", 8));
    EXPECT_EQ(reader->ReadAt(1, size - 4, buf, 8), 4);
    EXPECT_EQ(std::string(buf, 4), "MARK");
    EXPECT_EQ(ReadWhole(*reader, 2), Bytes("tail"));

    // Extracting keeps the holes too.
    ASSERT_TRUE(vdimage::ExtractItem(*reader, 1, dir_ / "out.bin", &error)) << error;
    EXPECT_EQ(std::filesystem::file_size(dir_ / "out.bin"), size);
    EXPECT_LT(DiskBytes(dir_ / "out.bin"), 1u << 20);
    FILE* f = fopen((dir_ / "out.bin").c_str(), "rb");
    ASSERT_TRUE(f);
    EXPECT_EQ(pread(fileno(f), buf, 4, static_cast<off_t>(across)), 4);
    fclose(f);
    EXPECT_EQ(std::string(buf, 4), "MARK");
}

TEST_F(ImageLibraryTest, ZeroBlocksOfAFileBecomeHoles) {
    std::vector<uint8_t> data(8u << 20, 0);
    data[100] = 1;
    data[data.size() - 1] = 2;
    WriteFile(dir_ / "zeros.bin", data);  // written in full, no holes in the source
    vdimage::ImageWriter writer;
    std::string error;
    ASSERT_TRUE(writer.AddFromFile("RFSFAT16", "zeros.fex", dir_ / "zeros.bin", &error)) << error;
    ASSERT_TRUE(writer.Write(dir_ / "z.img", &error)) << error;
    EXPECT_LT(DiskBytes(dir_ / "z.img"), 1u << 20);
    auto reader = vdimage::ImageReader::Open(dir_ / "z.img", &error);
    ASSERT_TRUE(reader) << error;
    EXPECT_EQ(ReadWhole(*reader, 0), data);
}

TEST_F(ImageLibraryTest, CopyReplacesItemsAndKeepsTheRest) {
    vdimage::ImageWriter writer;
    std::string error;
    ASSERT_TRUE(writer.AddFromMemory("COMMON  ", "SYS_CONFIG100000", Bytes("old config"), &error));
    ASSERT_TRUE(writer.AddFromMemory("BOOT    ", "BOOT0_0000000000", Pattern(6000), &error));
    ASSERT_TRUE(writer.AddFromMemory("12345678", "UBOOT_0000000000", Pattern(7000, 5), &error));
    ASSERT_TRUE(writer.Write(dir_ / "src.img", &error)) << error;
    WriteFile(dir_ / "uboot.new", Pattern(9000, 11));

    const std::vector<vdimage::Replacement> replacements = {
        {"12345678", "uboot_0000000000", dir_ / "uboot.new", {}},
        {"COMMON  ", "SYS_CONFIG100000", "", Bytes("new config")},
        {"COMMON  ", "DTB_CONFIG000000", "", Bytes("dtb")},
    };
    ASSERT_TRUE(vdimage::CopyImageReplacing(dir_ / "src.img", dir_ / "out.img", replacements, &error))
        << error;
    auto out = vdimage::ImageReader::Open(dir_ / "out.img", &error);
    ASSERT_TRUE(out) << error;
    ASSERT_EQ(out->items().size(), 4u);
    EXPECT_EQ(ReadWhole(*out, 0), Bytes("new config"));
    EXPECT_EQ(ReadWhole(*out, 1), Pattern(6000));
    EXPECT_EQ(out->items()[2].sub(), "UBOOT_0000000000");  // the stored types are kept
    EXPECT_EQ(ReadWhole(*out, 2), Pattern(9000, 11));
    EXPECT_EQ(out->items()[3].sub(), "DTB_CONFIG000000");
    EXPECT_EQ(ReadWhole(*out, 3), Bytes("dtb"));

    // In place: the source is read while its replacement is written beside it.
    ASSERT_TRUE(vdimage::CopyImageReplacing(dir_ / "src.img", dir_ / "src.img", {replacements[1]}, &error))
        << error;
    auto in_place = vdimage::ImageReader::Open(dir_ / "src.img", &error);
    ASSERT_TRUE(in_place) << error;
    EXPECT_EQ(ReadWhole(*in_place, 0), Bytes("new config"));
    EXPECT_EQ(ReadWhole(*in_place, 2), Pattern(7000, 5));
}

TEST_F(ImageLibraryTest, FailedWritesLeaveEarlierFilesAlone) {
    const std::string image = MakeSmallImage();
    const std::vector<uint8_t> before = ReadFile(image);
    const size_t files = FileCount(dir_.path());
    std::string error;
    const std::vector<vdimage::Replacement> bad = {
        {"FES     ", "FES_1-0000000000", dir_ / "missing.bin", {}}};
    EXPECT_FALSE(vdimage::CopyImageReplacing(image, image, bad, &error));
    EXPECT_FALSE(vdimage::CopyImageReplacing(dir_ / "missing.img", image, {}, &error));
    vdimage::ImageWriter writer;
    ASSERT_TRUE(writer.AddFromMemory("A", "B", Bytes("x"), &error));
    EXPECT_FALSE(writer.Write(dir_ / "no-such-folder/out.img", &error));
    EXPECT_EQ(ReadFile(image), before);
    EXPECT_EQ(FileCount(dir_.path()), files);
}

}  // namespace
