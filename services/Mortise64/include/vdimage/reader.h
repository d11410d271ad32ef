#pragma once
// Reader of the firmware image container: validates the header and index once at Open, then
// reads item bytes with pread, so one reader serves several threads at once.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "vdimage/format.h"

namespace vdimage {

struct ItemEntry {
    char main_type[kMainTypeSize];  // as stored: NUL-padded, not NUL-terminated when full
    char sub_type[kSubTypeSize];
    uint64_t offset;
    uint64_t length;

    std::string_view main() const;  // up to the first NUL
    std::string_view sub() const;
};

// A caller's type text, read up to its NUL or `width` bytes, whichever comes first.
std::string_view BoundedText(const char* text, size_t width);
// The lookup rules: main type exact over 8 bytes, sub type without ASCII case over 16 bytes.
bool MainTypeMatches(const ItemEntry& entry, std::string_view main_type);
bool SubTypeMatches(const ItemEntry& entry, std::string_view sub_type);

class ImageReader {
  public:
    // Opens and validates the image; nullptr with the reason in `error` when it is not a sound
    // image (bad magic or version, truncated, index or item past the end, overflowing offsets,
    // index checksum mismatch).
    static std::unique_ptr<ImageReader> Open(const std::string& path, std::string* error);
    // Same for an already open descriptor; the reader takes ownership of `fd` in every case.
    static std::unique_ptr<ImageReader> FromFd(int fd, std::string* error);
    ~ImageReader();
    ImageReader(const ImageReader&) = delete;
    ImageReader& operator=(const ImageReader&) = delete;

    const std::vector<ItemEntry>& items() const { return items_; }
    // Index of the first item matching both types, or -1.
    long Find(std::string_view main_type, std::string_view sub_type) const;
    // Reads up to `length` bytes of item `index` from `position` within the item; the count is
    // clamped at the item's end. -1 on an I/O error or a bad index.
    int64_t ReadAt(size_t index, uint64_t position, void* buffer, uint64_t length) const;
    // The descriptor (for range copies); valid for the reader's life. Use pread only.
    int fd() const { return fd_; }

  private:
    ImageReader(int fd, std::vector<ItemEntry> items) : fd_(fd), items_(std::move(items)) {}
    int fd_;
    std::vector<ItemEntry> items_;
};

}  // namespace vdimage
