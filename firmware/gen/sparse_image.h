#pragma once
// A writer of Android sparse images (file header, then RAW, FILL, DONT_CARE and CRC32 chunks), for
// the demonstration firmware, the tests and the benchmarks. It streams to a file descriptor or
// collects in memory; chunk boundaries are where the caller puts them.
#include <stdint.h>

#include <string>
#include <vector>

namespace vd::firmware {

class SparseImageWriter {
  public:
    // Writes into `out` (in memory).
    explicit SparseImageWriter(uint32_t block_size);
    // Writes to the file at `path` (created or truncated); check ok().
    SparseImageWriter(uint32_t block_size, const std::string& path);
    ~SparseImageWriter();

    // `bytes` must be a whole number of blocks.
    void raw(const void* data, uint64_t bytes);
    void dont_care(uint32_t blocks);
    void fill(uint32_t value, uint32_t blocks);
    void crc32(uint32_t value);
    // Writes the header (block and chunk counts); the image is complete afterwards.
    bool finish();

    bool ok() const { return ok_; }
    const std::vector<uint8_t>& bytes() const { return memory_; }
    // What the image expands to (the blocks it describes), for in-memory images of tests.
    const std::vector<uint8_t>& expanded() const { return expanded_; }

    // Header fields a test may spoil before finish().
    uint16_t file_header_size = 28;
    uint16_t chunk_header_size = 12;
    uint16_t major_version = 1;

  private:
    void put(const void* data, uint64_t bytes);
    void chunk(uint16_t type, uint32_t blocks, uint32_t total);
    uint32_t block_size_;
    int fd_ = -1;
    bool ok_ = true;
    uint32_t blocks_ = 0, chunks_ = 0;
    std::vector<uint8_t> memory_, expanded_;
    bool keep_expanded_;
};

}  // namespace vd::firmware
