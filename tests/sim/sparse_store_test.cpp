/*
 * Checks a sparse byte store by writing patterns at chosen offsets and comparing what it reads
 * back, sums or counts with plain byte vectors. The parameterised sum test runs the store's
 * summing against a naive loop over the same bytes, so holes, chunk edges and padded tails must
 * give the same number both ways.
 */
#include "sim/sparse_store.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "vd/le.h"

namespace {

using vd::sim::SparseStore;

// Adds little-endian 32-bit words, wrapping modulo 2^32. The word buffer is cleared on each pass,
// so a short tail is padded with zeros: 9 bytes make words of 4, 4 and 1 bytes.
uint32_t NaiveSum(const std::vector<uint8_t>& bytes) {
    uint32_t sum = 0;
    for (size_t i = 0; i < bytes.size(); i += 4) {
        uint8_t word[4] = {0, 0, 0, 0};
        std::memcpy(word, bytes.data() + i, std::min<size_t>(4, bytes.size() - i));
        sum += vd_le32(word);
    }
    return sum;
}

TEST(SparseStore, UnwrittenBytesReadAsZeroAndCostNothing) {
    SparseStore store(12);
    std::vector<uint8_t> out(10000, 0xAA);
    store.Read(1ull << 40, out.data(), out.size());
    EXPECT_EQ(out, std::vector<uint8_t>(10000, 0));
    EXPECT_EQ(store.ChunkCount(), 0u);
    EXPECT_EQ(store.WordSum(0, 1ull << 40), 0u);  // a terabyte of nothing is summed without reading it
}

TEST(SparseStore, WritesAcrossChunkEdgesReadBack) {
    SparseStore store(12);  // 4 KiB chunks
    std::vector<uint8_t> data(10000);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(i * 7 + 1);
    store.Write(4096 - 3, data.data(), data.size());
    std::vector<uint8_t> out(data.size());
    store.Read(4096 - 3, out.data(), out.size());
    EXPECT_EQ(out, data);
    // The last byte lands at 4093 + 9999 = 14092, which is in chunk 14092 / 4096 = 3.
    EXPECT_EQ(store.ChunkCount(), 4u);  // chunks 0..3 touched
}

struct SumCase {
    uint64_t offset;  // where the data is written and summed from
    size_t length;    // bytes summed
    const char* what;
};

class SparseStoreSum : public ::testing::TestWithParam<SumCase> {};

TEST_P(SparseStoreSum, MatchesWordByWordSumWithZeroPaddedTail) {
    const SumCase& c = GetParam();
    SparseStore store(12);
    std::vector<uint8_t> data(c.length);
    for (size_t i = 0; i < data.size(); ++i) data[i] = static_cast<uint8_t>(0x5A ^ (i * 13));
    // Leave a hole in the middle so skipped and read spans mix.
    if (c.length > 3 * 4096) std::fill(data.begin() + 4096, data.begin() + 3 * 4096, 0);
    // Zero bytes are not written, so the hole stays unwritten in the store. In the case at offset
    // 1, chunk 2 gets no write at all.
    for (size_t i = 0; i < data.size(); ++i)
        if (data[i]) store.Write(c.offset + i, &data[i], 1);
    EXPECT_EQ(store.WordSum(c.offset, c.length), NaiveSum(data)) << c.what;
}

INSTANTIATE_TEST_SUITE_P(Cases, SparseStoreSum,
                         ::testing::Values(SumCase{0, 0, "empty"},
                                           SumCase{0, 3, "three bytes: one padded word"},
                                           SumCase{0, 4096, "one chunk"},
                                           SumCase{4094, 9, "word across a chunk edge"},
                                           SumCase{1, 5 * 4096 + 3, "unaligned start with holes and a tail"},
                                           SumCase{4096 * 7 - 2, 4097, "starts two bytes before an edge"}));

TEST(SparseStore, ChecksumOfThreeBytesPadsWithZero) {
    SparseStore store;
    const uint8_t bytes[3] = {1, 2, 3};
    store.Write(512, bytes, 3);
    // 1 + 2 * 256 + 3 * 65536 = 197121.
    EXPECT_EQ(store.WordSum(512, 3), 197121u);
}

}  // namespace
