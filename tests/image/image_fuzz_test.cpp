// The reader's fuzz target without a fuzzer: every kept input of corpus/, then truncations and
// systematic mutations of a sound image. Faults show as crashes or sanitizer reports.
#include <filesystem>
#include <random>

#include <gtest/gtest.h>

#include "image_fuzz.h"
#include "image_test_util.h"
#include "vdimage/writer.h"

namespace {

std::vector<uint8_t> SoundImage(const image_test::ScratchDir& dir) {
    vdimage::ImageWriter writer;
    std::string error;
    EXPECT_TRUE(writer.AddFromMemory("FES     ", "FES_1-0000000000", image_test::Pattern(200), &error));
    EXPECT_TRUE(writer.AddFromMemory("12345678", "1234567890___MBR", image_test::Pattern(50, 2), &error));
    EXPECT_TRUE(writer.AddFromMemory("EMPTY", "ITEM", {}, &error));
    EXPECT_TRUE(writer.Write(dir / "seed.img", &error)) << error;
    return image_test::ReadFile(dir / "seed.img");
}

TEST(ImageFuzzTest, KeptInputsStaySafe) {
    const std::filesystem::path corpus = VD_IMAGE_CORPUS_DIR;
    ASSERT_TRUE(std::filesystem::is_directory(corpus)) << corpus;
    size_t inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        if (!entry.is_regular_file() || entry.path().filename() == "README.md") continue;
        const std::vector<uint8_t> bytes = image_test::ReadFile(entry.path());
        FuzzImageReader(bytes.data(), bytes.size());
        ++inputs;
    }
    EXPECT_GT(inputs, 0u);
}

TEST(ImageFuzzTest, TruncatedAndMutatedImagesStaySafe) {
    image_test::ScratchDir dir;
    const std::vector<uint8_t> seed = SoundImage(dir);
    FuzzImageReader(seed.data(), seed.size());
    for (size_t cut = 0; cut < seed.size(); cut += cut < 400 ? 1 : 61) FuzzImageReader(seed.data(), cut);

    // Boundary values in every 32- and 64-bit field of the header and the index.
    const uint64_t values[] = {
        0,          1,          63,         64,         4096,  seed.size() - 1, seed.size(), seed.size() + 1,
        0x7FFFFFFF, 0xFFFFFFFF, 1ull << 32, 1ull << 63, ~0ull, ~0ull - 63};
    const size_t index_end = vdimage::kHeaderSize + 3 * vdimage::kEntrySize;
    for (size_t at = 8; at + 4 <= index_end; at += 4) {
        for (uint64_t v : values) {
            std::vector<uint8_t> bytes = seed;
            vd_put_le32(bytes.data() + at, static_cast<uint32_t>(v));
            FuzzImageReader(bytes.data(), bytes.size());
            if (at + 8 <= index_end) {
                vd_put_le64(bytes.data() + at, v);
                FuzzImageReader(bytes.data(), bytes.size());
            }
        }
    }

    // Random byte changes in the header and index, a fixed seed so a failure repeats.
    std::mt19937 random(1234);
    for (int round = 0; round < 3000; ++round) {
        std::vector<uint8_t> bytes = seed;
        const int changes = 1 + static_cast<int>(random() % 4);
        for (int c = 0; c < changes; ++c) bytes[random() % index_end] = static_cast<uint8_t>(random());
        if (round % 3 == 0) bytes.resize(random() % bytes.size());
        FuzzImageReader(bytes.data(), bytes.size());
    }
}

}  // namespace
