#pragma once
// Builders of the download map and MBR items (vd/firmware_tables.h), sealed with their CRC-32.
#include <stdint.h>

#include <string>
#include <vector>

namespace vd::firmware {

struct DownloadMapRow {
    std::string name;           // partition name (at most 16 bytes)
    std::string download_file;  // "RFSFAT16" sub type of the data
    std::string verify_file;    // "RFSFAT16" sub type of the checksum ("" = none)
    uint32_t addrlo = 0;        // start sector
    uint64_t sectors = 0;       // length in sectors
    uint32_t encrypt = 0;
    uint32_t verify = 0;
};

struct MbrRow {
    std::string name;
    std::string classname = "DISK";
    uint32_t addrlo = 0;
    uint64_t sectors = 0;
    uint32_t user_type = 0;
    uint32_t keydata = 0;
    uint32_t ro = 0;
};

// 16,384 bytes. `count` overrides the row count stored (for tests of bad tables).
std::vector<uint8_t> build_download_map(const std::vector<DownloadMapRow>& rows, int64_t count = -1);
// `copies` sealed copies of 16,384 bytes each.
std::vector<uint8_t> build_mbr(const std::vector<MbrRow>& rows, uint32_t copies = 4, int64_t count = -1);

// The device checksum of partition data: the sum of its little-endian u32 words (a tail padded
// with zeros), as the verify item holds it.
uint32_t device_checksum(const uint8_t* data, uint64_t bytes);
std::vector<uint8_t> checksum_item(uint32_t value);

}  // namespace vd::firmware
