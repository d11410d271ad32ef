#pragma once
// On-disk layout of the firmware image container (docs/image-format.md). Every field is
// little-endian; the records below are byte arrays, so read and write them only through the
// accessors of vd/le.h (vd_le32, vd_put_le64, ...).
//
//   offset 0           header (64 bytes)
//   index_offset       index: item_count entries of 64 bytes
//   after the index    item data, each item at its own offset (the writer aligns them to 4 KiB)
#include <cstddef>
#include <cstdint>

#include "vd/le.h"

namespace vdimage {

inline constexpr char kMagic[8] = {'V', 'D', 'F', 'W', 'I', 'M', 'G', '\0'};
inline constexpr uint32_t kFormatVersion = 1;
inline constexpr size_t kHeaderSize = 64;
inline constexpr size_t kEntrySize = 64;
inline constexpr size_t kMainTypeSize = 8;
inline constexpr size_t kSubTypeSize = 16;
// Bytes of the header covered by table_crc (everything in front of the CRC field).
inline constexpr size_t kHeaderCrcSpan = 40;
// Readers refuse an index with more entries; it bounds the memory an index can ask for.
inline constexpr uint32_t kMaxItems = 65536;
// The writer starts item data on this boundary, so holes of a sparse item stay file-system holes.
inline constexpr uint64_t kItemAlignment = 4096;

struct RawHeader {
    uint8_t magic[8];         // kMagic
    uint8_t version[4];       // u32, kFormatVersion; any other value is refused
    uint8_t header_size[4];   // u32, kHeaderSize
    uint8_t entry_size[4];    // u32, kEntrySize
    uint8_t item_count[4];    // u32, entries in the index, at most kMaxItems
    uint8_t index_offset[8];  // u64, file offset of the index, at least kHeaderSize
    uint8_t file_length[8];   // u64, length of the whole image; the file must be at least this long
    uint8_t table_crc[4];     // u32, CRC-32 (IEEE) of header bytes 0..39 followed by the whole index
    uint8_t flags[4];         // u32, 0; any other value is refused
    uint8_t reserved[16];     // written as 0, not read
};
static_assert(sizeof(RawHeader) == kHeaderSize);
static_assert(offsetof(RawHeader, version) == 8);
static_assert(offsetof(RawHeader, header_size) == 12);
static_assert(offsetof(RawHeader, entry_size) == 16);
static_assert(offsetof(RawHeader, item_count) == 20);
static_assert(offsetof(RawHeader, index_offset) == 24);
static_assert(offsetof(RawHeader, file_length) == 32);
static_assert(offsetof(RawHeader, table_crc) == kHeaderCrcSpan);
static_assert(offsetof(RawHeader, flags) == 44);
static_assert(offsetof(RawHeader, reserved) == 48);

struct RawEntry {
    uint8_t main_type[kMainTypeSize];  // bytes, NUL-padded when shorter than 8; matched exactly
    uint8_t sub_type[kSubTypeSize];    // bytes, NUL-padded when shorter than 16; matched without case
    uint8_t offset[8];                 // u64, file offset of the item data, at or after the index end
    uint8_t length[8];                 // u64, item length; offset + length within file_length
    uint8_t flags[4];                  // u32, 0; any other value is refused
    uint8_t reserved[20];              // written as 0, not read
};
static_assert(sizeof(RawEntry) == kEntrySize);
static_assert(offsetof(RawEntry, sub_type) == 8);
static_assert(offsetof(RawEntry, offset) == 24);
static_assert(offsetof(RawEntry, length) == 32);
static_assert(offsetof(RawEntry, flags) == 40);
static_assert(offsetof(RawEntry, reserved) == 44);

// CRC-32 of IEEE 802.3 (reflected, polynomial 0xEDB88320), continued from `crc` (0 to start):
// the value zlib's crc32 gives.
uint32_t Crc32(uint32_t crc, const void* data, size_t length);

}  // namespace vdimage
