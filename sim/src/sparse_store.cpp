/*
 * Keeps a large byte range in memory by allocating a chunk only when something is first written
 * into it. A position splits into a chunk index, the bits above chunk_bits_, and an offset inside
 * that chunk, and reads and writes walk chunk by chunk. Reads never allocate: a chunk missing from
 * chunks_ reads as zeros. New chunks start zeroed, so bytes around a first write still read as
 * before. WordSum uses the same lookup to pass over missing chunks.
 */
#include "sim/sparse_store.h"

#include <sys/mman.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "vd/le.h"

namespace vd::sim {

void SparseStore::Free::operator()(uint8_t* p) const {
    // `mapped` is the size of the mapping, or 0 for memory from calloc; it must match the way
    // NewChunk got the memory.
    if (mapped)
        munmap(p, mapped);
    else
        std::free(p);
}

SparseStore::Chunk SparseStore::NewChunk() const {
    constexpr size_t kHugePage = size_t{2} << 20;
    const size_t size = ChunkSize();
    if (size < kHugePage) {
        auto* p = static_cast<uint8_t*>(std::calloc(1, size));
        if (!p) throw std::bad_alloc();
        return Chunk(p, Free{0});
    }
    // Map one huge page more than needed, keep an aligned run of `size` bytes, give back the rest.
    size_t span = size + kHugePage;
    void* raw = mmap(nullptr, span, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) throw std::bad_alloc();
    auto start = reinterpret_cast<uintptr_t>(raw);
    // Rounds up to a 2 MiB boundary: a start of 0x300000 gives 0x400000. The surplus on both sides
    // is unmapped, so exactly `size` bytes remain for Free to release.
    uintptr_t aligned = (start + kHugePage - 1) & ~(uintptr_t{kHugePage} - 1);
    if (aligned > start) munmap(raw, aligned - start);
    if (aligned + size < start + span)
        munmap(reinterpret_cast<void*>(aligned + size), start + span - aligned - size);
    auto* p = reinterpret_cast<uint8_t*>(aligned);
    madvise(p, size, MADV_HUGEPAGE);
    return Chunk(p, Free{size});
}

uint8_t* SparseStore::ChunkFor(uint64_t index) {
    auto& chunk = chunks_[index];
    if (!chunk) chunk = NewChunk();
    return chunk.get();
}

const uint8_t* SparseStore::FindChunk(uint64_t index) const {
    auto it = chunks_.find(index);
    return it == chunks_.end() ? nullptr : it->second.get();
}

void SparseStore::Read(uint64_t offset, void* out, size_t length) const {
    auto* dst = static_cast<uint8_t*>(out);
    const uint64_t mask = ChunkSize() - 1;
    while (length > 0) {
        size_t in_chunk = static_cast<size_t>(offset & mask);
        // Stops at the chunk's end: with 4096-byte chunks, 100 bytes at offset 4090 become pieces
        // of 6 and 94.
        size_t piece = std::min(length, ChunkSize() - in_chunk);
        if (const uint8_t* chunk = FindChunk(offset >> chunk_bits_))
            std::memcpy(dst, chunk + in_chunk, piece);
        else
            std::memset(dst, 0, piece);
        dst += piece;
        offset += piece;
        length -= piece;
    }
}

void SparseStore::Write(uint64_t offset, const void* data, size_t length) {
    auto* src = static_cast<const uint8_t*>(data);
    const uint64_t mask = ChunkSize() - 1;
    while (length > 0) {
        size_t in_chunk = static_cast<size_t>(offset & mask);
        size_t piece = std::min(length, ChunkSize() - in_chunk);
        std::memcpy(ChunkFor(offset >> chunk_bits_) + in_chunk, src, piece);
        src += piece;
        offset += piece;
        length -= piece;
    }
}

uint32_t SparseStore::WordSum(uint64_t offset, uint64_t length) const {
    // Words count from `offset`. Whole words inside a chunk that was never written add nothing
    // and are skipped without reading; everything else is read in small pieces.
    uint32_t sum = 0;
    uint8_t buffer[4096];
    uint64_t done = 0;
    while (done < length) {
        uint64_t at = offset + done;
        uint64_t rest = length - done;
        if (!FindChunk(at >> chunk_bits_)) {
            uint64_t chunk_end = ((at >> chunk_bits_) + 1) << chunk_bits_;
            // The skip is rounded down to whole words, so a word that straddles two chunks is
            // still read. With 6 bytes left in a missing chunk, 4 are skipped and the last 2 are
            // read with the next chunk's bytes.
            uint64_t skip = std::min(rest, chunk_end - at) & ~uint64_t{3};
            if (skip > 0) {
                done += skip;
                continue;
            }
        }
        // `done` stays a multiple of 4 until the final piece, because 4096 is one. The sum wraps
        // modulo 2^32.
        size_t n = static_cast<size_t>(std::min<uint64_t>(rest, sizeof buffer));
        Read(at, buffer, n);
        size_t i = 0;
        for (; i + 4 <= n; i += 4) sum += vd_le32(buffer + i);
        if (i < n) {  // only at the very end: pad the last word with zero bytes
            uint8_t tail[4] = {0, 0, 0, 0};
            std::memcpy(tail, buffer + i, n - i);
            sum += vd_le32(tail);
        }
        done += n;
    }
    return sum;
}

}  // namespace vd::sim
