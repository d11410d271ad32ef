// Byte sources of a volume: a read-only file (pread, so one source serves any read order) or memory.
#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "rabbet/fat_volume.h"

namespace rabbet {
namespace {

class FileSource : public ByteSource {
  public:
    FileSource(int fd, uint64_t size) : fd_(fd), size_(size) {}
    ~FileSource() override { ::close(fd_); }
    bool Read(uint64_t offset, void* buffer, size_t length) const override {
        if (offset > size_ || length > size_ - offset) return false;
        uint8_t* out = static_cast<uint8_t*>(buffer);
        while (length > 0) {
            ssize_t n = ::pread(fd_, out, length, static_cast<off_t>(offset));
            if (n < 0 && errno == EINTR) continue;
            if (n <= 0) return false;
            out += n, offset += static_cast<uint64_t>(n), length -= static_cast<size_t>(n);
        }
        return true;
    }
    uint64_t Size() const override { return size_; }

  private:
    int fd_;
    uint64_t size_;
};

class BytesSource : public ByteSource {
  public:
    explicit BytesSource(std::vector<uint8_t> bytes) : bytes_(std::move(bytes)) {}
    bool Read(uint64_t offset, void* buffer, size_t length) const override {
        if (offset > bytes_.size() || length > bytes_.size() - offset) return false;
        if (length) std::memcpy(buffer, bytes_.data() + offset, length);
        return true;
    }
    uint64_t Size() const override { return bytes_.size(); }

  private:
    std::vector<uint8_t> bytes_;
};

}  // namespace

std::unique_ptr<ByteSource> OpenFileSource(const char* path, std::string* error) {
    int fd = path ? ::open(path, O_RDONLY | O_CLOEXEC | O_NOFOLLOW) : -1;
    if (fd < 0) {
        *error = std::string("cannot open the image: ") + (path ? std::strerror(errno) : "no path");
        return nullptr;
    }
    struct stat info;
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        *error = "the image is not a regular file";
        return nullptr;
    }
    return std::make_unique<FileSource>(fd, static_cast<uint64_t>(info.st_size));
}

std::unique_ptr<ByteSource> MemorySource(std::vector<uint8_t> bytes) {
    return std::make_unique<BytesSource>(std::move(bytes));
}

}  // namespace rabbet
