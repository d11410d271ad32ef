#pragma once
// FAT images for tests, made with mtools (mformat, mmd, mcopy), and byte patches that give them
// entries mtools refuses to make.
#include <stdint.h>

#include <string>
#include <vector>

namespace rabbet_test {

// A private scratch folder, removed with everything in it.
class ScratchDir {
  public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    const std::string& path() const { return path_; }
    std::string operator/(const std::string& name) const { return path_ + "/" + name; }

  private:
    std::string path_;
};

enum class FatKind { k12, k16, k32 };
const char* KindName(FatKind kind);

struct FatFile {
    std::string path;  // inside the image, '/' between folders: "ULI/factory/serial.txt"
    std::string content;
};

// Makes a FAT image file: FAT12 of 1 MiB, FAT16 of 8 MiB or FAT32 of 34 MiB (sparse), unless
// `bytes` asks for another size. Folders are made first, in order. "" or an error text.
std::string MakeFatImage(const std::string& image, FatKind kind, const std::vector<std::string>& folders,
                         const std::vector<FatFile>& files, uint64_t bytes = 0);

std::vector<uint8_t> ReadBytes(const std::string& path, uint64_t limit = ~0ull);
void WriteBytes(const std::string& path, const std::vector<uint8_t>& bytes);

// Gives the file or folder with the long name `old_name` the long name `new_name` (at most as
// long) by rewriting its long-name entries. False when no such name is found.
bool PatchLongName(std::vector<uint8_t>* image, const std::string& old_name, const std::string& new_name);
// The offset of the 32-byte short entry whose 11-byte name is `raw` ("LOOP       "), or -1.
long FindShortEntry(const std::vector<uint8_t>& image, const char raw[11]);
// Sets the first cluster of the short entry at `entry`.
void SetFirstCluster(std::vector<uint8_t>* image, long entry, uint32_t cluster);

// Recursively lists the regular files below `dir` as "relative/path" -> content.
std::vector<std::pair<std::string, std::string>> ListTree(const std::string& dir);

}  // namespace rabbet_test
