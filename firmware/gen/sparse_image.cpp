#include "sparse_image.h"

#include <fcntl.h>
#include <string.h>
#include <unistd.h>

#include "vd/le.h"

namespace vd::firmware {
namespace {
constexpr uint32_t kMagic = 0xED26FF3A;
constexpr uint16_t kRaw = 0xCAC1, kFill = 0xCAC2, kDontCare = 0xCAC3, kCrc = 0xCAC4;
}  // namespace

SparseImageWriter::SparseImageWriter(uint32_t block_size) : block_size_(block_size), keep_expanded_(true) {
    memory_.resize(28);
}

SparseImageWriter::SparseImageWriter(uint32_t block_size, const std::string& path)
    : block_size_(block_size), keep_expanded_(false) {
    fd_ = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    ok_ = fd_ >= 0 && lseek(fd_, 28, SEEK_SET) == 28;
}

SparseImageWriter::~SparseImageWriter() {
    if (fd_ >= 0) close(fd_);
}

void SparseImageWriter::put(const void* data, uint64_t bytes) {
    if (fd_ < 0) {
        const auto* p = static_cast<const uint8_t*>(data);
        memory_.insert(memory_.end(), p, p + bytes);
        return;
    }
    const auto* p = static_cast<const uint8_t*>(data);
    while (ok_ && bytes > 0) {
        const ssize_t n = write(fd_, p, bytes);
        if (n <= 0) {
            ok_ = false;
            break;
        }
        p += n;
        bytes -= static_cast<uint64_t>(n);
    }
}

void SparseImageWriter::chunk(uint16_t type, uint32_t blocks, uint32_t total) {
    uint8_t header[12] = {};
    vd_put_le16(header, type);
    vd_put_le32(header + 4, blocks);
    vd_put_le32(header + 8, total);
    put(header, sizeof header);
    ++chunks_;
}

void SparseImageWriter::raw(const void* data, uint64_t bytes) {
    const uint32_t blocks = static_cast<uint32_t>(bytes / block_size_);
    chunk(kRaw, blocks, static_cast<uint32_t>(12 + bytes));
    put(data, bytes);
    blocks_ += blocks;
    if (keep_expanded_) {
        const auto* p = static_cast<const uint8_t*>(data);
        expanded_.insert(expanded_.end(), p, p + bytes);
    }
}

void SparseImageWriter::dont_care(uint32_t blocks) {
    chunk(kDontCare, blocks, 12);
    blocks_ += blocks;
    if (keep_expanded_) expanded_.resize(expanded_.size() + static_cast<uint64_t>(blocks) * block_size_);
}

void SparseImageWriter::fill(uint32_t value, uint32_t blocks) {
    chunk(kFill, blocks, 16);
    uint8_t word[4];
    vd_put_le32(word, value);
    put(word, 4);
    blocks_ += blocks;
    if (keep_expanded_)
        for (uint64_t i = 0; i < static_cast<uint64_t>(blocks) * block_size_ / 4; ++i)
            expanded_.insert(expanded_.end(), word, word + 4);
}

void SparseImageWriter::crc32(uint32_t value) {
    chunk(kCrc, 0, 16);
    uint8_t word[4];
    vd_put_le32(word, value);
    put(word, 4);
}

bool SparseImageWriter::finish() {
    uint8_t header[28] = {};
    vd_put_le32(header, kMagic);
    vd_put_le16(header + 4, major_version);
    vd_put_le16(header + 6, 0);
    vd_put_le16(header + 8, file_header_size);
    vd_put_le16(header + 10, chunk_header_size);
    vd_put_le32(header + 12, block_size_);
    vd_put_le32(header + 16, blocks_);
    vd_put_le32(header + 20, chunks_);
    if (fd_ < 0) {
        memcpy(memory_.data(), header, sizeof header);
        return true;
    }
    ok_ = ok_ && pwrite(fd_, header, sizeof header, 0) == sizeof header;
    ok_ = close(fd_) == 0 && ok_;
    fd_ = -1;
    return ok_;
}

}  // namespace vd::firmware
