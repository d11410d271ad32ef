// The volume geometry, the file allocation table and cluster chains.
#include "rabbet/fat_volume.h"

#include <vd/le.h>

#include <algorithm>

namespace rabbet {
namespace {

constexpr uint64_t kFatChunk = 64 * 1024;         // FAT bytes read and kept at a time
constexpr uint32_t kMaxClusterBytes = 64 * 1024;  // the largest cluster other systems accept
constexpr uint64_t kMaxFolderBytes = 65536 * 32;  // a folder holds at most 65,536 entries
constexpr uint32_t kMaxFat16Clusters = 65524;
constexpr uint32_t kMaxFat32Clusters = 0x0FFFFFF5 - 2;

bool PowerOfTwo(uint32_t v) {
    return v != 0 && (v & (v - 1)) == 0;
}

bool Fail(std::string* error, const char* reason) {
    *error = reason;
    return false;
}

}  // namespace

std::unique_ptr<FatVolume> FatVolume::Open(std::unique_ptr<ByteSource> source, std::string* error) {
    uint8_t boot[512];
    if (!source || !source->Read(0, boot, sizeof boot)) {
        *error = "the image is shorter than a boot sector";
        return nullptr;
    }
    const uint32_t sector = vd_le16(boot + 11);
    const uint32_t per_cluster = boot[13];
    const uint32_t reserved = vd_le16(boot + 14);
    const uint32_t fats = boot[16];
    const uint32_t root_entries = vd_le16(boot + 17);
    const uint32_t total16 = vd_le16(boot + 19);
    const uint32_t fat16_size = vd_le16(boot + 22);
    const uint32_t total32 = vd_le32(boot + 32);
    const uint32_t fat32_size = vd_le32(boot + 36);
    const uint32_t root_cluster = vd_le32(boot + 44);

    const auto refuse = [&](const char* reason) {
        *error = reason;
        return std::unique_ptr<FatVolume>();
    };
    if (sector < 512 || sector > 4096 || !PowerOfTwo(sector)) return refuse("bad bytes per sector");
    if (!PowerOfTwo(per_cluster) || sector * per_cluster > kMaxClusterBytes)
        return refuse("bad sectors per cluster");
    if (reserved == 0) return refuse("no reserved sectors");
    if (fats == 0 || fats > 4) return refuse("bad number of FATs");
    const uint64_t total = total16 ? total16 : total32;
    if (total == 0) return refuse("no sectors");

    std::unique_ptr<FatVolume> v(new FatVolume());
    const bool fat32 = fat16_size == 0;
    const uint64_t fat_sectors = fat32 ? fat32_size : fat16_size;
    if (fat_sectors == 0) return refuse("no FAT");
    if (fat32 && root_entries != 0) return refuse("a FAT32 volume with a fixed root folder");
    if (!fat32 && root_entries == 0) return refuse("no root folder");
    const uint64_t root_sectors = (uint64_t{root_entries} * 32 + sector - 1) / sector;
    const uint64_t data_start = reserved + fats * fat_sectors + root_sectors;
    if (data_start >= total) return refuse("the volume has no data area");
    uint64_t clusters = (total - data_start) / per_cluster;
    if (clusters == 0) return refuse("the volume has no clusters");

    if (fat32) {
        v->type_ = FatType::kFat32;
        if (clusters > kMaxFat32Clusters) clusters = kMaxFat32Clusters;
    } else {
        v->type_ = clusters < 4085 ? FatType::kFat12 : FatType::kFat16;
        if (clusters > kMaxFat16Clusters) return refuse("too many clusters for FAT16");
    }
    // Clusters beyond what the FAT can describe do not exist.
    const uint64_t fat_bytes = fat_sectors * sector;
    const uint64_t entries = v->type_ == FatType::kFat12   ? fat_bytes * 2 / 3
                             : v->type_ == FatType::kFat16 ? fat_bytes / 2
                                                           : fat_bytes / 4;
    if (entries < 3) return refuse("the FAT is too small");
    clusters = std::min<uint64_t>(clusters, entries - 2);

    v->sector_bytes_ = sector;
    v->cluster_bytes_ = sector * per_cluster;
    v->fat_offset_ = uint64_t{reserved} * sector;
    v->fat_bytes_ = fat_bytes;
    v->root_offset_ = (reserved + fats * fat_sectors) * sector;
    v->root_entries_ = root_entries;
    v->data_offset_ = data_start * sector;
    v->cluster_count_ = static_cast<uint32_t>(clusters);
    if (fat32) {
        if (root_cluster < 2 || root_cluster > v->cluster_count_ + 1) return refuse("bad root cluster");
        v->root_cluster_ = root_cluster;
    }
    v->source_ = std::move(source);
    return v;
}

DirEntry FatVolume::Root() const {
    DirEntry root;
    root.attributes = kAttrDirectory;
    root.first_cluster = root_cluster_;
    return root;
}

bool FatVolume::ReadFatByte(uint64_t offset, uint8_t* byte) const {
    if (offset >= fat_bytes_) return false;
    const uint64_t index = offset / kFatChunk;
    std::lock_guard<std::mutex> hold(cache_lock_);
    auto found = fat_cache_.find(index);
    if (found == fat_cache_.end()) {
        // A short image may hold only the first part of its FAT: keep what is there.
        const uint64_t start = fat_offset_ + index * kFatChunk;
        const uint64_t wanted = std::min(kFatChunk, fat_bytes_ - index * kFatChunk);
        const uint64_t have = source_->Size() > start ? std::min(wanted, source_->Size() - start) : 0;
        std::vector<uint8_t> chunk(have);
        if (have == 0 || !source_->Read(start, chunk.data(), chunk.size())) return false;
        found = fat_cache_.emplace(index, std::move(chunk)).first;
    }
    const uint64_t at = offset - index * kFatChunk;
    if (at >= found->second.size()) return false;
    *byte = found->second[at];
    return true;
}

bool FatVolume::ReadFatEntry(uint32_t cluster, uint32_t* value) const {
    uint8_t b[4] = {};
    switch (type_) {
        case FatType::kFat12: {
            const uint64_t at = uint64_t{cluster} + cluster / 2;
            if (!ReadFatByte(at, &b[0]) || !ReadFatByte(at + 1, &b[1])) return false;
            const uint32_t pair = vd_le16(b);
            *value = (cluster & 1) ? pair >> 4 : pair & 0x0FFF;
            return true;
        }
        case FatType::kFat16:
            if (!ReadFatByte(uint64_t{cluster} * 2, &b[0]) || !ReadFatByte(uint64_t{cluster} * 2 + 1, &b[1]))
                return false;
            *value = vd_le16(b);
            return true;
        case FatType::kFat32:
            for (int i = 0; i < 4; ++i)
                if (!ReadFatByte(uint64_t{cluster} * 4 + i, &b[i])) return false;
            *value = vd_le32(b) & 0x0FFFFFFF;
            return true;
    }
    return false;
}

uint64_t FatVolume::ClusterOffset(uint32_t cluster) const {
    return data_offset_ + uint64_t{cluster - 2} * cluster_bytes_;
}

bool FatVolume::Chain(uint32_t first, uint32_t limit, std::vector<uint32_t>* clusters,
                      std::string* error) const {
    clusters->clear();
    if (first == 0) return true;
    const uint32_t end_mark = type_ == FatType::kFat12   ? 0xFF8
                              : type_ == FatType::kFat16 ? 0xFFF8
                                                         : 0x0FFFFFF8;
    for (uint32_t cluster = first;;) {
        if (cluster < 2 || cluster > cluster_count_ + 1) return Fail(error, "a cluster number out of range");
        if (clusters->size() >= limit) return Fail(error, "a cluster chain longer than it can be (a loop)");
        clusters->push_back(cluster);
        uint32_t next = 0;
        if (!ReadFatEntry(cluster, &next)) return Fail(error, "the FAT cannot be read");
        if (next >= end_mark) return true;
        if (next == 0) return Fail(error, "a cluster chain runs into a free cluster");
        if (next == end_mark - 1) return Fail(error, "a cluster chain runs into a bad cluster");
        cluster = next;
    }
}

bool FatVolume::WalkFile(const DirEntry& file, const std::function<bool(uint32_t, uint64_t)>& visit,
                         std::string* error) const {
    uint64_t remaining = file.size;
    if (remaining == 0) return true;
    if (file.first_cluster == 0) return Fail(error, "a file with data has no cluster");
    const uint32_t end_mark = type_ == FatType::kFat12   ? 0xFF8
                              : type_ == FatType::kFat16 ? 0xFFF8
                                                         : 0x0FFFFFF8;
    for (uint32_t cluster = file.first_cluster;;) {
        if (cluster < 2 || cluster > cluster_count_ + 1) return Fail(error, "a cluster number out of range");
        const uint64_t length = std::min<uint64_t>(remaining, cluster_bytes_);
        if (!visit(cluster, length)) return false;
        remaining -= length;
        if (remaining == 0) return true;
        uint32_t next = 0;
        if (!ReadFatEntry(cluster, &next)) return Fail(error, "the FAT cannot be read");
        if (next >= end_mark) return Fail(error, "a cluster chain is shorter than its file");
        if (next == 0 || next == end_mark - 1) return Fail(error, "a broken cluster chain");
        cluster = next;
    }
}

bool FatVolume::CheckFile(const DirEntry& file, std::vector<bool>* used, std::string* error) const {
    if (used && used->size() != cluster_count_ + 2u) used->assign(cluster_count_ + 2u, false);
    return WalkFile(
        file,
        [&](uint32_t cluster, uint64_t length) {
            if (ClusterOffset(cluster) + length > source_->Size())
                return Fail(error, "file data lies beyond the image");
            if (used && (*used)[cluster]) return Fail(error, "two files share a cluster");
            if (used) (*used)[cluster] = true;
            return true;
        },
        error);
}

bool FatVolume::ReadFile(const DirEntry& file, const std::function<bool(const uint8_t*, size_t)>& sink,
                         std::string* error) const {
    constexpr uint64_t kMaxRun = 1024 * 1024;
    std::vector<uint8_t> piece;
    uint64_t run_offset = 0, run_length = 0;  // adjacent clusters not yet handed over
    const auto flush = [&]() {
        if (run_length == 0) return true;
        piece.resize(run_length);
        if (!source_->Read(run_offset, piece.data(), run_length))
            return Fail(error, "file data lies beyond the image");
        if (!sink(piece.data(), run_length)) return Fail(error, "the file could not be written");
        run_length = 0;
        return true;
    };
    const bool walked = WalkFile(
        file,
        [&](uint32_t cluster, uint64_t length) {
            const uint64_t offset = ClusterOffset(cluster);
            if (run_length > 0 && (offset != run_offset + run_length || run_length + length > kMaxRun) &&
                !flush())
                return false;
            if (run_length == 0) run_offset = offset;
            run_length += length;
            return true;
        },
        error);
    return walked && flush();
}

bool FatVolume::FolderBytes(const DirEntry& folder, std::vector<uint8_t>* bytes, std::string* error) const {
    bytes->clear();
    if (type_ != FatType::kFat32 && folder.first_cluster == 0) {
        bytes->resize(uint64_t{root_entries_} * 32);
        if (!source_->Read(root_offset_, bytes->data(), bytes->size()))
            return Fail(error, "the root folder lies beyond the image");
        return true;
    }
    std::vector<uint32_t> clusters;
    const uint32_t limit = static_cast<uint32_t>(std::max<uint64_t>(1, kMaxFolderBytes / cluster_bytes_));
    if (folder.first_cluster == 0) return Fail(error, "a folder without clusters");
    if (!Chain(folder.first_cluster, limit, &clusters, error)) return false;
    bytes->resize(clusters.size() * uint64_t{cluster_bytes_});
    for (size_t i = 0; i < clusters.size(); ++i)
        if (!source_->Read(ClusterOffset(clusters[i]), bytes->data() + i * cluster_bytes_, cluster_bytes_))
            return Fail(error, "a folder lies beyond the image");
    return true;
}

}  // namespace rabbet
