#include "io.h"

#include <errno.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <vector>

namespace vdimage {
namespace {

constexpr uint64_t kCopyChunk = 1u << 20;
constexpr uint64_t kZeroBlock = 4096;

bool IsZero(const uint8_t* p, size_t n) {
    return n == 0 || (p[0] == 0 && std::memcmp(p, p + 1, n - 1) == 0);
}

bool Fail(std::string* error, const std::string& what) {
    if (error) *error = what + ": " + std::strerror(errno ? errno : EIO);
    return false;
}

// Writes a chunk, leaving out the all-zero blocks (block edges counted from `block_origin`).
bool WriteSkippingZeros(int out, const uint8_t* data, uint64_t n, uint64_t out_pos, uint64_t block_origin) {
    uint64_t done = 0;
    while (done < n) {
        const uint64_t rel = out_pos + done - block_origin;
        const uint64_t step = std::min(n - done, kZeroBlock - rel % kZeroBlock);
        if (!IsZero(data + done, step) && !WriteFull(out, data + done, step, out_pos + done)) return false;
        done += step;
    }
    return true;
}

// The end of the data stretch that starts at or after `pos`, and its start; false = only a hole
// remains. Files without hole support report all of them as data.
bool NextData(int fd, uint64_t pos, uint64_t end, uint64_t* data_start, uint64_t* data_end) {
    const off_t start = lseek(fd, static_cast<off_t>(pos), SEEK_DATA);
    if (start < 0) {
        if (errno == ENXIO) return false;
        *data_start = pos;
        *data_end = end;
        return true;
    }
    if (static_cast<uint64_t>(start) >= end) return false;
    off_t hole = lseek(fd, start, SEEK_HOLE);
    if (hole < 0) hole = static_cast<off_t>(end);
    *data_start = static_cast<uint64_t>(start);
    *data_end = std::min<uint64_t>(static_cast<uint64_t>(hole), end);
    return true;
}

}  // namespace

FdCloser::~FdCloser() {
    if (fd_ >= 0) ::close(fd_);
}

int64_t ReadUpTo(int fd, void* buffer, uint64_t length, uint64_t offset) {
    uint64_t done = 0;
    while (done < length) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(length - done, 1u << 30));
        const ssize_t n =
            pread(fd, static_cast<uint8_t*>(buffer) + done, want, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return -1;
        }
        if (n == 0) break;
        done += static_cast<uint64_t>(n);
    }
    return static_cast<int64_t>(done);
}

bool ReadFull(int fd, void* buffer, uint64_t length, uint64_t offset) {
    return ReadUpTo(fd, buffer, length, offset) == static_cast<int64_t>(length);
}

bool WriteFull(int fd, const void* buffer, uint64_t length, uint64_t offset) {
    uint64_t done = 0;
    while (done < length) {
        const size_t want = static_cast<size_t>(std::min<uint64_t>(length - done, 1u << 30));
        const ssize_t n =
            pwrite(fd, static_cast<const uint8_t*>(buffer) + done, want, static_cast<off_t>(offset + done));
        if (n < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (n == 0) {
            errno = ENOSPC;
            return false;
        }
        done += static_cast<uint64_t>(n);
    }
    return true;
}

bool CopyRangeSparse(int in, uint64_t in_offset, uint64_t length, int out, uint64_t out_offset,
                     std::string* error) {
    struct stat st;
    if (fstat(in, &st) != 0) return Fail(error, "cannot stat the source");
    uint64_t end = 0;
    if (__builtin_add_overflow(in_offset, length, &end) || end > static_cast<uint64_t>(st.st_size)) {
        errno = EIO;
        return Fail(error, "source is shorter than the item");
    }
    std::vector<uint8_t> chunk(static_cast<size_t>(std::min(kCopyChunk, std::max<uint64_t>(length, 1))));
    uint64_t pos = in_offset;
    uint64_t data_start = 0, data_end = 0;
    while (pos < end && NextData(in, pos, end, &data_start, &data_end)) {
        for (pos = data_start; pos < data_end;) {
            const uint64_t n = std::min<uint64_t>(chunk.size(), data_end - pos);
            if (!ReadFull(in, chunk.data(), n, pos)) {
                if (errno == 0) errno = EIO;
                return Fail(error, "cannot read the source");
            }
            if (!WriteSkippingZeros(out, chunk.data(), n, out_offset + (pos - in_offset), out_offset))
                return Fail(error, "cannot write the image");
            pos += n;
        }
    }
    return true;
}

bool PendingFile::Create(const std::string& target, std::string* error) {
    target_ = target;
    temp_path_ = target + ".partXXXXXX";
    fd_ = mkostemp(temp_path_.data(), O_CLOEXEC);
    if (fd_ < 0) {
        temp_path_.clear();
        return Fail(error, "cannot create a file beside " + target);
    }
    // mkostemp makes the file 0600; an image or extracted item is an ordinary readable file.
    fchmod(fd_, 0644);
    return true;
}

bool PendingFile::Commit(std::string* error) {
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) return Fail(error, "cannot finish " + temp_path_);
    if (rename(temp_path_.c_str(), target_.c_str()) != 0) return Fail(error, "cannot replace " + target_);
    temp_path_.clear();
    return true;
}

PendingFile::~PendingFile() {
    if (fd_ >= 0) ::close(fd_);
    if (!temp_path_.empty()) unlink(temp_path_.c_str());
}

}  // namespace vdimage
