/*
 * Plays the device end of the transport in memory. The functions in kTable turn a handle back into
 * its FakeDevice, found by path at open, and pass the call on. An FES transaction is a command
 * block, a data phase for some commands, then a status block; expect_ holds the step that is due,
 * and a call out of turn gets VD_FEX_ERR_IO. A FEL request is one call that leaves expect_ alone,
 * but it shares the byte memory with FES DRAM writes.
 */
#include "fake_device.h"

#include <string.h>

#include <mutex>

#include "vd/le.h"

namespace vd::test {
namespace {

constexpr uint32_t kPage = 4096;

std::mutex g_registry_lock;                     // guards g_registry
std::map<std::string, FakeDevice*> g_registry;  // path -> live fake device

// The handle stores the device pointer itself. t_close sets it to null, so later calls on a closed
// handle end in VD_FEX_ERR_HANDLE.
FakeDevice* device_of(FexHandle* handle) {
    return handle ? static_cast<FakeDevice*>(*handle) : nullptr;
}

int t_open(FexHandle* handle, const char* path) {
    if (!handle || !path) return VD_FEX_ERR_ARGUMENT;
    *handle = nullptr;
    std::lock_guard<std::mutex> guard(g_registry_lock);
    auto it = g_registry.find(path);
    // An unknown path and refuse_open give the same error, and neither is counted as an open.
    if (it == g_registry.end() || it->second->refuse_open) return VD_FEX_ERR_NO_DEVICE;
    ++it->second->opens;
    ++it->second->open_handles;
    *handle = it->second;
    return 0;
}

int t_close(FexHandle* handle) {
    FakeDevice* d = device_of(handle);
    if (!d) return VD_FEX_ERR_HANDLE;
    // With refuse_close set the caller sees an error, yet the close is counted and the handle
    // cleared, so open_handles still balances.
    ++d->closes;
    --d->open_handles;
    *handle = nullptr;
    return d->refuse_close ? VD_FEX_ERR_IO : 0;
}

int t_send(FexHandle* handle, const void* buffer, uint32_t length, uint32_t* count) {
    FakeDevice* d = device_of(handle);
    if (!d) return VD_FEX_ERR_HANDLE;
    const int r = d->send(static_cast<const uint8_t*>(buffer), length);
    // Transfers are whole or nothing: count is the full length or 0.
    if (count) *count = r == 0 ? length : 0;
    return r;
}

int t_recv(FexHandle* handle, void* buffer, uint32_t length, uint32_t* count) {
    FakeDevice* d = device_of(handle);
    if (!d) return VD_FEX_ERR_HANDLE;
    const int r = d->recv(static_cast<uint8_t*>(buffer), length);
    if (count) *count = r == 0 ? length : 0;
    return r;
}

int t_transmit(FexHandle*, void*, uint32_t, int) {
    return VD_FEX_ERR_IO;
}

int t_fel(FexHandle* handle, const void* request, void* buffer, uint32_t length) {
    FakeDevice* d = device_of(handle);
    if (!d) return VD_FEX_ERR_HANDLE;
    return d->fel_request(static_cast<const uint8_t*>(request), static_cast<uint8_t*>(buffer), length);
}

// The order must follow the fields of FexTransportInterface. The third slot is null, so code
// driven through this table must not call it.
const FexTransportInterface kTable = {t_open, t_close, nullptr, t_send, t_recv, t_transmit, t_fel};

// Chooses the commands whose data phase runs towards the host. A new reading command needs an
// entry here and a case in answer_into; without the entry begin goes straight to the status step.
bool data_from_device(uint16_t code) {
    switch (code) {
        case FEX_CMD_fes_up:
        case FEX_CMD_fes_query_storage:
        case FEX_CMD_fes_verify:
        case FEX_CMD_fes_verify_status:
        case FEX_CMD_fes_flash_size_probe:
        case FEX_CMD_fes_verify_uboot_blk:
        case FEX_CMD_fes_query_secure:
            return true;
        default:
            return false;
    }
}

}  // namespace

FakeDevice::FakeDevice(std::string path) : path_(std::move(path)) {
    std::lock_guard<std::mutex> guard(g_registry_lock);
    // Paths must differ between devices alive at the same time, as a second one with the same path
    // takes over the entry.
    g_registry[path_] = this;
}

FakeDevice::~FakeDevice() {
    std::lock_guard<std::mutex> guard(g_registry_lock);
    g_registry.erase(path_);
}

const FexTransportInterface* FakeDevice::transport() {
    return &kTable;
}

// The open and close counters, the scripted answers and the current transaction step are kept as
// well.
void FakeDevice::clear() {
    sectors_.clear();
    pages_.clear();
    tagged.clear();
    transcript.clear();
    fel_requests.clear();
    code_counts_.clear();
    runs.clear();
}

std::vector<uint8_t> FakeDevice::flash(uint64_t sector, uint64_t bytes) const {
    std::vector<uint8_t> out(bytes);
    for (uint64_t done = 0; done < bytes; done += 512, ++sector) {
        auto it = sectors_.find(sector);
        // The last piece may be short: 700 bytes from sector 10 take 512 from sector 10 and 188
        // from sector 11.
        if (it != sectors_.end())
            memcpy(out.data() + done, it->second.data(), std::min<uint64_t>(512, bytes - done));
    }
    return out;
}

void FakeDevice::write_flash(uint64_t sector, const uint8_t* data, uint64_t bytes) {
    for (uint64_t done = 0; done < bytes; done += 512, ++sector) {
        auto& s = sectors_[sector];
        // Fills a new sector with zeros and leaves an existing one as it is, so a short last piece
        // keeps the rest of its sector. Writing 700 bytes changes 188 bytes of the second sector
        // and leaves the other 324.
        s.resize(512);
        memcpy(s.data(), data + done, std::min<uint64_t>(512, bytes - done));
    }
}

std::vector<uint8_t> FakeDevice::memory(uint32_t address, uint32_t bytes) const {
    std::vector<uint8_t> out(bytes);
    for (uint32_t i = 0; i < bytes; ++i) {
        const uint32_t at = address + i;
        auto it = pages_.find(at / kPage);
        if (it != pages_.end()) out[i] = it->second[at % kPage];
    }
    return out;
}

void FakeDevice::write_memory(uint32_t address, const uint8_t* data, uint32_t bytes) {
    for (uint32_t i = 0; i < bytes; ++i) {
        // Works byte by byte, so a range may cross pages: 4 bytes at 0x1FFE fill offsets 4094 and
        // 4095 of page 1, then 0 and 1 of page 2.
        const uint32_t at = address + i;
        auto& page = pages_[at / kPage];
        page.resize(kPage);
        page[at % kPage] = data[i];
    }
}

// Adds little-endian 32-bit words modulo 2^32, with a short tail padded by zeros. The bytes 01 00
// 00 00 02 give 1 + 2 = 3.
uint32_t FakeDevice::checksum(uint64_t sector, uint64_t bytes) const {
    const std::vector<uint8_t> data = flash(sector, bytes);
    uint32_t sum = 0;
    uint64_t i = 0;
    for (; i + 4 <= bytes; i += 4) sum += vd_le32(data.data() + i);
    uint8_t tail[4] = {};
    if (i < bytes) {
        memcpy(tail, data.data() + i, bytes - i);
        sum += vd_le32(tail);
    }
    return sum;
}

void FakeDevice::begin(const uint8_t* block) {
    current_.command = vd_le16(block);
    current_.tag = vd_le16(block + 2);
    current_.a = vd_le32(block + 4);
    current_.b = vd_le32(block + 8);
    current_.c = vd_le32(block + 12);
    transcript.push_back({current_.command, current_.a, current_.b, current_.c, 0});
    // The transaction was just appended, so its index is size - 1. A marked one still runs its
    // data phase and stores its data; the failure shows in the status block alone. The default of
    // -1 matches no index.
    failed_status_ = static_cast<int>(transcript.size()) - 1 == bad_status_at;
    if (current_.command == FEX_CMD_fes_down)
        expect_ = Expect::DataOut;
    else if (data_from_device(current_.command))
        expect_ = Expect::DataIn;
    else
        expect_ = Expect::Status;
}

void FakeDevice::store_data(const uint8_t* data, uint32_t length) {
    // The low 16 bits of c are the tag, and the tag decides whether a is a sector, a memory
    // address or a byte offset into an item.
    const uint32_t tag = current_.c & 0xFFFF;
    if ((tag & FES_TAG_ADDRESSING_MASK) == 0) {
        write_flash(current_.a, data, length);
    } else if (tag == FES_TAG_DRAM) {
        write_memory(current_.a, data, length);
    } else {
        auto& item = tagged[tag];
        // Items grow as pieces arrive: 100 bytes at offset 0 and then 50 at offset 100 make 150. A
        // gap between pieces reads as zero.
        if (item.size() < current_.a + length) item.resize(current_.a + length);
        memcpy(item.data() + current_.a, data, length);
    }
}

void FakeDevice::answer_into(uint8_t* data, uint32_t length) {
    // Clearing first means that bytes the command does not fill reach the host as zeros.
    memset(data, 0, length);
    uint8_t crc[12] = {};
    const bool finished = unfinished_checks == 0;
    switch (current_.command) {
        case FEX_CMD_fes_up: {
            const uint32_t tag = current_.c & 0xFFFF;
            std::vector<uint8_t> bytes =
                (tag & FES_TAG_ADDRESSING_MASK) == 0 ? flash(current_.a, length) : memory(current_.a, length);
            memcpy(data, bytes.data(), length);
            return;
        }
        case FEX_CMD_fes_query_storage:
            if (length >= 4) vd_put_le32(data, storage_type);
            return;
        case FEX_CMD_fes_query_secure:
            if (length >= 4) vd_put_le32(data, secure_type);
            return;
        case FEX_CMD_fes_flash_size_probe:
            if (length >= 4) vd_put_le32(data, flash_size_sectors);
            return;
        case FEX_CMD_fes_verify:
            // The byte count is 64 bits wide, with c as the upper half, hence the cast before the
            // shift: c = 1 and b = 0 mean 4 GiB. A negative verify_offset wraps, so -1 gives a
            // checksum one too low.
            vd_put_le32(crc + 8,
                        checksum(current_.a, (static_cast<uint64_t>(current_.c) << 32) | current_.b) +
                            static_cast<uint32_t>(verify_offset));
            break;
        case FEX_CMD_fes_verify_status:
            vd_put_le32(crc + 8, verify_status_crc);
            break;
        case FEX_CMD_fes_verify_uboot_blk:
            vd_put_le32(crc + 8, uboot_blk_value);
            break;
        default:
            return;
    }
    // With unfinished_checks at 2, the first two check answers leave this word zero and the third
    // reports finished. The checksum word is filled in all three.
    if (finished)
        vd_put_le32(crc, VD_FES_CHECK_FINISHED);
    else
        --unfinished_checks;
    memcpy(data, crc, length < 12 ? length : 12);
}

int FakeDevice::send(const uint8_t* data, uint32_t length) {
    if (expect_ == Expect::Command) {
        if (length != VD_FES_COMMAND_BLOCK_SIZE || memcmp(data + 16, VD_FES_COMMAND_SIGNATURE, 4) != 0)
            return VD_FEX_ERR_IO;
        const int index = static_cast<int>(transcript.size());
        const uint16_t code = vd_le16(data);
        // The count goes up after the comparison, so with fail_code_after = 2 the first two
        // commands of that code see 0 and 1 and pass, and the third and later ones fail.
        if (index == fail_transaction || (fail_code == code && code_counts_[code]++ >= fail_code_after)) {
            // A failed command is recorded too, so it takes up an index. expect_ stays at Command,
            // and the host may send a new command next.
            transcript.push_back({code, vd_le32(data + 4), vd_le32(data + 8), vd_le32(data + 12), 0});
            return VD_FEX_ERR_IO;
        }
        begin(data);
        return 0;
    }
    if (expect_ != Expect::DataOut) return VD_FEX_ERR_IO;
    store_data(data, length);
    transcript.back().data_bytes = length;
    expect_ = Expect::Status;
    return 0;
}

int FakeDevice::recv(uint8_t* data, uint32_t length) {
    if (expect_ == Expect::DataIn) {
        answer_into(data, length);
        transcript.back().data_bytes = length;
        expect_ = Expect::Status;
        return 0;
    }
    // The status must be read in one call of exactly the block's size; another length fails and
    // leaves the step waiting.
    if (expect_ != Expect::Status || length != VD_FES_STATUS_BLOCK_SIZE) return VD_FEX_ERR_IO;
    memset(data, 0, length);
    memcpy(data, VD_FES_STATUS_SIGNATURE, 4);
    data[12] = failed_status_ ? 1 : 0;
    expect_ = Expect::Command;
    return 0;
}

int FakeDevice::fel_request(const uint8_t* request, uint8_t* data, uint32_t length) {
    const uint16_t code = vd_le16(request);
    const uint32_t a = vd_le32(request + 4), b = vd_le32(request + 8);
    // Recorded before the fault check, so failed requests are listed as well.
    fel_requests.push_back({code, a, b, vd_le32(request + 12), length});
    const int index = static_cast<int>(fel_requests.size()) - 1;
    // fail_transaction counts positions in fel_requests here, apart from the FES transcript, so
    // one number can hit in both. fail_code acts at once, without regard to fail_code_after.
    if (index == fail_transaction || fail_code == code) return VD_FEX_ERR_IO;
    switch (code) {
        case FEX_CMD_fel_down:
            write_memory(a, data, length);
            return 0;
        case FEX_CMD_fel_up: {
            const std::vector<uint8_t> bytes = memory(a, length);
            memcpy(data, bytes.data(), length);
            return 0;
        }
        case FEX_CMD_fel_run:
            runs.push_back(a);
            // Called after the address is recorded. The hook gets the device itself, so it can
            // write memory or change answers as the started code would.
            if (on_run) on_run(*this, a);
            return 0;
        default:
            return VD_FEX_ERR_IO;
    }
}

}  // namespace vd::test
