#include "fat_fixture.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <platform/process.h>
#include <vd/le.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <stdexcept>

namespace rabbet_test {
namespace fs = std::filesystem;

ScratchDir::ScratchDir() {
    std::string pattern = (fs::temp_directory_path() / "rabbet-test-XXXXXX").string();
    if (!mkdtemp(pattern.data())) throw std::runtime_error("mkdtemp failed");
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    fs::remove_all(path_, ignored);
}

const char* KindName(FatKind kind) {
    return kind == FatKind::k12 ? "FAT12" : kind == FatKind::k16 ? "FAT16" : "FAT32";
}

namespace {

std::string Run(std::vector<std::string> argv) {
    VdProcessOptions options;
    options.argv = std::move(argv);
    options.env = {"MTOOLS_SKIP_CHECK=1", "MTOOLSRC=/dev/null"};
    options.merge_stderr = true;
    options.timeout_ms = 30000;
    VdProcessResult result = vd_process_run(options);
    if (result.ok()) return "";
    return options.argv[0] + " failed: " + result.output;
}

}  // namespace

std::string MakeFatImage(const std::string& image, FatKind kind, const std::vector<std::string>& folders,
                         const std::vector<FatFile>& files, uint64_t bytes) {
    if (bytes == 0)
        bytes = kind == FatKind::k12 ? (1u << 20) : kind == FatKind::k16 ? (8u << 20) : (34u << 20);
    fs::remove(image);
    std::ofstream(image, std::ios::binary).close();
    fs::resize_file(image, bytes);
    std::vector<std::string> format = {"mformat", "-i", image};
    if (kind != FatKind::k12) format.insert(format.end(), {"-c", "1"});
    if (kind == FatKind::k32) format.push_back("-F");
    format.push_back("::");
    if (std::string e = Run(format); !e.empty()) return e;
    for (const std::string& folder : folders)
        if (std::string e = Run({"mmd", "-i", image, "::/" + folder}); !e.empty()) return e;
    const std::string staging = image + ".file";
    for (const FatFile& file : files) {
        WriteBytes(staging, std::vector<uint8_t>(file.content.begin(), file.content.end()));
        if (std::string e = Run({"mcopy", "-i", image, staging, "::/" + file.path}); !e.empty()) return e;
    }
    fs::remove(staging);
    return "";
}

std::vector<uint8_t> ReadBytes(const std::string& path, uint64_t limit) {
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (bytes.size() > limit) bytes.resize(limit);
    return bytes;
}

void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

namespace {

const int kUnitOffsets[13] = {1, 3, 5, 7, 9, 14, 16, 18, 20, 22, 24, 28, 30};

std::u16string Ascii16(const std::string& text) {
    return std::u16string(text.begin(), text.end());
}

}  // namespace

bool PatchLongName(std::vector<uint8_t>* image, const std::string& old_name, const std::string& new_name) {
    const std::u16string wanted = Ascii16(old_name);
    std::vector<uint8_t>& b = *image;
    for (size_t at = 0; at + 32 <= b.size(); at += 32) {
        // A run starts with its last part (0x40 bit) and ends at part 1.
        if (b[at + 11] != 0x0F || !(b[at] & 0x40)) continue;
        const int parts = b[at] & 0x1F;
        if (parts == 0 || at + 32 * size_t(parts) > b.size()) continue;
        std::u16string name(size_t(parts) * 13, u'\0');
        bool run = true;
        for (int p = 0; p < parts && run; ++p)
            run = b[at + 32 * p + 11] == 0x0F && (b[at + 32 * p] & 0x1F) == parts - p;
        if (!run) continue;
        for (int p = 0; p < parts; ++p) {
            const uint8_t* e = &b[at + 32 * p];
            const int order = e[0] & 0x1F;
            for (int i = 0; i < 13; ++i) name[(order - 1) * 13 + i] = char16_t(vd_le16(e + kUnitOffsets[i]));
        }
        name.resize(std::min(name.find(u'\0'), name.size()));
        if (name != wanted) continue;
        std::u16string replacement = Ascii16(new_name);
        for (int p = 0; p < parts; ++p) {
            uint8_t* e = &b[at + 32 * p];
            const int order = e[0] & 0x1F;
            for (int i = 0; i < 13; ++i) {
                const size_t k = size_t(order - 1) * 13 + i;
                const uint16_t unit = k < replacement.size()    ? replacement[k]
                                      : k == replacement.size() ? 0
                                                                : 0xFFFF;
                vd_put_le16(e + kUnitOffsets[i], unit);
            }
        }
        return true;
    }
    return false;
}

long FindShortEntry(const std::vector<uint8_t>& image, const char raw[11]) {
    for (size_t at = 0; at + 32 <= image.size(); at += 32)
        if (image[at + 11] != 0x0F && std::equal(raw, raw + 11, image.begin() + long(at))) return long(at);
    return -1;
}

void SetFirstCluster(std::vector<uint8_t>* image, long entry, uint32_t cluster) {
    vd_put_le16(image->data() + entry + 20, uint16_t(cluster >> 16));
    vd_put_le16(image->data() + entry + 26, uint16_t(cluster));
}

std::vector<std::pair<std::string, std::string>> ListTree(const std::string& dir) {
    std::vector<std::pair<std::string, std::string>> files;
    for (const auto& e : fs::recursive_directory_iterator(dir)) {
        std::error_code ignored;
        if (e.is_symlink(ignored) || !e.is_regular_file(ignored)) continue;
        const std::vector<uint8_t> bytes = ReadBytes(e.path().string());
        files.emplace_back(fs::relative(e.path(), dir).string(), std::string(bytes.begin(), bytes.end()));
    }
    std::sort(files.begin(), files.end());
    return files;
}

}  // namespace rabbet_test
