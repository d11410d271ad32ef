#include "firmware_tables_builder.h"

#include <string.h>

#include "vd/firmware_tables.h"

namespace vd::firmware {
namespace {
void put_name(char* field, const std::string& text) {
    memcpy(field, text.data(), text.size() < 16 ? text.size() : 16);
}
}  // namespace

std::vector<uint8_t> build_download_map(const std::vector<DownloadMapRow>& rows, int64_t count) {
    std::vector<uint8_t> map(VD_TABLE_BYTES);
    vd_put_le32(map.data() + 16,
                count >= 0 ? static_cast<uint32_t>(count) : static_cast<uint32_t>(rows.size()));
    for (size_t i = 0; i < rows.size() && i < VD_DLMAP_MAX_ENTRIES; ++i) {
        DownloadMapEntry* e = vd_dlmap_entry(map.data(), static_cast<uint32_t>(i));
        const DownloadMapRow& r = rows[i];
        put_name(e->name, r.name);
        put_name(e->download_file, r.download_file);
        put_name(e->verify_file, r.verify_file);
        vd_put_le32(&e->addrlo, r.addrlo);
        vd_put_le32(&e->lenhi, static_cast<uint32_t>(r.sectors >> 32));
        vd_put_le32(&e->lenlo, static_cast<uint32_t>(r.sectors));
        vd_put_le32(&e->encrypt, r.encrypt);
        vd_put_le32(&e->verify, r.verify);
    }
    vd_table_seal(map.data());
    return map;
}

std::vector<uint8_t> build_mbr(const std::vector<MbrRow>& rows, uint32_t copies, int64_t count) {
    std::vector<uint8_t> copy(VD_TABLE_BYTES);
    vd_put_le32(copy.data() + 24,
                count >= 0 ? static_cast<uint32_t>(count) : static_cast<uint32_t>(rows.size()));
    for (size_t i = 0; i < rows.size() && i < VD_MBR_MAX_PARTITIONS; ++i) {
        auto* p = reinterpret_cast<MbrPartition*>(copy.data() + 32 + 128 * i);
        const MbrRow& r = rows[i];
        vd_put_le32(&p->addrlo, r.addrlo);
        vd_put_le32(&p->lenhi, static_cast<uint32_t>(r.sectors >> 32));
        vd_put_le32(&p->lenlo, static_cast<uint32_t>(r.sectors));
        put_name(p->classname, r.classname);
        put_name(p->name, r.name);
        vd_put_le32(&p->user_type, r.user_type);
        vd_put_le32(&p->keydata, r.keydata);
        vd_put_le32(&p->ro, r.ro);
    }
    vd_table_seal(copy.data());
    std::vector<uint8_t> out;
    for (uint32_t i = 0; i < copies; ++i) out.insert(out.end(), copy.begin(), copy.end());
    return out;
}

uint32_t device_checksum(const uint8_t* data, uint64_t bytes) {
    uint32_t sum = 0;
    uint64_t i = 0;
    for (; i + 4 <= bytes; i += 4) sum += vd_le32(data + i);
    if (i < bytes) {
        uint8_t tail[4] = {};
        memcpy(tail, data + i, bytes - i);
        sum += vd_le32(tail);
    }
    return sum;
}

std::vector<uint8_t> checksum_item(uint32_t value) {
    std::vector<uint8_t> item(4);
    vd_put_le32(item.data(), value);
    return item;
}

}  // namespace vd::firmware
