#pragma once
// Small helpers of the image tests: a private scratch folder, whole-file reads and writes, and
// edits of an image's header or index that keep (or deliberately break) its checksum.
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "vdimage/format.h"

namespace image_test {

class ScratchDir {
  public:
    // In $TMPDIR (or /tmp), or below `base` when it is given and usable.
    explicit ScratchDir(const char* base = nullptr) {
        if (base && access(base, W_OK) == 0) path_ = Make(base);
        if (path_.empty()) {
            const char* tmp = getenv("TMPDIR");
            path_ = Make(tmp && *tmp ? tmp : "/tmp");
        }
    }
    ~ScratchDir() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }
    const std::string& path() const { return path_; }

  private:
    static std::string Make(const std::string& base) {
        std::string pattern = base + "/vdimage-test-XXXXXX";
        return mkdtemp(pattern.data()) ? pattern : std::string();
    }
    std::string path_;
};

inline void WriteFile(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

inline std::vector<uint8_t> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::vector<uint8_t>(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

inline std::vector<uint8_t> Bytes(const std::string& text) {
    return std::vector<uint8_t>(text.begin(), text.end());
}

// Bytes 0..size-1 of a recognisable pattern (no zero runs, so no block is skipped as a hole).
inline std::vector<uint8_t> Pattern(size_t size, uint8_t seed = 1) {
    std::vector<uint8_t> out(size);
    for (size_t i = 0; i < size; ++i) out[i] = static_cast<uint8_t>((i * 131 + seed) % 251 + 1);
    return out;
}

// Recomputes table_crc of an image held in memory, as far as its header and index are present.
inline void FixTableCrc(std::vector<uint8_t>* image) {
    using namespace vdimage;
    if (image->size() < kHeaderSize) return;
    const uint8_t* h = image->data();
    const uint64_t count = vd_le32(h + 20), index_offset = vd_le64(h + 24);
    if (count > kMaxItems || index_offset > image->size() ||
        count * kEntrySize > image->size() - index_offset)
        return;
    uint32_t crc = Crc32(0, h, kHeaderCrcSpan);
    crc = Crc32(crc, h + index_offset, count * kEntrySize);
    vd_put_le32(image->data() + 40, crc);
}

}  // namespace image_test
