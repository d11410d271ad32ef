// The sparse image writer: window boundaries, refusals, fixtures from our generator and from
// img2simg, with simg2img's expansion as the oracle of what the flash must hold.
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

#include <fstream>
#include <iterator>

#include "download_fixture.h"
#include "platform/process.h"
#include "sparse_image.h"
#include "sparse_writer.h"
#include "vd/le.h"

namespace vd::test {
namespace {

using namespace vd::tools;
using firmware::SparseImageWriter;

constexpr uint32_t kMiB = 1u << 20;
// Equals the 0xA00000 bytes that follow the window pointer in the transfer buffer, so a fixture
// can aim at the exact byte where the first window ends.
constexpr uint32_t kWindow = 10 * kMiB;
constexpr uint32_t kStart = 4096;  // partition start sector of the fixtures

// The directory is made once per process, and later calls return the same path. File names in it
// are reused, so a caller must expect leftovers of an earlier run.
std::string temp_dir() {
    static std::string dir = [] {
        char pattern[] = "/tmp/vd-sparse-XXXXXX";
        return std::string(mkdtemp(pattern));
    }();
    return dir;
}

// A file that can't be opened gives an empty vector and no error. Callers that depend on the
// content check for that.
std::vector<uint8_t> read_file(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), {});
}

// Replaces any earlier content. The stream closes at the end of the function, so the data is
// flushed before a tool is started on the file.
void write_file(const std::string& path, const std::vector<uint8_t>& data) {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data.data()), static_cast<std::streamsize>(data.size()));
}

// simg2img's expansion of a sparse image: the oracle.
std::vector<uint8_t> simg2img(const std::vector<uint8_t>& sparse) {
    const std::string in = temp_dir() + "/in.simg", out = temp_dir() + "/out.raw";
    write_file(in, sparse);
    // Without this, a failed run could leave the previous expansion in place, and it would be read
    // as the new result.
    unlink(out.c_str());
    VdProcessOptions options;
    options.argv = {"simg2img", in, out};
    options.timeout_ms = 60000;
    const VdProcessResult r = vd_process_run(options);
    EXPECT_TRUE(r.ok()) << r.error_output;
    return read_file(out);
}

// Adds DONT_CARE chunks of one block and one RAW chunk so that the RAW chunk ends exactly `at`
// bytes into the image (`offset` is where the writer stands).
void raw_ending_at(SparseImageWriter& w, uint64_t& offset, uint64_t at, uint32_t block, uint32_t seed) {
    // Each chunk header takes 12 bytes, so every added DONT_CARE chunk shifts the RAW data by 12
    // until its length is a whole number of blocks. For at = 10485760, offset = 28 and 4096-byte
    // blocks, 338 pads plus the RAW header take 4068 bytes, which leaves 10481664 bytes, or 2559
    // blocks. With such blocks, at - offset must be a multiple of 4, or the loop finds no
    // solution.
    uint32_t pads = 0;
    while ((at - offset - 12 * (pads + 1)) % block != 0) ++pads;
    for (uint32_t i = 0; i < pads; ++i) w.dont_care(1);
    const uint64_t bytes = at - offset - 12 * (pads + 1);
    const std::vector<uint8_t> data = firmware::pattern(bytes, seed);
    w.raw(data.data(), bytes);
    offset = at;
}

class SparseTest : public DownloadTest {
  protected:
    void SetUp() override {
        DownloadTest::SetUp();
        fill_block(0);
        open_record();
    }
    // Burns `item` as a partition of `sectors` sectors from kStart; the result of download_packet.
    int burn(const std::vector<uint8_t>& item, uint64_t sectors = 1u << 20) {
        // The default of 1 << 20 sectors is 512 MiB, large enough that the partition end plays no
        // part unless a test passes its own size.
        const firmware::DownloadMapRow row{"sys", "sys_fex", "", kStart, sectors, 0, 0};
        image.add("RFSFAT16", "sys_fex", item);
        std::vector<uint8_t> map = firmware::build_download_map({row});
        memcpy(block.DlMapBuffer, map.data(), map.size());
        // Zeroed for every burn, so bytes left by an earlier image can't pass for data of this
        // one.
        window.assign(0xA10000, 0);
        return download_packet(record, vd_dlmap_entry(block.DlMapBuffer, 0), window.data() + 0x10000, &block,
                               10, 78);
    }
    // The burn must leave exactly simg2img's expansion on the flash.
    void expect_flash_is_expansion(const std::vector<uint8_t>& sparse) {
        const std::vector<uint8_t> expanded = simg2img(sparse);
        // An empty expansion would equal an empty flash range and let the comparison below pass
        // without testing anything.
        ASSERT_FALSE(expanded.empty());
        EXPECT_TRUE(device.flash(kStart, expanded.size()) == expanded);
    }
    std::vector<uint8_t> window;
};

// Boundaries of the 10 MiB window: each fixture puts one of them exactly at the first window's end.
TEST_F(SparseTest, ChunksAcrossTheWindowEndLandWhole) {
    struct Case {
        const char* label;
        uint64_t raw_end;  // where the padding RAW chunk ends
        bool then_raw;     // a RAW chunk (else DONT_CARE) follows
    };
    // After the padding chunk comes a 12-byte chunk header. Ending the padding 4 bytes early
    // leaves 4 header bytes in the first window and 8 in the second. Ending it 6012 bytes early
    // leaves the header and 6000 data bytes. In the fourth case the data starts at kWindow -
    // 1048576 + 2048, so its last 2048 bytes fall into the second window.
    const Case cases[] = {
        {"raw chunk ends at the window end", kWindow, true},
        {"chunk header split 4/8", kWindow - 4, true},
        {"6,000 bytes of a raw chunk in the window", kWindow - 6000 - 12, true},
        {"raw chunk ends 2 KiB past the window", kWindow - 1048576 - 12 + 2048, true},
        {"dont-care header at the window end", kWindow, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        // DONT_CARE blocks are never sent but read as zero in the expansion, so data of the
        // previous case would show through without this.
        device.clear();
        SparseImageWriter w(4096);
        // The sparse file header takes 28 bytes, and the first chunk header follows it.
        uint64_t offset = 28;
        raw_ending_at(w, offset, c.raw_end, 4096, 1);
        if (c.then_raw) {
            const std::vector<uint8_t> tail = firmware::pattern(1048576, 2);
            w.raw(tail.data(), tail.size());
        } else {
            w.dont_care(1000);
        }
        // One more chunk after the boundary shows that the writer still has the right position and
        // flash address once it has crossed.
        const std::vector<uint8_t> more = firmware::pattern(8192, 3);
        w.raw(more.data(), more.size());
        w.finish();
        ASSERT_EQ(burn(w.bytes()), 0) << output();
        expect_flash_is_expansion(w.bytes());
    }
}

TEST_F(SparseTest, Img2simgImagesExpandAsSimg2imgDoes) {
    // Debian's img2simg turns every zero or repeated-word block into a FILL chunk, which this
    // writer refuses; an image without such blocks becomes RAW chunks that cross the windows.
    const std::vector<uint8_t> raw = firmware::pattern(24 * kMiB + 3 * 4096, 5);
    const std::string in = temp_dir() + "/fs.raw", out = temp_dir() + "/fs.simg";
    write_file(in, raw);
    VdProcessOptions options;
    options.argv = {"img2simg", in, out};
    options.timeout_ms = 60000;
    ASSERT_TRUE(vd_process_run(options).ok());
    const std::vector<uint8_t> sparse = read_file(out);
    // Every block must have stayed RAW: the headers then make the file larger than its input,
    // while even one FILL chunk would save almost a whole block.
    ASSERT_GT(sparse.size(), raw.size());
    ASSERT_EQ(burn(sparse), 0) << output();
    expect_flash_is_expansion(sparse);
    // Compares with the input as well, so that the result doesn't rest on simg2img alone.
    EXPECT_TRUE(device.flash(kStart, raw.size()) == raw);
}

TEST_F(SparseTest, Img2simgFillChunksAreRefused) {
    // Written zeros (not holes) become FILL chunks, which this writer refuses by its line.
    std::vector<uint8_t> raw(2 * kMiB, 0);
    const std::vector<uint8_t> a = firmware::pattern(kMiB, 5);
    // The first half holds pattern data, so a valid RAW chunk comes before the FILL chunk and the
    // refusal happens partway through the image.
    memcpy(raw.data(), a.data(), a.size());
    const std::string in = temp_dir() + "/zeros.raw", out = temp_dir() + "/zeros.simg";
    write_file(in, raw);
    VdProcessOptions options;
    options.argv = {"img2simg", in, out};
    options.timeout_ms = 60000;
    ASSERT_TRUE(vd_process_run(options).ok());
    EXPECT_EQ(burn(read_file(out)), -1);
    EXPECT_TRUE(printed("sparse: unknown chunk ID cac2\n"));
}

TEST_F(SparseTest, DontCareAdvancesWithoutSending) {
    SparseImageWriter w(4096);
    w.dont_care(1000);
    const std::vector<uint8_t> data(4096, 9);
    w.raw(data.data(), data.size());
    w.finish();
    ASSERT_EQ(burn(w.bytes()), 0);
    const auto downs = sent(FEX_CMD_fes_down);
    ASSERT_EQ(downs.size(), 1u);
    // 1000 skipped blocks of 4096 bytes are 8000 sectors, so the single transfer starts at 4096 +
    // 8000 = 12096.
    EXPECT_EQ(downs[0].a, kStart + 8000u);
}

TEST_F(SparseTest, RefusedImages) {
    struct Case {
        const char* label;
        std::vector<uint8_t> item;
        uint64_t sectors;
        const char* line;
    };
    const std::vector<uint8_t> block_data = firmware::pattern(4096, 4);
    // Runs the given steps on a new writer with 4096-byte blocks and finishes the image, so a case
    // only has to name its chunks.
    const auto image_with = [&](auto build) {
        SparseImageWriter w(4096);
        build(w);
        w.finish();
        return w.bytes();
    };
    std::vector<uint8_t> truncated =
        image_with([&](SparseImageWriter& w) { w.raw(block_data.data(), 4096); });
    // Cuts into the data of the last RAW chunk, so its header promises 100 bytes more than the
    // item holds.
    truncated.resize(truncated.size() - 100);
    std::vector<uint8_t> half_header = image_with([&](SparseImageWriter& w) {
        w.raw(block_data.data(), 4096);
        w.dont_care(1);
    });
    // The DONT_CARE chunk is a bare 12-byte header, so this leaves 7 bytes of it.
    half_header.resize(half_header.size() - 5);
    std::vector<uint8_t> odd_blocks;
    {
        // Flash is written in sectors of 512 bytes, and a block of 1000 bytes would end inside
        // one.
        SparseImageWriter w(1000);
        std::vector<uint8_t> d(1000, 1);
        w.raw(d.data(), d.size());
        w.finish();
        odd_blocks = w.bytes();
    }
    const Case cases[] = {
        {"fill chunk", image_with([](SparseImageWriter& w) { w.fill(0x11223344, 4); }), 1u << 20,
         "sparse: unknown chunk ID cac2\n"},
        {"crc chunk", image_with([](SparseImageWriter& w) { w.crc32(1); }), 1u << 20,
         "sparse: unknown chunk ID cac4\n"},
        {"truncated data", truncated, 1u << 20, "it is truncated"},
        {"truncated header", half_header, 1u << 20, "it is truncated"},
        {"raw past the partition", image_with([&](SparseImageWriter& w) {
             // Two skipped blocks take 16 sectors and the RAW block needs 8 more, 24 in all. The
             // partition has 23, so the chunk misses by a single sector. The next case shows that
             // skipping past the end is refused too, although it would write nothing.
             w.dont_care(2);
             w.raw(block_data.data(), 4096);
         }),
         16 + 7, "runs past the partition end"},
        {"dont-care past the partition", image_with([&](SparseImageWriter& w) { w.dont_care(100); }), 16,
         "runs past the partition end"},
        {"block size not a multiple of 512", odd_blocks, 1u << 20, "is not a multiple of 512"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        device.transcript.clear();
        EXPECT_EQ(burn(c.item, c.sectors), -1);
        EXPECT_TRUE(printed(c.line));
        EXPECT_TRUE(printed("Fail to download sparse packet.\n"));
        // A refusal must still close the image item.
        EXPECT_EQ(image.open_items, 0);
    }
}

TEST_F(SparseTest, IncompatibleHeaderIsSentRaw) {
    SparseImageWriter w(4096);
    // A file header size other than 28 makes the item count as ordinary data. It is then written
    // byte for byte, headers included, and the burn succeeds.
    w.file_header_size = 32;
    const std::vector<uint8_t> data(4096, 5);
    w.raw(data.data(), data.size());
    w.finish();
    ASSERT_EQ(burn(w.bytes()), 0);
    EXPECT_TRUE(printed("sparse: incompatible format, it is NOT a sparse format part\n"));
    EXPECT_TRUE(device.flash(kStart, w.bytes().size()) == w.bytes());
}

// The parser fed windows of chosen sizes: carries across the boundaries the writer must handle.
class SparseParserTest : public SparseTest {
  protected:
    // Parses `image` in windows of the given sizes; the result of the last call.
    int parse_in(const std::vector<uint8_t>& image, const std::vector<uint32_t>& sizes) {
        // Sets by hand the state that the parser expects before its first call. The address is the
        // partition start in sectors, and the block size comes from byte 12 of the file header, so
        // the image must hold at least that header.
        state = {};
        state.phase = SPARSE_FILE_HEADER;
        state.address = kStart;
        // Far beyond any address these images reach, so the end check can't interfere with the
        // carry tests.
        state.end_sector = 1u << 30;
        state.block_size = vd_le32(image.data() + 12);
        window.assign(0xA10000, 0);
        uint8_t* w = window.data() + 0x10000;
        size_t at = 0;
        int r = 0;
        for (uint32_t n : sizes) {
            // Every window is copied to the same place, so bytes that the parser couldn't finish
            // survive only through what it carries over. The sizes together must not exceed the
            // image.
            memcpy(w, image.data() + at, n);
            at += n;
            r = parse_and_down_sparse_chunk(record, w, n, &state);
            // Recorded before the result is checked, so the carry of a failing call is kept too.
            carries.push_back(state.carry);
            if (r) break;
        }
        return r;
    }
    SparseState state{};
    std::vector<uint32_t> carries;
};

TEST_F(SparseParserTest, CarriesAcrossWindows) {
    const std::vector<uint8_t> d1 = firmware::pattern(16384, 1), d2 = firmware::pattern(16384, 2);
    SparseImageWriter w(4096);
    w.raw(d1.data(), d1.size());  // chunk header at 28, data 40 .. 16424
    w.raw(d2.data(), d2.size());  // chunk header at 16424, data 16436 .. 32820
    w.finish();
    const std::vector<uint8_t>& img = w.bytes();
    struct Case {
        const char* label;
        std::vector<uint32_t> sizes;
        // The expected carry after each window, in bytes.
        std::vector<uint32_t> carries;
    };
    const uint32_t total = static_cast<uint32_t>(img.size());
    // 16429 is 5 bytes into the second chunk header, so those 5 are carried. 6000 data bytes of an
    // unfinished chunk are held back whole. With 14336 of 16384 bytes present, 12288 are sent and
    // 2048 kept, which join the last 2048 to make 4 KiB. Of 10000 bytes, 19 full sectors or 9728
    // bytes are sent and 272 carried.
    const Case cases[] = {
        {"raw chunk ends at the window end", {16424, total - 16424}, {0, 0}},
        {"chunk header split 5/7", {16429, total - 16429}, {5, 0}},
        {"6,000 bytes of a chunk are carried whole", {16436 + 6000, total - 16436 - 6000}, {6000, 0}},
        {"chunk ending 2 KiB on leaves 4 KiB for the next window", {32820 - 2048, 2048}, {2048, 0}},
        {"long piece sent to the sector", {40 + 10000, total - 10000 - 40}, {10000 - 9728, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        carries.clear();
        device.transcript.clear();
        ASSERT_EQ(parse_in(img, c.sizes), 0);
        EXPECT_EQ(carries, c.carries);
        // No data of the last chunk may still be awaited, even though the call returned 0.
        EXPECT_EQ(state.raw_left, 0u);
        EXPECT_TRUE(device.flash(kStart, 32768) == w.expanded());
    }
}

// Mutations of a valid image never crash the writer, never write past the partition, and a
// burn that reports success leaves simg2img's expansion (when simg2img takes the image).
TEST_F(SparseTest, MutatedImagesNeverWritePastThePartitionOrFakeSuccess) {
    SparseImageWriter w(4096);
    const std::vector<uint8_t> d = firmware::pattern(8192, 7);
    w.raw(d.data(), d.size());
    w.dont_care(3);
    w.raw(d.data(), 4096);
    w.finish();
    const std::vector<uint8_t> good = w.bytes();
    const uint64_t sectors = 64;  // the expansion needs 48
    uint32_t seed = 12345;
    // A fixed seed and a plain generator make each round repeatable, so the round number in a
    // failure message is enough to find the input again.
    const auto next = [&] { return seed = seed * 1103515245 + 12345; };
    for (int round = 0; round < 300; ++round) {
        std::vector<uint8_t> item = good;
        const int edits = 1 + next() % 3;
        for (int e = 0; e < edits; ++e) {
            const uint32_t at = next() % 64;  // headers are where the parser decides
            item[at] = static_cast<uint8_t>(next());
        }
        // The new length runs from 1 to the full size, so a cut item is never empty.
        if (next() % 4 == 0) item.resize(next() % item.size() + 1);
        device.transcript.clear();
        const int r = burn(item, sectors);
        // The byte count is rounded up to sectors, so a transfer that only touches a sector past
        // the end is caught: 513 bytes count as 2.
        for (const Transaction& t : sent(FEX_CMD_fes_down))
            ASSERT_LE(t.a + (t.b + 511) / 512, kStart + sectors) << "round " << round;
        ASSERT_TRUE(r == 0 || r == -1);
        // An item too short for a file header, or one whose header is not accepted as sparse, has
        // no expansion to compare with.
        if (r == 0 && item.size() >= 28 && sparse_header_check(item.data()) == 0) {
            const std::string in = temp_dir() + "/mut.simg", out = temp_dir() + "/mut.raw";
            write_file(in, item);
            unlink(out.c_str());
            VdProcessOptions options;
            options.argv = {"simg2img", in, out};
            options.timeout_ms = 10000;
            if (!vd_process_run(options).ok()) continue;
            const std::vector<uint8_t> expanded = read_file(out);
            // An edited image may expand beyond the partition, so at most 64 * 512 = 32768 bytes
            // are compared.
            const size_t common = std::min<size_t>(expanded.size(), sectors * 512);
            ASSERT_TRUE(device.flash(kStart, common) ==
                        std::vector<uint8_t>(expanded.begin(), expanded.begin() + common))
                << "round " << round;
        }
        for (uint64_t s = 0; s < sectors; ++s) {
            const uint8_t zero[512] = {};
            device.write_flash(kStart + s, zero, 512);
        }
    }
}

// Inputs kept because they describe a fault: every "bad-" image is refused, every "good-" one
// lands as simg2img expands it.
TEST_F(SparseTest, KeptInputs) {
    const std::string dir = VD_SPARSE_CORPUS_DIR;
    const char* names[] = {"bad-chunk-size-wraps-32-bits.simg", "bad-truncated-in-raw-data.simg",
                           "bad-dont-care-past-end.simg", "bad-block-size-zero.simg",
                           "good-raw-and-dont-care.simg"};
    for (const char* name : names) {
        SCOPED_TRACE(name);
        const std::vector<uint8_t> item = read_file(dir + "/" + name);
        // A missing file also reads as empty, so this separates a wrong directory from a real
        // refusal.
        ASSERT_FALSE(item.empty());
        device.transcript.clear();
        // rfind with position 0 can match only at the start, so the prefix of the file name
        // decides which result is expected.
        const bool good = std::string(name).rfind("good-", 0) == 0;
        EXPECT_EQ(burn(item, 64), good ? 0 : -1);
        // Applies to the bad images as well: whatever was sent before the refusal must also lie
        // within the 64 sectors.
        for (const Transaction& t : sent(FEX_CMD_fes_down)) EXPECT_LE(t.a + (t.b + 511) / 512, kStart + 64);
        if (good) expect_flash_is_expansion(item);
    }
}

}  // namespace
}  // namespace vd::test
