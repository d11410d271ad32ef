#pragma once
// The demonstration firmware: every item of a burnable image for the simulated device, written as
// files beside a manifest that `vdimg pack` reads. Tests use the same description to check what a
// burn left on the device.
#include <stdint.h>

#include <string>
#include <vector>

#include "firmware_tables_builder.h"

namespace vd::firmware {

// Device addresses of the boot stages (FEL memory).
constexpr uint32_t kFes1RunAddress = 0x00002000;
constexpr uint32_t kFes1LogAddress = 0x00007E00;
constexpr uint32_t kUbootRunAddress = 0x4A000000;

struct DemoPartition {
    DownloadMapRow map;
    std::vector<uint8_t> item;      // the "RFSFAT16" item as stored in the image
    std::vector<uint8_t> expanded;  // what the flash must hold from addrlo on
};

struct DemoFirmware {
    std::vector<uint8_t> fes1, uboot, boot0, boot0_nand, dlmap, mbr;
    std::vector<DemoPartition> partitions;
    std::vector<MbrRow> mbr_rows;
};

// fes1 of `bytes` bytes (at least 96) that the simulated device runs as fes1.
std::vector<uint8_t> make_fes1(uint32_t bytes, uint32_t delay_ms = 20);
// u-boot of `bytes` bytes (at least 228) that makes the simulated device come back as FES.
std::vector<uint8_t> make_uboot(uint32_t bytes, uint32_t delay_ms = 100);
// Deterministic bytes.
std::vector<uint8_t> pattern(uint64_t bytes, uint32_t seed);

DemoFirmware make_demo_firmware();

// Writes every item into `folder` and a manifest "items.txt" naming them, with `tools_library`
// as the "KJTOOLSB" item. False with a message on failure.
bool write_demo_items(const DemoFirmware& fw, const std::string& folder, const std::string& tools_library,
                      std::string* error);

}  // namespace vd::firmware
