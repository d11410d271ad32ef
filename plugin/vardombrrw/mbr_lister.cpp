#include "mbr_lister.h"

#include <platform/win_dialogs.h>
#include <vd/firmware_tables.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <vector>

namespace {

const char* const kHeaders[9] = {"Name",      "Addrhi",    "Addrlo",  "Lenhi", "Lenlo",
                                 "Classname", "User_Type", "Keydata", "Ro"};

void Box(const char* text, const char* caption) {
    MessageBox(nullptr, text, caption, MB_OK);
}

}  // namespace

void CUIEventManager::FillRow(const MbrPartition* p, ListTabRecord* record) {
    char name[17], classname[17];
    vd_table_name(p->name, name);
    vd_table_name(p->classname, classname);
    char(*cell)[VD_LIST_TAB_CELL_SIZE] = record->cells;
    std::snprintf(cell[0], sizeof cell[0], "%s", name);
    std::snprintf(cell[1], sizeof cell[1], "0x%08X", vd_le32(&p->addrhi));
    std::snprintf(cell[2], sizeof cell[2], "0x%08X", vd_le32(&p->addrlo));
    std::snprintf(cell[3], sizeof cell[3], "%d", static_cast<int32_t>(vd_le32(&p->lenhi)));
    std::snprintf(cell[4], sizeof cell[4], "%d", static_cast<int32_t>(vd_le32(&p->lenlo)));
    std::snprintf(cell[5], sizeof cell[5], "%s", classname);
    std::snprintf(cell[6], sizeof cell[6], "0x%08X", vd_mbrpart_user_type(p));
    std::snprintf(cell[7], sizeof cell[7], "%d", static_cast<int32_t>(vd_mbrpart_keydata(p)));
    std::snprintf(cell[8], sizeof cell[8], "%d", static_cast<int32_t>(vd_mbrpart_ro(p)));
}

void CUIEventManager::SendList(const uint8_t* mbr, ResultCallback callback) {
    auto record = std::make_unique<ListTabRecord>();
    std::memset(record.get(), 0, sizeof *record);
    record->columns = 9;
    record->header = 1;
    for (int i = 0; i < 9; ++i) std::snprintf(record->cells[i], sizeof record->cells[i], "%s", kHeaders[i]);
    callback(record.get(), VD_LIST_TAB_RECORD_SIZE, VD_RESULT_TAB_LIST);

    std::memset(record.get(), 0, sizeof *record);
    record->columns = 9;
    record->header = 0;
    // Only the rows that fit the 16 KiB table exist, whatever the count says.
    uint32_t count = vd_mbr_count(mbr);
    if (count > VD_MBR_MAX_PARTITIONS) count = VD_MBR_MAX_PARTITIONS;
    for (uint32_t i = 0; i < count; ++i) {
        FillRow(vd_mbr_partition(mbr, i), record.get());
        callback(record.get(), VD_LIST_TAB_RECORD_SIZE, VD_RESULT_TAB_LIST);
    }
}

void CUIEventManager::RWThead_s(const Job& job) {
    std::unique_ptr<CRWBase, void (*)(CRWBase*)> reader(CreateRW("flash", job.tables), ReleaseRW);
    if (!reader) return;
    reader->SetDeviceId(job.device_name.c_str());
    reader->SetImagePath(job.image_path.c_str());
    std::vector<uint8_t> mbr(VD_TABLE_BYTES, 0);
    if (reader->Read("0x00000000", mbr.size(), mbr.data()) != 0) {
        Box("读数据失败!", "错误");
        return;
    }
    // Without a callback there is nowhere to list to; the outcome is still shown.
    if (job.callback) SendList(mbr.data(), job.callback);
    Box("读数据成功!", "提示");
}
