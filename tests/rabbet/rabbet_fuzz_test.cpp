// The FAT reader's fuzz target without a fuzzer: every kept input of corpus/, then truncations,
// boundary values in the boot sector and random changes of the metadata of sound mtools images.
#include <filesystem>
#include <random>

#include <gtest/gtest.h>

#include <vd/le.h>

#include "fat_fixture.h"
#include "rabbet_fuzz.h"

namespace {
using rabbet_test::FatKind;

TEST(RabbetFuzzTest, KeptInputsStaySafe) {
    const std::filesystem::path corpus = RABBET_CORPUS_DIR;
    size_t inputs = 0;
    for (const auto& entry : std::filesystem::directory_iterator(corpus)) {
        if (!entry.is_regular_file() || entry.path().extension() == ".md") continue;
        const std::vector<uint8_t> bytes = rabbet_test::ReadBytes(entry.path().string());
        FuzzFatReader(bytes.data(), bytes.size());
        ++inputs;
    }
    EXPECT_GT(inputs, 0u);
}

class RabbetMutationTest : public ::testing::TestWithParam<FatKind> {};

TEST_P(RabbetMutationTest, TruncatedAndMutatedImagesStaySafe) {
    rabbet_test::ScratchDir dir;
    // Small volumes keep the rounds fast; FAT32 is cut to its first MiB, which holds its metadata.
    const uint64_t bytes = GetParam() == FatKind::k12   ? 64 * 1024
                           : GetParam() == FatKind::k16 ? (3u << 20)
                                                        : 0;
    ASSERT_EQ(rabbet_test::MakeFatImage(dir / "seed.img", GetParam(), {"ULI", "ULI/factory", "ULI/factory/d"},
                                        {{"ULI/factory/serial.txt", "ABC"},
                                         {"ULI/factory/A Long Name Key.txt", std::string(3000, 'k')},
                                         {"ULI/factory/d/x.bin", std::string(700, 'x')}},
                                        bytes),
              "");
    const std::vector<uint8_t> seed = rabbet_test::ReadBytes(dir / "seed.img", 1u << 20);
    FuzzFatReader(seed.data(), seed.size());
    for (size_t cut = 0; cut < seed.size(); cut += cut < 1024 ? 7 : 4093) FuzzFatReader(seed.data(), cut);

    // Boundary values in every field of the boot sector's parameter block.
    const uint32_t values[] = {0,      1,      2,      3,       0x7F,       0x80,       0xFF,      0x100,
                               0x1000, 0xFFF5, 0xFFFF, 0x10000, 0x0FFFFFF7, 0x7FFFFFFF, 0xFFFFFFFF};
    for (size_t at = 11; at < 48; ++at) {
        for (uint32_t v : values) {
            std::vector<uint8_t> m = seed;
            m[at] = uint8_t(v);
            FuzzFatReader(m.data(), m.size());
            if (at + 4 <= 48) {
                vd_put_le32(m.data() + at, v);
                FuzzFatReader(m.data(), m.size());
            }
        }
    }

    // Random changes in the metadata (boot sector, FATs, root and the first folders), a fixed seed
    // so a failure repeats.
    std::mt19937 random(20261231);
    const size_t metadata = std::min<size_t>(seed.size(), 640 * 1024);
    for (int round = 0; round < 600; ++round) {
        std::vector<uint8_t> m = seed;
        const int changes = 1 + int(random() % 8);
        for (int i = 0; i < changes; ++i) m[random() % metadata] = uint8_t(random());
        FuzzFatReader(m.data(), m.size());
    }
}

INSTANTIATE_TEST_SUITE_P(AllTypes, RabbetMutationTest,
                         ::testing::Values(FatKind::k12, FatKind::k16, FatKind::k32),
                         [](const auto& info) { return std::string(rabbet_test::KindName(info.param)); });

}  // namespace
