#pragma once
// File helpers of the image library: positioned reads and writes that finish or fail, a
// hole-preserving range copy, and an output file that replaces its target only when complete.
#include <cstdint>
#include <string>

namespace vdimage {

class FdCloser {
  public:
    explicit FdCloser(int fd) : fd_(fd) {}
    ~FdCloser();
    FdCloser(const FdCloser&) = delete;
    FdCloser& operator=(const FdCloser&) = delete;
    int Release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

  private:
    int fd_;
};

// pread until `length` bytes are in or the file ends; the count, or -1 on an I/O error.
int64_t ReadUpTo(int fd, void* buffer, uint64_t length, uint64_t offset);
// true only when exactly `length` bytes were read.
bool ReadFull(int fd, void* buffer, uint64_t length, uint64_t offset);
bool WriteFull(int fd, const void* buffer, uint64_t length, uint64_t offset);

// Copies `length` bytes from `in` at `in_offset` to `out` at `out_offset` in bounded chunks.
// Holes of the source are skipped, and so are all-zero 4 KiB blocks (counted from
// `out_offset`), so the output keeps them as holes; the caller sets the output's final size.
// false with the reason in `error` on an I/O error or a source shorter than `length`.
bool CopyRangeSparse(int in, uint64_t in_offset, uint64_t length, int out, uint64_t out_offset,
                     std::string* error);

// A new file written beside `target` (same folder, private name, O_EXCL, never through a link)
// that is renamed onto `target` by Commit; dropped without Commit, it is removed.
class PendingFile {
  public:
    bool Create(const std::string& target, std::string* error);
    int fd() const { return fd_; }
    bool Commit(std::string* error);
    ~PendingFile();

  private:
    std::string target_;
    std::string temp_path_;
    int fd_ = -1;
};

}  // namespace vdimage
