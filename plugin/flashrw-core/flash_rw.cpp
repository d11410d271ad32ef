#include "flash_rw.h"

#include <strings.h>

#include <common/numbers.h>

#include <cstring>
#include <new>
#include <vector>

namespace {

int CopyField(char (&field)[1024], const char* text) {
    std::memset(field, 0, sizeof field);
    if (text == nullptr || std::strlen(text) >= sizeof field) return -1;
    std::strcpy(field, text);
    return 0;
}

// Runs one session of `type` on the device: connect, the transfer, disconnect. The transfer's count.
template <typename Transfer>
int64_t WithSession(const DeviceCommandInterface* command, int type, const char* device, Transfer transfer) {
    void* session = command->CreateSession(type);
    if (command->Connect(session, device, 0) != 0) {
        command->DestroySession(session);
        return -1;
    }
    const int64_t count = transfer(session);
    command->Disconnect(session);
    command->DestroySession(session);
    return count;
}

}  // namespace

CRWBase::CRWBase() {
    std::memset(m_deviceId, 0, sizeof m_deviceId);
    std::memset(m_imagePath, 0, sizeof m_imagePath);
}

int CRWBase::SetDeviceId(const char* text) {
    return CopyField(m_deviceId, text);
}
int CRWBase::SetImagePath(const char* text) {
    return CopyField(m_imagePath, text);
}

bool ParseHexAddress(const char* text, uint32_t* value) {
    if (text == nullptr) return false;
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) text += 2;
    if (*text == '\0') return false;
    uint64_t v = 0;
    for (; *text; ++text) {
        const char c = *text;
        const int digit = c >= '0' && c <= '9'   ? c - '0'
                          : c >= 'a' && c <= 'f' ? c - 'a' + 10
                          : c >= 'A' && c <= 'F' ? c - 'A' + 10
                                                 : -1;
        if (digit < 0) return false;
        v = v * 16 + static_cast<uint64_t>(digit);
        if (v > 0xFFFFFFFFu) return false;
    }
    *value = static_cast<uint32_t>(v);
    return true;
}

int CFlashRW::GetPartitionAddr(const char* name, uint32_t* address, int64_t* size) {
    const ImageInterface* image = m_tables.image;
    if (image == nullptr || name == nullptr || *name == '\0') return -1;
    void* handle = image->OpenImage(m_imagePath);
    if (handle == nullptr) return -1;
    void* item = image->OpenItem(handle, VD_MBR_ITEM_MAIN, "1234567890___mbr");
    if (item == nullptr) {
        image->CloseImage(handle);
        return -1;
    }
    std::memset(m_mbr, 0, sizeof m_mbr);
    const uint64_t read = image->ReadItem(handle, item, m_mbr, sizeof m_mbr);
    image->CloseItem(handle, item);
    image->CloseImage(handle);
    // An item too short for the table's header holds no partitions.
    if (read < 32) return -1;

    // Only the rows that fit the 16 KiB table exist, whatever the count says.
    uint32_t count = vd_mbr_count(m_mbr);
    if (count > VD_MBR_MAX_PARTITIONS) count = VD_MBR_MAX_PARTITIONS;
    for (uint32_t i = 0; i < count; ++i) {
        const MbrPartition* p = vd_mbr_partition(m_mbr, i);
        char entry_name[17];
        vd_table_name(p->name, entry_name);
        if (strcasecmp(entry_name, name) != 0) continue;
        if (address) *address = vd_mbrpart_addrlo(p);
        if (size)
            *size = MakeInt64(static_cast<int>(vd_le32(&p->lenhi)), static_cast<int>(vd_le32(&p->lenlo)));
        return 0;
    }
    return -1;
}

bool CFlashRW::ResolveAddress(const char* text, uint32_t* sector, int64_t* partition_size) {
    *partition_size = 0;
    if (ParseHexAddress(text, sector)) return true;
    return GetPartitionAddr(text, sector, partition_size) == 0;
}

int CFlashRW::Read(const char* address, uint64_t size, void* buffer) {
    uint32_t sector = 0;
    int64_t partition_size = 0;
    if (m_tables.command == nullptr || !ResolveAddress(address, &sector, &partition_size)) return -1;
    // The command library moves at most INT32_MAX bytes in one call.
    if (size > INT32_MAX || (buffer == nullptr && size > 0)) return -1;
    const int64_t n = WithSession(m_tables.command, VD_SESSION_TYPE_EFES, m_deviceId, [&](void* session) {
        return m_tables.command->Read(session, sector, static_cast<uint32_t>(size), buffer);
    });
    return n == static_cast<int64_t>(size) ? 0 : -1;
}

int CFlashRW::Write(const char* address, uint64_t size, const void* data) {
    uint32_t start = 0;
    int64_t partition_size = 0;
    if (m_tables.command == nullptr || !ResolveAddress(address, &start, &partition_size)) return -1;
    if (size > INT32_MAX || (data == nullptr && size > 0)) return -1;
    // The FEL session writes device memory at byte addresses.
    const int64_t n = WithSession(m_tables.command, VD_SESSION_TYPE_EFEX, m_deviceId, [&](void* session) {
        return m_tables.command->Write(session, start, static_cast<uint32_t>(size), data);
    });
    return n == static_cast<int64_t>(size) ? 0 : -1;
}

CRWBase* CreateRW(const char* type, const ReaderTables& tables) {
    if (type == nullptr || strcasecmp(type, "flash") != 0) return nullptr;
    return new (std::nothrow) CFlashRW(tables);
}

void ReleaseRW(CRWBase* reader) {
    delete reader;
}
