#pragma once
// The steps of a burn that the step machine (fes_thread) runs in order. Every step takes the per-run
// record and the caller's block and returns 0 or -1 unless stated; each failure has written its
// debug line.
#include <stdint.h>

#include "priv_info.h"
#include "vd/firmware_tables.h"
#include "vd/tool_library.h"

namespace vd::tools {

constexpr uint32_t kWindowBytes = 10u << 20;   // one read of partition data
constexpr uint32_t kReserveBytes = 64u << 10;  // room in front of the window for carried bytes
constexpr uint32_t kTransferBufferBytes = kWindowBytes + kReserveBytes;  // 0xA10000
constexpr uint32_t kWindowSectors = kWindowBytes / VD_SECTOR_BYTES;      // 20,480
constexpr uint32_t kMbrBufferBytes = VD_TABLE_BYTES * VD_MBR_COPIES;     // 64 KiB
constexpr uint32_t kBootBufferBytes = 4u << 20;
constexpr uint32_t kDlMapBufferBytes = 32768;  // what the library takes of DlMapBuffer
constexpr uint32_t kUdiskMinBytes = 1024;
constexpr uint32_t kPrivateDataBytes = 0x100000;

// Reads a whole item into `buffer` (at most `size` bytes); its length in *length.
int cmd_fes_supper_down_file(PrivInfo* info, const char* main_type, const char* sub_type, void* buffer,
                             uint64_t size, uint64_t* length);

int download_dlinfo(PrivInfo* info, TOOL_THREAD_PARA_t* block, void* buffer, uint32_t size);
int download_erase_flag(PrivInfo* info, uint32_t flag);
int download_mbr(PrivInfo* info, TOOL_THREAD_PARA_t* block, void* mbr, uint32_t storage_type);
int download_boot1(PrivInfo* info);
int download_boot0(PrivInfo* info);

void dump_download_map(const void* map);
void dump_mbr(const void* mbr);

// The loop over the download map; 0 also when the map has no entries.
int step_download_firmware(PrivInfo* info, TOOL_THREAD_PARA_t* block, const void* mbr);

// One download-map entry. `window` is the 10 MiB window 64 KiB into a transfer buffer.
int download_packet(PrivInfo* info, DownloadMapEntry* entry, uint8_t* window, TOOL_THREAD_PARA_t* block,
                    uint32_t base, uint32_t step);
// 1 when the UDISK item is 1,024 bytes or shorter (nothing sent); else sized to the end of the flash
// and sent.
int download_udisk(PrivInfo* info, DownloadMapEntry* entry, uint8_t* window, TOOL_THREAD_PARA_t* block,
                   uint32_t base, uint32_t step);
// The whole image file into the entry's range.
int download_recover_packet(PrivInfo* info, DownloadMapEntry* entry, uint8_t* window,
                            TOOL_THREAD_PARA_t* block, uint32_t base, uint32_t step);
// The 4-byte checksum item named `verify_file`.
int get_packet_verify_data(PrivInfo* info, const char* verify_file, uint32_t* value);

// Work mode 16: the caller's user_data_head into the MBR's "private" partition.
int download_private_data(PrivInfo* info, const void* mbr, uint8_t* transfer_buffer,
                          TOOL_THREAD_PARA_t* block);
// Sum of the little-endian u32 words, a trailing 1 to 3 bytes padded with zeros.
uint32_t private_data_checksum(const uint8_t* data, uint64_t length);

// Work mode 10: the private data on the device checked by the host; 0 passes.
int up_and_check_privatedata(PrivInfo* info, TOOL_THREAD_PARA_t* block);

// The next-work command that ends a burn.
int download_sequence_process(PrivInfo* info, TOOL_THREAD_PARA_t* block);

// Progress inside a partition: base + (S - R) x step / S in sectors.
uint32_t partition_progress(uint32_t base, uint32_t step, uint64_t total_bytes, uint64_t remaining_bytes);

}  // namespace vd::tools
