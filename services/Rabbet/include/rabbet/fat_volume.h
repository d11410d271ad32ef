#pragma once
// A read-only FAT12/16/32 volume over a byte source (a file or memory). Every number read from the
// image is checked before use: the geometry when the volume opens, each cluster number and each
// chain step when it is followed, each read against the end of the source.
#include <stddef.h>
#include <stdint.h>

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

namespace rabbet {

// Random-access bytes. Read answers false when the range is not wholly available.
class ByteSource {
  public:
    virtual ~ByteSource() = default;
    virtual bool Read(uint64_t offset, void* buffer, size_t length) const = 0;
    virtual uint64_t Size() const = 0;
};

// A regular file, opened read-only (a link as the last component is refused).
std::unique_ptr<ByteSource> OpenFileSource(const char* path, std::string* error);
// Bytes in memory (the source keeps its own copy).
std::unique_ptr<ByteSource> MemorySource(std::vector<uint8_t> bytes);

enum class FatType { kFat12, kFat16, kFat32 };

// Attribute bits of a directory entry.
enum : uint8_t {
    kAttrReadOnly = 0x01,
    kAttrHidden = 0x02,
    kAttrSystem = 0x04,
    kAttrVolumeLabel = 0x08,
    kAttrDirectory = 0x10,
    kAttrArchive = 0x20,
    kAttrLongName = 0x0F,
};

struct DirEntry {
    std::string name;        // the long name when a valid one precedes the entry, else the short name (UTF-8)
    std::string short_name;  // "NAME.EXT" as stored (case flags applied)
    uint8_t attributes = 0;
    uint32_t first_cluster = 0;  // 0: no data (an empty file, or the root folder)
    uint32_t size = 0;           // bytes (files)
    bool IsDirectory() const { return (attributes & kAttrDirectory) != 0; }
};

class FatVolume {
  public:
    // Checks the boot sector and the geometry; NULL with a reason when they do not describe a FAT
    // volume that fits in 32-bit sector numbers.
    static std::unique_ptr<FatVolume> Open(std::unique_ptr<ByteSource> source, std::string* error);

    FatType type() const { return type_; }
    uint32_t cluster_bytes() const { return cluster_bytes_; }
    uint32_t cluster_count() const { return cluster_count_; }

    // The root folder as an entry (first_cluster is the FAT32 root cluster, 0 for FAT12/16).
    DirEntry Root() const;
    // The entries of a folder in stored order, without ".", "..", volume labels and deleted entries.
    bool ListFolder(const DirEntry& folder, std::vector<DirEntry>* entries, std::string* error) const;
    // Follows `path` ('\\' or '/' between components, matched ignoring ASCII case) from the root.
    bool FindPath(const std::string& path, DirEntry* entry, std::string* error) const;
    // The clusters of a chain from `first`, checked: every number in range, no loop, at most
    // `limit` clusters. An empty chain for `first` 0.
    bool Chain(uint32_t first, uint32_t limit, std::vector<uint32_t>* clusters, std::string* error) const;
    // Checks that a file's chain covers its size and lies within the source. With `used` (sized
    // here on first use), also that no cluster of it belongs to a file checked before.
    bool CheckFile(const DirEntry& file, std::vector<bool>* used, std::string* error) const;
    // Hands the file's bytes to `sink` in pieces of at most 1 MiB (runs of adjacent clusters); stops
    // when it answers false.
    bool ReadFile(const DirEntry& file, const std::function<bool(const uint8_t*, size_t)>& sink,
                  std::string* error) const;

  private:
    FatVolume() = default;
    // Walks exactly the clusters the file's size needs (what follows them is not looked at).
    bool WalkFile(const DirEntry& file, const std::function<bool(uint32_t, uint64_t)>& visit,
                  std::string* error) const;
    bool ReadFatEntry(uint32_t cluster, uint32_t* value) const;
    bool ReadFatByte(uint64_t offset, uint8_t* byte) const;
    uint64_t ClusterOffset(uint32_t cluster) const;
    bool FolderBytes(const DirEntry& folder, std::vector<uint8_t>* bytes, std::string* error) const;

    std::unique_ptr<ByteSource> source_;
    FatType type_ = FatType::kFat12;
    uint32_t sector_bytes_ = 0;
    uint32_t cluster_bytes_ = 0;
    uint64_t fat_offset_ = 0;  // bytes, first FAT
    uint64_t fat_bytes_ = 0;
    uint64_t root_offset_ = 0;  // FAT12/16 fixed root folder
    uint32_t root_entries_ = 0;
    uint32_t root_cluster_ = 0;  // FAT32
    uint64_t data_offset_ = 0;
    uint32_t cluster_count_ = 0;  // data clusters; valid numbers are 2 .. cluster_count_ + 1

    // FAT sectors read so far, by chunk index.
    mutable std::mutex cache_lock_;  // guards fat_cache_
    mutable std::map<uint64_t, std::vector<uint8_t>> fat_cache_;
};

// Converts the 11 bytes of a short name ("NAME    EXT") with the lower-case flags of byte 12.
std::string ShortName(const uint8_t raw[11], uint8_t case_flags);
// The checksum a long name stores for its short name.
uint8_t ShortNameChecksum(const uint8_t raw[11]);
// Case-insensitive (ASCII) comparison of two names.
bool SameName(const std::string& a, const std::string& b);

}  // namespace rabbet
