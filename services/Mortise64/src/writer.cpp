#include "vdimage/writer.h"

#include <errno.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "io.h"

namespace vdimage {
namespace {

bool Fail(std::string* error, std::string text) {
    if (error) *error = std::move(text);
    return false;
}

uint64_t AlignUp(uint64_t value) {
    return (value + kItemAlignment - 1) / kItemAlignment * kItemAlignment;
}

bool CheckType(std::string_view text, size_t width, const char* what, std::string* error) {
    if (text.empty() || text.size() > width || text.find('\0') != std::string_view::npos)
        return Fail(error, std::string(what) + " \"" + std::string(text) + "\" must be 1 to " +
                               std::to_string(width) + " bytes without NUL");
    return true;
}

bool CheckTypes(std::string_view main_type, std::string_view sub_type, std::string* error) {
    return CheckType(main_type, kMainTypeSize, "main type", error) &&
           CheckType(sub_type, kSubTypeSize, "sub type", error);
}

// Size of a regular file open on `fd`; false when it is not one.
bool RegularFileSize(int fd, uint64_t* size) {
    struct stat st;
    if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
    *size = static_cast<uint64_t>(st.st_size);
    return true;
}

// The header and index of an image whose items lie where `entries` say.
std::vector<uint8_t> EncodeTable(const std::vector<ItemEntry>& entries, uint64_t file_length) {
    std::vector<uint8_t> table(kHeaderSize + entries.size() * kEntrySize, 0);
    RawHeader& header = *reinterpret_cast<RawHeader*>(table.data());
    std::memcpy(header.magic, kMagic, sizeof kMagic);
    vd_put_le32(header.version, kFormatVersion);
    vd_put_le32(header.header_size, kHeaderSize);
    vd_put_le32(header.entry_size, kEntrySize);
    vd_put_le32(header.item_count, static_cast<uint32_t>(entries.size()));
    vd_put_le64(header.index_offset, kHeaderSize);
    vd_put_le64(header.file_length, file_length);
    for (size_t i = 0; i < entries.size(); ++i) {
        RawEntry& raw = *reinterpret_cast<RawEntry*>(table.data() + kHeaderSize + i * kEntrySize);
        std::memcpy(raw.main_type, entries[i].main_type, kMainTypeSize);
        std::memcpy(raw.sub_type, entries[i].sub_type, kSubTypeSize);
        vd_put_le64(raw.offset, entries[i].offset);
        vd_put_le64(raw.length, entries[i].length);
    }
    const uint32_t crc = Crc32(Crc32(0, table.data(), kHeaderCrcSpan), table.data() + kHeaderSize,
                               entries.size() * kEntrySize);
    vd_put_le32(header.table_crc, crc);
    return table;
}

}  // namespace

struct ImageWriter::Item {
    enum class Kind { kMemory, kFile, kImage };
    ItemEntry entry{};  // types; offset and length are set while writing
    Kind kind;
    std::vector<uint8_t> data;
    int fd = -1;
    std::string path;
    std::shared_ptr<const ImageReader> source;
    size_t source_index = 0;

    Item(std::string_view main_type, std::string_view sub_type, Kind item_kind) : kind(item_kind) {
        std::memcpy(entry.main_type, main_type.data(), main_type.size());
        std::memcpy(entry.sub_type, sub_type.data(), sub_type.size());
    }
    ~Item() {
        if (fd >= 0) ::close(fd);
    }
};

ImageWriter::ImageWriter() = default;
ImageWriter::~ImageWriter() = default;
ImageWriter::ImageWriter(ImageWriter&&) noexcept = default;
ImageWriter& ImageWriter::operator=(ImageWriter&&) noexcept = default;

long ImageWriter::FindItem(std::string_view main_type, std::string_view sub_type) const {
    for (size_t i = 0; i < items_.size(); ++i)
        if (MainTypeMatches(items_[i]->entry, main_type) && SubTypeMatches(items_[i]->entry, sub_type))
            return static_cast<long>(i);
    return -1;
}

bool ImageWriter::Contains(std::string_view main_type, std::string_view sub_type) const {
    return FindItem(main_type, sub_type) >= 0;
}

bool ImageWriter::Remove(std::string_view main_type, std::string_view sub_type) {
    const long i = FindItem(main_type, sub_type);
    if (i < 0) return false;
    items_.erase(items_.begin() + i);
    return true;
}

bool ImageWriter::Add(std::unique_ptr<Item> item, std::string* error) {
    const std::string_view main_type = item->entry.main(), sub_type = item->entry.sub();
    if (Contains(main_type, sub_type))
        return Fail(error, "item " + std::string(main_type) + ":" + std::string(sub_type) + " given twice");
    if (items_.size() >= kMaxItems) return Fail(error, "too many items");
    items_.push_back(std::move(item));
    return true;
}

bool ImageWriter::AddFromMemory(std::string_view main_type, std::string_view sub_type,
                                std::vector<uint8_t> data, std::string* error) {
    if (!CheckTypes(main_type, sub_type, error)) return false;
    auto item = std::make_unique<Item>(main_type, sub_type, Item::Kind::kMemory);
    item->data = std::move(data);
    return Add(std::move(item), error);
}

bool ImageWriter::AddFromFile(std::string_view main_type, std::string_view sub_type, const std::string& path,
                              std::string* error) {
    if (!CheckTypes(main_type, sub_type, error)) return false;
    auto item = std::make_unique<Item>(main_type, sub_type, Item::Kind::kFile);
    item->path = path;
    item->fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    uint64_t size = 0;
    if (item->fd < 0) return Fail(error, "cannot open " + path + ": " + std::strerror(errno));
    if (!RegularFileSize(item->fd, &size)) return Fail(error, path + " is not a regular file");
    return Add(std::move(item), error);
}

bool ImageWriter::AddFromImage(std::string_view main_type, std::string_view sub_type,
                               std::shared_ptr<const ImageReader> source, size_t index, std::string* error) {
    if (!CheckTypes(main_type, sub_type, error)) return false;
    if (!source || index >= source->items().size()) return Fail(error, "no such item in the source image");
    auto item = std::make_unique<Item>(main_type, sub_type, Item::Kind::kImage);
    item->source = std::move(source);
    item->source_index = index;
    return Add(std::move(item), error);
}

bool ImageWriter::LayOut(std::vector<ItemEntry>* entries, std::string* error) const {
    entries->clear();
    uint64_t pos = AlignUp(kHeaderSize + items_.size() * kEntrySize);
    for (const auto& item : items_) {
        ItemEntry entry = item->entry;
        switch (item->kind) {
            case Item::Kind::kMemory:
                entry.length = item->data.size();
                break;
            case Item::Kind::kFile:
                if (!RegularFileSize(item->fd, &entry.length))
                    return Fail(error, item->path + " is no longer readable");
                break;
            case Item::Kind::kImage:
                entry.length = item->source->items()[item->source_index].length;
                break;
        }
        entry.offset = pos;
        if (__builtin_add_overflow(pos, entry.length, &pos) || pos > (uint64_t{1} << 62))
            return Fail(error, "image would be too large");
        pos = AlignUp(pos);
        entries->push_back(entry);
    }
    return true;
}

bool ImageWriter::CopyItem(const Item& item, const ItemEntry& placed, int out, std::string* error) {
    switch (item.kind) {
        case Item::Kind::kMemory:
            if (WriteFull(out, item.data.data(), item.data.size(), placed.offset)) return true;
            return Fail(error, std::strerror(errno));
        case Item::Kind::kFile:
            return CopyRangeSparse(item.fd, 0, placed.length, out, placed.offset, error);
        case Item::Kind::kImage: {
            const ItemEntry& src = item.source->items()[item.source_index];
            return CopyRangeSparse(item.source->fd(), src.offset, src.length, out, placed.offset, error);
        }
    }
    return Fail(error, "unknown item source");
}

bool ImageWriter::Write(const std::string& path, std::string* error) const {
    std::vector<ItemEntry> entries;
    if (!LayOut(&entries, error)) return false;
    const uint64_t file_length =
        entries.empty() ? kHeaderSize : entries.back().offset + entries.back().length;
    PendingFile out;
    if (!out.Create(path, error)) return false;
    for (size_t i = 0; i < items_.size(); ++i) {
        std::string copy_error;
        if (!CopyItem(*items_[i], entries[i], out.fd(), &copy_error))
            return Fail(error, "item " + std::string(entries[i].main()) + ":" +
                                   std::string(entries[i].sub()) + ": " + copy_error);
    }
    const std::vector<uint8_t> table = EncodeTable(entries, file_length);
    if (ftruncate(out.fd(), static_cast<off_t>(file_length)) != 0 ||
        !WriteFull(out.fd(), table.data(), table.size(), 0))
        return Fail(error, std::string("cannot write the image: ") + std::strerror(errno));
    return out.Commit(error);
}

bool CopyImageReplacing(const std::string& source, const std::string& output,
                        const std::vector<Replacement>& replacements, std::string* error) {
    std::shared_ptr<const ImageReader> reader = ImageReader::Open(source, error);
    if (!reader) return false;
    ImageWriter writer;
    std::vector<bool> used(replacements.size(), false);
    auto add_replacement = [&](const Replacement& r, std::string_view main_type, std::string_view sub_type) {
        return r.file.empty() ? writer.AddFromMemory(main_type, sub_type, r.data, error)
                              : writer.AddFromFile(main_type, sub_type, r.file, error);
    };
    for (size_t i = 0; i < reader->items().size(); ++i) {
        const ItemEntry& entry = reader->items()[i];
        if (writer.Contains(entry.main(), entry.sub())) continue;  // a shadowed duplicate: unreachable
        bool replaced = false;
        for (size_t r = 0; r < replacements.size() && !replaced; ++r) {
            if (used[r] || !MainTypeMatches(entry, replacements[r].main_type) ||
                !SubTypeMatches(entry, replacements[r].sub_type))
                continue;
            if (!add_replacement(replacements[r], entry.main(), entry.sub())) return false;
            used[r] = replaced = true;
        }
        if (!replaced && !writer.AddFromImage(entry.main(), entry.sub(), reader, i, error)) return false;
    }
    for (size_t r = 0; r < replacements.size(); ++r)
        if (!used[r] &&
            !add_replacement(replacements[r], replacements[r].main_type, replacements[r].sub_type))
            return false;
    return writer.Write(output, error);
}

bool ExtractItem(const ImageReader& image, size_t index, const std::string& path, std::string* error) {
    if (index >= image.items().size()) return Fail(error, "no such item");
    const ItemEntry& entry = image.items()[index];
    PendingFile out;
    if (!out.Create(path, error)) return false;
    if (!CopyRangeSparse(image.fd(), entry.offset, entry.length, out.fd(), 0, error)) return false;
    if (ftruncate(out.fd(), static_cast<off_t>(entry.length)) != 0)
        return Fail(error, path + ": " + std::strerror(errno));
    return out.Commit(error);
}

}  // namespace vdimage
