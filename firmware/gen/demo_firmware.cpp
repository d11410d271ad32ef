#include "demo_firmware.h"

#include <stdio.h>
#include <string.h>

#include "sim/programs.h"
#include "sparse_image.h"
#include "vd/le.h"

namespace vd::firmware {
namespace {

bool write_file(const std::string& path, const std::vector<uint8_t>& data, std::string* error) {
    FILE* f = fopen(path.c_str(), "wb");
    const bool ok = f && fwrite(data.data(), 1, data.size(), f) == data.size();
    if (f && fclose(f) != 0) {
        *error = "cannot write " + path;
        return false;
    }
    if (!ok) *error = "cannot write " + path;
    return ok;
}

DemoPartition raw_partition(const std::string& name, uint32_t addrlo, uint64_t sectors, uint64_t bytes,
                            uint32_t seed, bool verify) {
    DemoPartition p;
    p.item = pattern(bytes, seed);
    p.expanded = p.item;
    p.map = {name, name + "_fex", verify ? name + "_vfy" : "", addrlo, sectors, 0, verify ? 1u : 0u};
    return p;
}

}  // namespace

std::vector<uint8_t> pattern(uint64_t bytes, uint32_t seed) {
    std::vector<uint8_t> data(bytes);
    uint32_t x = seed * 2654435761u + 1;
    for (uint64_t i = 0; i < bytes; ++i) {
        x ^= x << 13;
        x ^= x >> 17;
        x ^= x << 5;
        data[i] = static_cast<uint8_t>(x);
    }
    return data;
}

std::vector<uint8_t> make_fes1(uint32_t bytes, uint32_t delay_ms) {
    std::vector<uint8_t> fes1 = pattern(bytes, 1);
    memset(fes1.data(), 0, VD_SIM_PROGRAM_OFFSET);
    memcpy(fes1.data() + 4, "VD.FES1 ", 8);
    vd_put_le32(fes1.data() + 28, kFes1LogAddress);
    vd_put_le32(fes1.data() + 32, kFes1RunAddress);
    vd_sim_program_stamp(fes1.data(), bytes, VD_SIM_PROGRAM_FES1, delay_ms, 1, 0x100);
    return fes1;
}

std::vector<uint8_t> make_uboot(uint32_t bytes, uint32_t delay_ms) {
    std::vector<uint8_t> uboot = pattern(bytes, 2);
    memset(uboot.data(), 0, 256);
    memcpy(uboot.data() + 4, "VD.UBOOT", 8);
    vd_put_le32(uboot.data() + 44, kUbootRunAddress);
    vd_sim_program_stamp(uboot.data(), bytes, VD_SIM_PROGRAM_UBOOT, delay_ms, 0, 0);
    return uboot;
}

DemoFirmware make_demo_firmware() {
    DemoFirmware fw;
    fw.fes1 = make_fes1(8192);
    fw.uboot = make_uboot(300 * 1024);
    fw.boot0 = pattern(48 * 1024, 3);
    fw.boot0_nand = pattern(40 * 1024, 4);

    // Raw partitions with a device checksum, a sparse system image, an empty private partition
    // and UDISK sized by the device to the end of its flash.
    fw.partitions.push_back(raw_partition("bootres", 32768, 16384, 1536 * 1024 + 100, 5, true));
    fw.partitions.push_back(raw_partition("env", 49152, 2048, 128 * 1024, 6, true));
    {
        SparseImageWriter sparse(4096);
        const std::vector<uint8_t> a = pattern(256 * 1024, 7), b = pattern(1024 * 1024, 8);
        sparse.raw(a.data(), a.size());
        sparse.dont_care(512);
        sparse.raw(b.data(), b.size());
        sparse.dont_care(1024);
        sparse.raw(a.data(), 8192);
        sparse.finish();
        DemoPartition p;
        p.item = sparse.bytes();
        p.expanded = sparse.expanded();
        p.map = {"system", "system_fex", "", 51200, 32768, 0, 0};
        fw.partitions.push_back(p);
    }
    fw.partitions.push_back(raw_partition("UDISK", 86016, 0, 64 * 1024, 9, false));

    fw.mbr_rows = {{"bootres", "DISK", 32768, 16384, 0, 0, 0},
                   {"env", "DISK", 49152, 2048, 0, 0, 0},
                   {"system", "DISK", 51200, 32768, 0, 0, 0},
                   {"private", "DISK", 83968, 2048, 0, 0, 0},
                   {"UDISK", "DISK", 86016, 0, 0, 0, 0}};
    std::vector<DownloadMapRow> rows;
    for (const DemoPartition& p : fw.partitions) rows.push_back(p.map);
    fw.dlmap = build_download_map(rows);
    fw.mbr = build_mbr(fw.mbr_rows);
    return fw;
}

bool write_demo_items(const DemoFirmware& fw, const std::string& folder, const std::string& tools_library,
                      std::string* error) {
    std::string manifest = "KJTOOLSB:xxxxxxxxxxxxxxxx=" + tools_library + "\n";
    const auto item = [&](const std::string& main, const std::string& sub, const std::string& file,
                          const std::vector<uint8_t>& data) {
        if (!write_file(folder + "/" + file, data, error)) return false;
        manifest += main + ":" + sub + "=" + file + "\n";
        return true;
    };
    bool ok = item("FES     ", "FES_1-0000000000", "fes1.bin", fw.fes1) &&
              item("12345678", "UBOOT_0000000000", "u-boot.bin", fw.uboot) &&
              item("BOOT    ", "BOOT0_0000000000", "boot0.bin", fw.boot0) &&
              item("12345678", "1234567890BOOT_0", "boot0_nand.bin", fw.boot0_nand) &&
              item("12345678", "1234567890DLINFO", "dlinfo.bin", fw.dlmap) &&
              item("12345678", "1234567890___MBR", "mbr.bin", fw.mbr);
    for (const DemoPartition& p : fw.partitions) {
        if (!ok) break;
        ok = item("RFSFAT16", p.map.download_file, p.map.download_file + ".bin", p.item);
        if (ok && !p.map.verify_file.empty())
            ok = item("RFSFAT16", p.map.verify_file, p.map.verify_file + ".bin",
                      checksum_item(device_checksum(p.item.data(), p.item.size())));
    }
    return ok &&
           write_file(folder + "/items.txt", std::vector<uint8_t>(manifest.begin(), manifest.end()), error);
}

}  // namespace vd::firmware
