#include "vdimage/reader.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "io.h"

namespace vdimage {
namespace {

char LowerAscii(char c) {
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

// Checks the fixed fields of the header against the size of the file that holds it.
bool ValidateHeader(const RawHeader& h, uint64_t file_size, std::string* error) {
    if (std::memcmp(h.magic, kMagic, sizeof kMagic) != 0)
        return Fail(error, "bad magic, not a firmware image");
    if (vd_le32(h.version) != kFormatVersion)
        return Fail(error, "unsupported format version " + std::to_string(vd_le32(h.version)));
    if (vd_le32(h.header_size) != kHeaderSize || vd_le32(h.entry_size) != kEntrySize)
        return Fail(error, "unsupported header or index entry size");
    if (vd_le32(h.flags) != 0) return Fail(error, "unknown header flags");
    const uint32_t count = vd_le32(h.item_count);
    if (count > kMaxItems) return Fail(error, "index has too many items (" + std::to_string(count) + ")");
    const uint64_t file_length = vd_le64(h.file_length);
    if (file_length > file_size)
        return Fail(error, "image truncated: header gives " + std::to_string(file_length) +
                               " bytes, file has " + std::to_string(file_size));
    const uint64_t index_offset = vd_le64(h.index_offset);
    uint64_t index_end = 0;
    if (index_offset < kHeaderSize ||
        __builtin_add_overflow(index_offset, uint64_t{count} * kEntrySize, &index_end) ||
        index_end > file_length)
        return Fail(error, "index runs past the end of the image");
    return true;
}

bool DecodeIndex(const RawHeader& h, const uint8_t* index, std::vector<ItemEntry>* items,
                 std::string* error) {
    const uint32_t count = vd_le32(h.item_count);
    const uint64_t index_end = vd_le64(h.index_offset) + uint64_t{count} * kEntrySize;
    const uint64_t file_length = vd_le64(h.file_length);
    uint32_t crc = Crc32(0, &h, kHeaderCrcSpan);
    crc = Crc32(crc, index, size_t{count} * kEntrySize);
    if (crc != vd_le32(h.table_crc)) return Fail(error, "index checksum mismatch, the image is corrupt");
    items->clear();
    items->reserve(count);
    for (uint32_t i = 0; i < count; ++i) {
        RawEntry raw;
        std::memcpy(&raw, index + size_t{i} * kEntrySize, sizeof raw);
        ItemEntry entry;
        std::memcpy(entry.main_type, raw.main_type, sizeof entry.main_type);
        std::memcpy(entry.sub_type, raw.sub_type, sizeof entry.sub_type);
        entry.offset = vd_le64(raw.offset);
        entry.length = vd_le64(raw.length);
        uint64_t end = 0;
        if (vd_le32(raw.flags) != 0) return Fail(error, "item " + std::to_string(i) + " has unknown flags");
        if (entry.offset < index_end || __builtin_add_overflow(entry.offset, entry.length, &end) ||
            end > file_length)
            return Fail(error, "item " + std::to_string(i) + " lies outside the image data");
        items->push_back(entry);
    }
    return true;
}

}  // namespace

std::string_view ItemEntry::main() const {
    return BoundedText(main_type, sizeof main_type);
}
std::string_view ItemEntry::sub() const {
    return BoundedText(sub_type, sizeof sub_type);
}

std::string_view BoundedText(const char* text, size_t width) {
    return text ? std::string_view(text, strnlen(text, width)) : std::string_view();
}

bool MainTypeMatches(const ItemEntry& entry, std::string_view main_type) {
    return entry.main() == main_type.substr(0, kMainTypeSize);
}

bool SubTypeMatches(const ItemEntry& entry, std::string_view sub_type) {
    const std::string_view stored = entry.sub();
    sub_type = sub_type.substr(0, kSubTypeSize);
    if (stored.size() != sub_type.size()) return false;
    for (size_t i = 0; i < stored.size(); ++i)
        if (LowerAscii(stored[i]) != LowerAscii(sub_type[i])) return false;
    return true;
}

std::unique_ptr<ImageReader> ImageReader::Open(const std::string& path, std::string* error) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        Fail(error, "cannot open " + path + ": " + std::strerror(errno));
        return nullptr;
    }
    return FromFd(fd, error);
}

std::unique_ptr<ImageReader> ImageReader::FromFd(int fd, std::string* error) {
    FdCloser closer(fd);
    struct stat st;
    if (fstat(fd, &st) != 0) {
        Fail(error, std::string("cannot stat the image: ") + std::strerror(errno));
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        Fail(error, "not a regular file");
        return nullptr;
    }
    RawHeader header;
    if (static_cast<uint64_t>(st.st_size) < kHeaderSize || !ReadFull(fd, &header, sizeof header, 0)) {
        Fail(error, "image truncated: no complete header");
        return nullptr;
    }
    if (!ValidateHeader(header, static_cast<uint64_t>(st.st_size), error)) return nullptr;
    std::vector<uint8_t> index(size_t{vd_le32(header.item_count)} * kEntrySize);
    if (!ReadFull(fd, index.data(), index.size(), vd_le64(header.index_offset))) {
        Fail(error, "cannot read the index");
        return nullptr;
    }
    std::vector<ItemEntry> items;
    if (!DecodeIndex(header, index.data(), &items, error)) return nullptr;
    return std::unique_ptr<ImageReader>(new ImageReader(closer.Release(), std::move(items)));
}

ImageReader::~ImageReader() {
    ::close(fd_);
}

long ImageReader::Find(std::string_view main_type, std::string_view sub_type) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (MainTypeMatches(items_[i], main_type) && SubTypeMatches(items_[i], sub_type))
            return static_cast<long>(i);
    return -1;
}

int64_t ImageReader::ReadAt(size_t index, uint64_t position, void* buffer, uint64_t length) const {
    if (index >= items_.size()) return -1;
    const ItemEntry& item = items_[index];
    if (position >= item.length) return 0;
    length = std::min(length, item.length - position);
    return ReadUpTo(fd_, buffer, length, item.offset + position);
}

}  // namespace vdimage
