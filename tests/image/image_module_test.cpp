// Mortise64 through its table, loaded as the workbench loads it: lookups, read positions,
// 64-bit lengths, refusals with a log line, and several threads reading at once.
#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <thread>

#include <gtest/gtest.h>

#include "../platform/test_env.h"
#include "image_test_util.h"
#include "platform/debug_output.h"
#include "vd/image.h"
#include "vdimage/writer.h"

using image_test::Bytes;
using image_test::Pattern;
using image_test::ScratchDir;

namespace {

constexpr uint64_t kWindow = 10u << 20;  // the burn's read window

class ImageModuleTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite() {
        const char* dir = getenv("VD_PROGRAM_DIR");
        const std::string path = std::string(dir ? dir : ".") + "/Mortise64.so";
        module_ = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
        ASSERT_TRUE(module_) << dlerror();
        auto get = reinterpret_cast<ImageGetInterfaceFn>(dlsym(module_, "GetInterface"));
        ASSERT_TRUE(get);
        table_ = get(VD_IMAGE_INTERFACE_GUID);
    }

    void SetUp() override {
        ASSERT_TRUE(table_);
        vdimage::ImageWriter writer;
        std::string error;
        ASSERT_TRUE(writer.AddFromMemory("KJTOOLSB", "xxxxxxxxxxxxxxxx", Pattern(100), &error));
        ASSERT_TRUE(writer.AddFromMemory("12345678", "1234567890___MBR", Pattern(16384, 3), &error));
        ASSERT_TRUE(writer.AddFromMemory("RFSFAT16", "rootfs.fex", Pattern(2 * kWindow + 3, 5), &error));
        image_path_ = dir_ / "fw.img";
        ASSERT_TRUE(writer.Write(image_path_, &error)) << error;
    }

    // Reads the item to its end in `window`-sized calls, checking each count.
    static std::vector<uint8_t> ReadAll(void* image, void* item, uint64_t window) {
        std::vector<uint8_t> out;
        std::vector<uint8_t> buffer(window);
        for (;;) {
            const uint64_t n = table_->ReadItem(image, item, buffer.data(), window);
            if (n == 0) break;
            EXPECT_LE(n, window);
            out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<long>(n));
        }
        return out;
    }

    static void* module_;
    static const ImageInterface* table_;
    ScratchDir dir_;
    std::string image_path_;
};

void* ImageModuleTest::module_ = nullptr;
const ImageInterface* ImageModuleTest::table_ = nullptr;

TEST_F(ImageModuleTest, SameTableForAnyArgument) {
    auto get = reinterpret_cast<ImageGetInterfaceFn>(dlsym(module_, "GetInterface"));
    EXPECT_EQ(get(nullptr), table_);
    EXPECT_EQ(get("something else"), table_);
}

TEST_F(ImageModuleTest, OpensItemsByTheTypeRules) {
    void* image = table_->OpenImage(image_path_.c_str());
    ASSERT_TRUE(image);
    struct Case {
        const char* main_type;
        const char* sub_type;
        uint64_t length;  // 0 = not found
    } cases[] = {
        {"12345678", "1234567890___MBR", 16384}, {"12345678", "1234567890___mbr", 16384},
        {"KJTOOLSB", "XXXXXXXXXXXXXXXX", 100},   {"kjtoolsb", "xxxxxxxxxxxxxxxx", 0},
        {"1234567", "1234567890___MBR", 0},      {"FES     ", "FES_1-0000000000", 0},
    };
    for (const Case& c : cases) {
        void* item = table_->OpenItem(image, c.main_type, c.sub_type);
        EXPECT_EQ(item != nullptr, c.length != 0) << c.main_type << " / " << c.sub_type;
        if (!item) continue;
        EXPECT_EQ(table_->GetItemLength(image, item), c.length);
        EXPECT_EQ(table_->CloseItem(image, item), 0);
    }
    EXPECT_EQ(table_->CloseImage(image), 0);
}

TEST_F(ImageModuleTest, ReadsContinueWhereTheLastEnded) {
    void* image = table_->OpenImage(image_path_.c_str());
    ASSERT_TRUE(image);
    void* first = table_->OpenItem(image, "KJTOOLSB", "xxxxxxxxxxxxxxxx");
    void* second = table_->OpenItem(image, "KJTOOLSB", "xxxxxxxxxxxxxxxx");
    ASSERT_TRUE(first && second);
    EXPECT_NE(first, second);
    uint8_t buf[100];
    const std::vector<uint8_t> whole = Pattern(100);
    EXPECT_EQ(table_->ReadItem(image, first, buf, 30), 30u);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 30), std::vector<uint8_t>(whole.begin(), whole.begin() + 30));
    EXPECT_EQ(table_->ReadItem(image, first, buf, 60), 60u);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 60),
              std::vector<uint8_t>(whole.begin() + 30, whole.begin() + 90));
    EXPECT_EQ(table_->ReadItem(image, first, buf, 60), 10u);  // short only at the end
    EXPECT_EQ(table_->ReadItem(image, first, buf, 60), 0u);
    // Each opened item has its own position; the first read starts at 0.
    EXPECT_EQ(table_->ReadItem(image, second, buf, 100), 100u);
    EXPECT_EQ(std::vector<uint8_t>(buf, buf + 100), whole);
    EXPECT_EQ(table_->CloseItem(image, first), 0);
    EXPECT_EQ(table_->CloseItem(image, second), 0);
    table_->CloseImage(image);
}

TEST_F(ImageModuleTest, BurnWindowsReadThePartitionInOrder) {
    void* image = table_->OpenImage(image_path_.c_str());
    ASSERT_TRUE(image);
    void* item = table_->OpenItem(image, "RFSFAT16", "ROOTFS.FEX");
    ASSERT_TRUE(item);
    ASSERT_EQ(table_->GetItemLength(image, item), 2 * kWindow + 3);
    std::vector<uint8_t> window(kWindow);
    EXPECT_EQ(table_->ReadItem(image, item, window.data(), kWindow), kWindow);
    EXPECT_EQ(table_->ReadItem(image, item, window.data(), kWindow), kWindow);
    EXPECT_EQ(table_->ReadItem(image, item, window.data(), kWindow), 3u);
    const std::vector<uint8_t> whole = Pattern(2 * kWindow + 3, 5);
    EXPECT_TRUE(std::equal(window.begin(), window.begin() + 3, whole.end() - 3));
    table_->CloseItem(image, item);
    table_->CloseImage(image);
}

// A sparse item past 4 GiB: the length comes back whole, and reads keep counting past 2^32.
TEST_F(ImageModuleTest, LengthsAndPositionsAreSixtyFourBit) {
    const uint64_t size = (4ull << 30) + 4096 + 8;
    // Holes of tmpfs read as the shared zero page; elsewhere reading 4 GiB of holes is slow.
    const ScratchDir shm("/dev/shm");
    const std::string source = shm / "sparse.bin";
    {
        FILE* f = fopen(source.c_str(), "wb");
        ASSERT_TRUE(f);
        ASSERT_EQ(ftruncate(fileno(f), static_cast<off_t>(size)), 0);
        ASSERT_EQ(pwrite(fileno(f), "ENDS", 4, static_cast<off_t>(size - 4)), 4);
        fclose(f);
    }
    vdimage::ImageWriter writer;
    std::string error;
    ASSERT_TRUE(writer.AddFromFile("RFSFAT16", "UDISK_FEX000000", source, &error)) << error;
    ASSERT_TRUE(writer.Write(shm / "big.img", &error)) << error;
    struct stat st;
    ASSERT_EQ(stat((shm / "big.img").c_str(), &st), 0);
    if (static_cast<uint64_t>(st.st_blocks) * 512 > (64u << 20)) GTEST_SKIP() << "no sparse files here";

    void* image = table_->OpenImage((shm / "big.img").c_str());
    ASSERT_TRUE(image);
    void* item = table_->OpenItem(image, "RFSFAT16", "udisk_fex000000");
    ASSERT_TRUE(item);
    EXPECT_EQ(table_->GetItemLength(image, item), size);
    const uint64_t window = 64u << 20;
    std::vector<uint8_t> buffer(window);
    uint64_t total = 0, last = 0;
    while ((last = table_->ReadItem(image, item, buffer.data(), window)) == window) total += last;
    total += last;
    EXPECT_EQ(total, size);
    ASSERT_GE(last, 4u);
    EXPECT_EQ(std::string(reinterpret_cast<char*>(buffer.data()) + last - 4, 4), "ENDS");
    table_->CloseItem(image, item);
    table_->CloseImage(image);
}

TEST_F(ImageModuleTest, RefusedCallsAnswerWithoutHarm) {
    EXPECT_EQ(table_->OpenImage(nullptr), nullptr);
    EXPECT_EQ(table_->OpenImage((dir_ / "missing.img").c_str()), nullptr);
    EXPECT_EQ(table_->CloseImage(nullptr), -1);

    void* image = table_->OpenImage(image_path_.c_str());
    void* other = table_->OpenImage(image_path_.c_str());
    ASSERT_TRUE(image && other);
    EXPECT_EQ(table_->OpenItem(nullptr, "KJTOOLSB", "xxxxxxxxxxxxxxxx"), nullptr);
    EXPECT_EQ(table_->OpenItem(image, nullptr, "xxxxxxxxxxxxxxxx"), nullptr);
    EXPECT_EQ(table_->OpenItem(image, "KJTOOLSB", nullptr), nullptr);
    void* item = table_->OpenItem(image, "KJTOOLSB", "xxxxxxxxxxxxxxxx");
    ASSERT_TRUE(item);
    uint8_t buf[16];
    EXPECT_EQ(table_->ReadItem(image, item, nullptr, 16), 0u);
    EXPECT_EQ(table_->ReadItem(image, item, buf, 0), 0u);
    EXPECT_EQ(table_->ReadItem(image, nullptr, buf, 16), 0u);
    // An item belongs to the image it was opened on.
    EXPECT_EQ(table_->GetItemLength(other, item), 0u);
    EXPECT_EQ(table_->ReadItem(other, item, buf, 16), 0u);
    EXPECT_EQ(table_->CloseItem(other, item), -1);
    // A closed item is refused, not read.
    EXPECT_EQ(table_->CloseItem(image, item), 0);
    EXPECT_EQ(table_->CloseItem(image, item), -1);
    EXPECT_EQ(table_->GetItemLength(image, item), 0u);
    EXPECT_EQ(table_->ReadItem(image, item, buf, 16), 0u);
    EXPECT_EQ(table_->CloseItem(image, nullptr), -1);
    // Closing an image closes the items still open on it.
    EXPECT_TRUE(table_->OpenItem(other, "KJTOOLSB", "xxxxxxxxxxxxxxxx"));
    EXPECT_EQ(table_->CloseImage(other), 0);
    EXPECT_EQ(table_->CloseImage(image), 0);
}

TEST_F(ImageModuleTest, CorruptImageIsRefusedWithALogLine) {
    std::vector<uint8_t> bytes = image_test::ReadFile(image_path_);
    bytes.resize(bytes.size() / 2);
    image_test::WriteFile(dir_ / "cut.img", bytes);
    std::string text;
    void* image;
    {
        DebugCapture log;  // the log module writes its lines to the debugger output too
        image = table_->OpenImage((dir_ / "cut.img").c_str());
        text = log.joined();
    }
    EXPECT_EQ(image, nullptr);
    EXPECT_NE(text.find("cut.img"), std::string::npos) << text;
    EXPECT_NE(text.find("truncated"), std::string::npos) << text;
}

// Threads with their own handles on one file, and threads sharing one handle with their own
// items, all read the same partition at once and all see its exact bytes.
TEST_F(ImageModuleTest, SeveralThreadsReadAtOnce) {
    const std::vector<uint8_t> expected = Pattern(2 * kWindow + 3, 5);
    void* shared = table_->OpenImage(image_path_.c_str());
    ASSERT_TRUE(shared);
    std::atomic<int> good{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t) {
        threads.emplace_back([&, t] {
            const bool own = t % 2 == 0;
            void* image = own ? table_->OpenImage(image_path_.c_str()) : shared;
            void* item = image ? table_->OpenItem(image, "RFSFAT16", "rootfs.fex") : nullptr;
            if (!item) return;
            const bool same = ReadAll(image, item, (64u << 10) + static_cast<uint64_t>(t) * 4099) == expected;
            table_->CloseItem(image, item);
            if (own) table_->CloseImage(image);
            good += same ? 1 : 0;
        });
    }
    for (auto& thread : threads) thread.join();
    EXPECT_EQ(good.load(), 8);
    table_->CloseImage(shared);
}

}  // namespace
