// Folder entries: short names, long-name runs and path lookup.
#include <platform/codepage.h>
#include <vd/le.h>

#include <cstring>

#include "rabbet/fat_volume.h"

namespace rabbet {
namespace {

constexpr uint8_t kDeleted = 0xE5;
constexpr uint8_t kLastLongPart = 0x40;
constexpr uint8_t kLowerBase = 0x08;  // case flags of byte 12 (set by other systems for 8.3 names)
constexpr uint8_t kLowerExtension = 0x10;

std::string Trimmed(const uint8_t* raw, size_t length, bool lower) {
    while (length > 0 && raw[length - 1] == ' ') --length;
    std::string text(reinterpret_cast<const char*>(raw), length);
    if (lower)
        for (char& c : text)
            if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// A run of long-name entries, collected from its last part (stored first) down to part 1.
class LongNameRun {
  public:
    void Reset() { expected_ = 0; }
    void Add(const uint8_t* e) {
        const uint8_t order = e[0] & 0x1F;
        if (e[0] & kLastLongPart) {
            if (order == 0) return Reset();
            units_.assign(size_t{order} * 13, u'\0');
            checksum_ = e[13];
            expected_ = order;
        } else if (expected_ < 2 || order != expected_ - 1 || e[13] != checksum_) {
            return Reset();
        } else {
            expected_ = order;
        }
        static const int kOffsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};
        for (int i = 0; i < 13; ++i)
            units_[(order - 1) * 13 + i] = static_cast<char16_t>(vd_le16(e + kOffsets[i]));
        complete_ = order == 1;
    }
    // The name when a complete run belongs to the short entry with this checksum.
    bool Take(uint8_t checksum, std::string* name) {
        const bool ok = expected_ == 1 && complete_ && checksum == checksum_;
        Reset();
        if (!ok) return false;
        size_t length = 0;
        while (length < units_.size() && units_[length] != u'\0') ++length;
        *name = vd_from_wide(VD_CP_UTF8, std::u16string_view(units_.data(), length));
        return !name->empty();
    }

  private:
    std::u16string units_;
    uint8_t checksum_ = 0;
    uint8_t expected_ = 0;  // order of the part last added; 0 = no run
    bool complete_ = false;
};

}  // namespace

std::string ShortName(const uint8_t raw[11], uint8_t case_flags) {
    uint8_t base[8];
    std::memcpy(base, raw, 8);
    if (base[0] == 0x05) base[0] = kDeleted;  // a name that really starts with 0xE5
    std::string name = Trimmed(base, 8, case_flags & kLowerBase);
    std::string extension = Trimmed(raw + 8, 3, case_flags & kLowerExtension);
    if (!extension.empty()) name += "." + extension;
    // Bytes above 0x7F are in the OEM code page of the system that wrote the image.
    for (unsigned char c : name)
        if (c >= 0x80) return vd_recode(VD_CP_OEMCP, VD_CP_UTF8, name);
    return name;
}

uint8_t ShortNameChecksum(const uint8_t raw[11]) {
    uint8_t sum = 0;
    for (int i = 0; i < 11; ++i) sum = static_cast<uint8_t>(((sum & 1) << 7) + (sum >> 1) + raw[i]);
    return sum;
}

bool SameName(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i) {
        char x = a[i], y = b[i];
        if (x >= 'a' && x <= 'z') x = static_cast<char>(x - 'a' + 'A');
        if (y >= 'a' && y <= 'z') y = static_cast<char>(y - 'a' + 'A');
        if (x != y) return false;
    }
    return true;
}

bool FatVolume::ListFolder(const DirEntry& folder, std::vector<DirEntry>* entries, std::string* error) const {
    entries->clear();
    if (!folder.IsDirectory()) {
        *error = "not a folder";
        return false;
    }
    std::vector<uint8_t> bytes;
    if (!FolderBytes(folder, &bytes, error)) return false;
    LongNameRun run;
    for (size_t at = 0; at + 32 <= bytes.size(); at += 32) {
        const uint8_t* e = bytes.data() + at;
        if (e[0] == 0x00) break;  // no entries after this one
        if (e[0] == kDeleted) {
            run.Reset();
            continue;
        }
        const uint8_t attributes = e[11];
        if ((attributes & 0x3F) == kAttrLongName) {
            run.Add(e);
            continue;
        }
        if (attributes & kAttrVolumeLabel) {
            run.Reset();
            continue;
        }
        DirEntry entry;
        entry.short_name = ShortName(e, e[12]);
        if (entry.short_name == "." || entry.short_name == "..") {
            run.Reset();
            continue;
        }
        if (!run.Take(ShortNameChecksum(e), &entry.name)) entry.name = entry.short_name;
        entry.attributes = attributes;
        const uint32_t high = type_ == FatType::kFat32 ? vd_le16(e + 20) : 0;
        entry.first_cluster = (high << 16) | vd_le16(e + 26);
        entry.size = entry.IsDirectory() ? 0 : vd_le32(e + 28);
        entries->push_back(std::move(entry));
    }
    return true;
}

bool FatVolume::FindPath(const std::string& path, DirEntry* entry, std::string* error) const {
    DirEntry current = Root();
    size_t start = 0;
    while (start <= path.size()) {
        size_t end = path.find_first_of("\\/", start);
        if (end == std::string::npos) end = path.size();
        const std::string component = path.substr(start, end - start);
        start = end + 1;
        if (component.empty()) continue;
        if (!current.IsDirectory()) {
            *error = "a path runs through a file";
            return false;
        }
        std::vector<DirEntry> entries;
        if (!ListFolder(current, &entries, error)) return false;
        bool found = false;
        for (const DirEntry& e : entries) {
            if (SameName(e.name, component) || SameName(e.short_name, component)) {
                current = e;
                found = true;
                break;
            }
        }
        if (!found) {
            *error = "no entry named " + component;
            return false;
        }
    }
    *entry = current;
    return true;
}

}  // namespace rabbet
