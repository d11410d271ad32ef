#pragma once
// A byte-addressed store that keeps only the chunks ever written; unwritten bytes read as zero.
// Used for the simulated device's memory (32-bit addresses) and its flash (512-byte sectors), so
// a large partition costs memory only for the data actually written.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <unordered_map>

namespace vd::sim {

class SparseStore {
  public:
    // `chunk_bits`: log2 of the chunk size (20 = 1 MiB chunks).
    explicit SparseStore(unsigned chunk_bits = 20) : chunk_bits_(chunk_bits) {}

    void Read(uint64_t offset, void* out, size_t length) const;
    void Write(uint64_t offset, const void* data, size_t length);
    // Sum of the little-endian u32 words of [offset, offset + length), modulo 2^32; a trailing
    // 1..3 bytes count as one word padded with zero bytes.
    uint32_t WordSum(uint64_t offset, uint64_t length) const;
    void Clear() { chunks_.clear(); }
    size_t ChunkCount() const { return chunks_.size(); }
    size_t ChunkSize() const { return size_t{1} << chunk_bits_; }

  private:
    uint8_t* ChunkFor(uint64_t index);
    const uint8_t* FindChunk(uint64_t index) const;

    // Chunks of 2 MiB and more are mapped straight from the kernel as huge pages (zero, one
    // fault each); smaller ones are calloc'd. The deleter knows which.
    struct Free {
        size_t mapped = 0;  // bytes mapped, 0 for calloc'd memory
        void operator()(uint8_t* p) const;
    };
    using Chunk = std::unique_ptr<uint8_t[], Free>;
    Chunk NewChunk() const;

    unsigned chunk_bits_;
    std::unordered_map<uint64_t, Chunk> chunks_;
};

}  // namespace vd::sim
