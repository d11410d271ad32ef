#pragma once
// The two tables a firmware image carries for a burn, read as whole image items:
//   download map: item "12345678" / "1234567890DLINFO", which image item goes to which flash range;
//   MBR:          item "12345678" / "1234567890___MBR", the partition table the device keeps.
// Both are exact byte layouts; every number is little-endian and is read and written only through
// the accessors below (include/vd/le.h), never by dereferencing a field. Sizes and counts are in
// 512-byte sectors unless a name says bytes.
#include <stddef.h>
#include <stdint.h>

#include "vd/le.h"

#ifdef __cplusplus
extern "C" {
#endif

#define VD_DLMAP_ITEM_MAIN "12345678"
#define VD_DLMAP_ITEM_SUB "1234567890DLINFO"
#define VD_MBR_ITEM_MAIN "12345678"
#define VD_MBR_ITEM_SUB "1234567890___MBR"
#define VD_PARTITION_ITEM_MAIN "RFSFAT16"  // main type of partition data and verify items

enum {
    VD_TABLE_BYTES = 16384,       // one download map, one MBR copy
    VD_MBR_COPIES = 4,            // the device keeps four MBR copies one after another
    VD_DLMAP_MAX_ENTRIES = 227,   // rows that fit a download map
    VD_MBR_MAX_PARTITIONS = 127,  // rows that fit an MBR copy
    VD_MBR_KEYDATA_KEY = 0x8000,  // MbrPartition.keydata of a key partition
    VD_SECTOR_BYTES = 512
};

// One download-map row (72 bytes).
typedef struct DownloadMapEntry {
    char name[16];           // partition name, matched against the MBR names; may lack a NUL
    uint32_t addrhi;         // not used
    uint32_t addrlo;         // start of the partition in sectors
    uint32_t lenhi;          // partition length in sectors, high word
    uint32_t lenlo;          // partition length in sectors, low word
    char download_file[16];  // sub type of the "RFSFAT16" item with the partition data
    char verify_file[16];    // sub type of the "RFSFAT16" item with the 4-byte checksum
    uint32_t encrypt;        // only printed
    uint32_t verify;         // non-zero: the device checks the partition after the transfer
} DownloadMapEntry;

// The download map item (exactly 16,384 bytes).
typedef struct DownloadMap {
    uint32_t crc;  // CRC-32 (vd_table_crc32) of bytes 4 to 16,383
    uint8_t reserved1[12];
    uint32_t part_count;  // rows in use, at most VD_DLMAP_MAX_ENTRIES
    uint8_t reserved2[12];
    DownloadMapEntry entries[VD_DLMAP_MAX_ENTRIES];
    uint8_t tail[VD_TABLE_BYTES - 32 - VD_DLMAP_MAX_ENTRIES * 72];
} DownloadMap;

// One MBR row (128 bytes).
typedef struct MbrPartition {
    uint32_t addrhi;
    uint32_t addrlo;  // start in sectors
    uint32_t lenhi;   // length in sectors, high word
    uint32_t lenlo;   // length in sectors, low word
    char classname[16];
    char name[16];  // partition name; may lack a NUL
    uint32_t user_type;
    uint32_t keydata;  // VD_MBR_KEYDATA_KEY marks a key partition
    uint32_t ro;
    uint8_t reserved[68];
} MbrPartition;

// One MBR copy (16,384 bytes).
typedef struct MbrCopy {
    uint32_t crc;  // CRC-32 (vd_table_crc32) of bytes 4 to 16,383 of this copy
    uint8_t reserved1[20];
    uint32_t part_count;  // rows in use, at most VD_MBR_MAX_PARTITIONS
    uint8_t reserved2[4];
    MbrPartition partitions[VD_MBR_MAX_PARTITIONS];
    uint8_t tail[VD_TABLE_BYTES - 32 - VD_MBR_MAX_PARTITIONS * 128];
} MbrCopy;

// The reflected CRC-32 of zip files (polynomial 0xEDB88320, initial all ones, final inversion).
static inline uint32_t vd_table_crc32(const void* data, size_t length) {
    const uint8_t* p = (const uint8_t*)data;
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) {
        crc ^= p[i];
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// CRC of a 16 KiB table as stored in its first word: over bytes 4 to 16,383.
static inline uint32_t vd_table_body_crc(const void* table) {
    return vd_table_crc32((const uint8_t*)table + 4, VD_TABLE_BYTES - 4);
}
// 1 when the stored CRC of a 16 KiB table matches its body.
static inline int vd_table_crc_ok(const void* table) {
    return vd_le32(table) == vd_table_body_crc(table);
}
// Stores the CRC of a 16 KiB table (for writers of images and tests).
static inline void vd_table_seal(void* table) {
    vd_put_le32(table, vd_table_body_crc(table));
}

// Download map accessors. `map` points at 16,384 bytes.
static inline uint32_t vd_dlmap_count(const void* map) {
    return vd_le32((const uint8_t*)map + 16);
}
// 1 when the row count fits the table.
static inline int vd_dlmap_count_ok(const void* map) {
    return vd_dlmap_count(map) <= VD_DLMAP_MAX_ENTRIES;
}
static inline DownloadMapEntry* vd_dlmap_entry(void* map, uint32_t i) {
    return &((DownloadMap*)map)->entries[i];
}
static inline const DownloadMapEntry* vd_dlmap_entry_c(const void* map, uint32_t i) {
    return &((const DownloadMap*)map)->entries[i];
}
static inline uint32_t vd_dlentry_addrlo(const DownloadMapEntry* e) {
    return vd_le32(&e->addrlo);
}
static inline uint32_t vd_dlentry_lenhi(const DownloadMapEntry* e) {
    return vd_le32(&e->lenhi);
}
static inline uint32_t vd_dlentry_lenlo(const DownloadMapEntry* e) {
    return vd_le32(&e->lenlo);
}
static inline uint64_t vd_dlentry_sectors(const DownloadMapEntry* e) {
    return ((uint64_t)vd_dlentry_lenhi(e) << 32) | vd_dlentry_lenlo(e);
}
static inline uint32_t vd_dlentry_encrypt(const DownloadMapEntry* e) {
    return vd_le32(&e->encrypt);
}
static inline uint32_t vd_dlentry_verify(const DownloadMapEntry* e) {
    return vd_le32(&e->verify);
}

// MBR accessors. `copy` points at one 16,384-byte copy.
static inline uint32_t vd_mbr_count(const void* copy) {
    return vd_le32((const uint8_t*)copy + 24);
}
static inline int vd_mbr_count_ok(const void* copy) {
    return vd_mbr_count(copy) <= VD_MBR_MAX_PARTITIONS;
}
static inline const MbrPartition* vd_mbr_partition(const void* copy, uint32_t i) {
    return &((const MbrCopy*)copy)->partitions[i];
}
static inline uint32_t vd_mbrpart_addrlo(const MbrPartition* p) {
    return vd_le32(&p->addrlo);
}
static inline uint64_t vd_mbrpart_sectors(const MbrPartition* p) {
    return ((uint64_t)vd_le32(&p->lenhi) << 32) | vd_le32(&p->lenlo);
}
static inline uint32_t vd_mbrpart_user_type(const MbrPartition* p) {
    return vd_le32(&p->user_type);
}
static inline uint32_t vd_mbrpart_keydata(const MbrPartition* p) {
    return vd_le32(&p->keydata);
}
static inline uint32_t vd_mbrpart_ro(const MbrPartition* p) {
    return vd_le32(&p->ro);
}

// Copies a 16-byte name field into `out` (at least 17 bytes) with a NUL after it, so a name
// without its own NUL is exactly 16 characters.
static inline void vd_table_name(const char field[16], char* out) {
    size_t n = 0;
    while (n < 16 && field[n]) {
        out[n] = field[n];
        ++n;
    }
    out[n] = '\0';
}

#ifdef __cplusplus
}  // extern "C"

static_assert(sizeof(DownloadMapEntry) == 72 && offsetof(DownloadMapEntry, addrhi) == 16 &&
              offsetof(DownloadMapEntry, addrlo) == 20 && offsetof(DownloadMapEntry, lenhi) == 24 &&
              offsetof(DownloadMapEntry, lenlo) == 28 && offsetof(DownloadMapEntry, download_file) == 32 &&
              offsetof(DownloadMapEntry, verify_file) == 48 && offsetof(DownloadMapEntry, encrypt) == 64 &&
              offsetof(DownloadMapEntry, verify) == 68);
static_assert(sizeof(DownloadMap) == VD_TABLE_BYTES && offsetof(DownloadMap, part_count) == 16 &&
              offsetof(DownloadMap, entries) == 32);
static_assert(sizeof(MbrPartition) == 128 && offsetof(MbrPartition, addrlo) == 4 &&
              offsetof(MbrPartition, lenhi) == 8 && offsetof(MbrPartition, lenlo) == 12 &&
              offsetof(MbrPartition, classname) == 16 && offsetof(MbrPartition, name) == 32 &&
              offsetof(MbrPartition, user_type) == 48 && offsetof(MbrPartition, keydata) == 52 &&
              offsetof(MbrPartition, ro) == 56);
static_assert(sizeof(MbrCopy) == VD_TABLE_BYTES && offsetof(MbrCopy, part_count) == 24 &&
              offsetof(MbrCopy, partitions) == 32);
#endif
