// What the simulated device does with each FEL request and FES command.
#include <algorithm>
#include <cstring>
#include <span>

#include "device_state.h"
#include "sim/programs.h"
#include "vd/le.h"

namespace vd::sim {

namespace {

// One past the last 32-bit device address. Range tests add in 64 bits and compare with this:
// address 0xFFFFF000 plus 0x1000 bytes gives exactly 2^32 and fits, while one byte more does not.
// In 32 bits the sum would wrap to a small number and pass.
constexpr uint64_t kAddressSpace = uint64_t{1} << 32;
constexpr size_t kMaxTagged = 16u << 20;  // boot items are at most 4 MiB, the MBR 64 KiB
constexpr size_t kMbrCopy = 16384;

// Items with these tags are collected in tagged_ by byte offset instead of going straight to flash
// or memory; FesDown and FesUp must agree on the set, so both ask here.
bool IsTagged(uint32_t tag) {
    return tag == FES_TAG_MBR || tag == FES_TAG_BOOT1 || tag == FES_TAG_BOOT0 || tag == FES_TAG_ERASE_FLAG;
}

// Bitwise CRC-32 in its reflected form, with initial value and final inversion as in zlib.
// TaggedIntact compares the result with the checksum stored in an MBR copy.
uint32_t Crc32(const uint8_t* data, size_t length) {
    uint32_t crc = 0xFFFFFFFFu;
    for (size_t i = 0; i < length; ++i) {
        crc ^= data[i];
        // 0u - (crc & 1u) is all ones when the low bit is set and zero otherwise, so the
        // polynomial is mixed in without a branch.
        for (int bit = 0; bit < 8; ++bit) crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

// Which way the data phase of an FES code goes, and how long it is.
void FesDataPhase(const FesRequest& req, DataDir* dir, uint32_t* length) {
    // The answer depends on the command alone, not on whether it will be accepted: HandleFes needs
    // the direction and length of a refused command too, to keep its data phase in step with the
    // host. Note that b is a transfer length just for down and up; fes_verify uses it as part of
    // the length to check.
    switch (req.command) {
        case FEX_CMD_fes_down:
            *dir = DataDir::ToDevice;
            *length = req.b;
            return;
        case FEX_CMD_fes_up:
            *dir = DataDir::FromDevice;
            *length = req.b;
            return;
        case FEX_CMD_fes_query_storage:
        case FEX_CMD_fes_flash_size_probe:
        case FEX_CMD_fes_query_secure:
            *dir = DataDir::FromDevice;
            *length = 4;
            return;
        case FEX_CMD_fes_verify:
        case FEX_CMD_fes_verify_status:
        case FEX_CMD_fes_verify_uboot_blk:
            *dir = DataDir::FromDevice;
            *length = VD_FES_CHECK_CRC_SIZE;
            return;
        // Unknown codes land here as well; they get no data phase, and HandleFes refuses them
        // afterwards.
        default:
            *dir = DataDir::None;
            *length = 0;
            return;
    }
}

// Little-endian whatever the host's byte order: 0x12345678 becomes 78 56 34 12.
std::vector<uint8_t> Word(uint32_t value) {
    std::vector<uint8_t> bytes(4);
    vd_put_le32(bytes.data(), value);
    return bytes;
}

}  // namespace

// Builds the answer shared by the three verify commands. With verify_pending = 2 the first two
// calls return all zeros, the third returns the finished mark at offset 0 and media_crc at offset
// 8, and the count starts over. The counter belongs to the device, not to a command, so mixing
// verify commands uses up the same pending answers.
std::vector<uint8_t> Device::CheckAnswer(uint32_t media_crc) {
    std::vector<uint8_t> bytes(VD_FES_CHECK_CRC_SIZE, 0);
    if (verify_pending_given_ < config_.verify_pending) {
        ++verify_pending_given_;  // not finished yet: the host asks again
        return bytes;
    }
    verify_pending_given_ = 0;
    vd_put_le32(bytes.data(), VD_FES_CHECK_FINISHED);
    vd_put_le32(bytes.data() + 8, media_crc);
    return bytes;
}

// Decides a FEL request as soon as it arrives. Requests that send data to the host, or move none,
// are answered here in full: data packet first, then status. A download just records its
// direction, length and refusal; CompleteDataOut finishes it when the data is in.
void Device::HandleFel(Connection& conn) {
    Transaction& tx = conn.tx;
    const FesRequest& req = tx.request;
    bool fel_mode = config_.mode == VD_DEVICE_MODE_FEL;
    bool in_range = req.b <= VD_FEX_MAX_PIECE && uint64_t{req.a} + req.b <= kAddressSpace;
    std::vector<uint8_t> answer;
    switch (req.command) {
        case FEX_CMD_common_verify: {
            answer.assign(VD_DEVICE_STATUS_SIZE, 0);
            std::memcpy(answer.data(), VD_DEVICE_STATUS_MAGIC, 8);
            vd_put_le32(answer.data() + 8, config_.hardware_id);
            vd_put_le16(answer.data() + 16, config_.mode);
            tx.dir = DataDir::FromDevice;
            break;
        }
        case FEX_CMD_fel_down:
            tx.dir = DataDir::ToDevice;
            tx.data_length = req.b;
            // The refusal is kept in the transaction instead of being answered now, because the
            // host still sends its data. CompleteDataOut then drops the bytes and queues status 1.
            tx.refused = !fel_mode || !in_range;
            return;  // the status follows the data
        case FEX_CMD_fel_up:
            tx.dir = DataDir::FromDevice;
            tx.refused = !fel_mode || !in_range;
            // The buffer is filled with req.b zeros even for a refused read, so the host gets the
            // length it asked for before the status that tells it of the refusal.
            answer.assign(req.b, 0);
            if (!tx.refused) memory_.Read(req.a, answer.data(), answer.size());
            break;
        case FEX_CMD_fel_run:
            tx.refused = !fel_mode;
            // Stored, not run: the program may take the device off the bus, and the status has to
            // be queued first. The address is captured by value, so the action does not depend on
            // the transaction's request staying unchanged.
            if (!tx.refused) tx.after_status = [this, address = req.a] { RunProgram(address); };
            break;
        default:
            tx.refused = true;
            break;
    }
    if (tx.dir == DataDir::FromDevice) tx.data_length = static_cast<uint32_t>(answer.size());
    if (!answer.empty()) conn.to_host.push_back(Packet{std::move(answer), Phase::Data});
    QueueStatus(conn, tx.refused ? 1 : 0);
}

// Works out the data phase first, then whether the command is refused, then the answer. Commands
// with data to the device stop early and continue in CompleteDataOut and FesDown; the others queue
// their data, if they have some, followed by the status.
void Device::HandleFes(Connection& conn) {
    Transaction& tx = conn.tx;
    const FesRequest& req = tx.request;
    FesDataPhase(req, &tx.dir, &tx.data_length);
    bool fes_mode = config_.mode == VD_DEVICE_MODE_FES;
    if (!fes_mode || (tx.dir != DataDir::None && tx.data_length > VD_FEX_MAX_PIECE)) tx.refused = true;
    if (tx.dir == DataDir::ToDevice) return;  // executed once the data is in

    std::vector<uint8_t> answer;
    if (!tx.refused) {
        switch (req.command) {
            case FEX_CMD_fes_up:
                answer = FesUp(req, &tx.refused);
                break;
            case FEX_CMD_fes_query_storage:
                answer = Word(config_.storage_type);
                break;
            case FEX_CMD_fes_query_secure:
                answer = Word(config_.secure_type);
                break;
            case FEX_CMD_fes_flash_size_probe:
                // The answer has room for 32 bits, so a larger flash is reported as 0xFFFFFFFF
                // sectors instead of a truncated count.
                answer = Word(config_.flash_sectors > 0xFFFFFFFFull
                                  ? 0xFFFFFFFFu
                                  : static_cast<uint32_t>(config_.flash_sectors));
                break;
            case FEX_CMD_fes_flash_set_on:
                flash_on_ = true;
                break;
            case FEX_CMD_fes_flash_set_off:
                flash_on_ = false;
                break;
            case FEX_CMD_fes_verify: {
                uint64_t start = uint64_t{req.a} * VD_FLASH_SECTOR_SIZE;
                // The length to check is 64 bits wide, low half in b and high half in c: b = 0, c
                // = 1 means 4 GiB. The start, by contrast, is a sector number and is scaled to
                // bytes.
                uint64_t length = uint64_t{req.b} | (uint64_t{req.c} << 32);
                if (start + length > config_.flash_sectors * VD_FLASH_SECTOR_SIZE)
                    tx.refused = true;
                else
                    answer = CheckAnswer(flash_.WordSum(start, length));
                break;
            }
            case FEX_CMD_fes_verify_status:
                // The media word carries a verdict here, not a checksum: 0 for an intact item, 1
                // otherwise.
                answer = CheckAnswer(TaggedIntact(req.c & 0xFFFF));
                break;
            case FEX_CMD_fes_verify_uboot_blk:
                answer = CheckAnswer(config_.uboot_blk);
                break;
            case FEX_CMD_fes_exit: {
                last_next_work_ = req.b;
                uint32_t next = req.b;
                // Leaving the bus is put off until after the status, since the host still has to
                // read it. A next work of 0 leaves the device where it is, though last_next_work_
                // has been updated already.
                tx.after_status = [this, next] {
                    if (next == VD_NEXT_WORK_FEL)
                        UnplugLocked(config_.reenumerate_ms, VD_DEVICE_MODE_FEL);
                    else if (next != 0)
                        UnplugLocked(VD_SIM_NEVER, 0);  // boots its system: gone from the boot modes
                };
                break;
            }
            case FEX_CMD_fes_reserved_220:
                break;
            case cmd_fes_erase_key:
                ++keys_erased_;
                break;
            default:
                tx.refused = true;
                break;
        }
    }
    if (tx.dir == DataDir::FromDevice && tx.data_length > 0) {
        answer.resize(tx.data_length, 0);  // a refused command still fills its data phase
        conn.to_host.push_back(Packet{std::move(answer), Phase::Data});
    }
    QueueStatus(conn, tx.refused ? 1 : 0);
}

// Second half of both kinds of download; data must hold tx.data_length bytes. A FEL download had
// its range checked in HandleFel, so it is written directly. For FES the meaning of the address
// depends on the tag, so FesDown checks the range itself and may still refuse.
void Device::CompleteDataOut(Connection& conn, const uint8_t* data) {
    Transaction& tx = conn.tx;
    if (!tx.refused) {
        if (tx.fes)
            FesDown(conn, data, tx.data_length, &tx.refused);
        else
            memory_.Write(tx.request.a, data, tx.data_length);
    }
    tx.received.clear();
    QueueStatus(conn, tx.refused ? 1 : 0);
}

// The low 16 bits of c choose the target, and with it the unit of a: a sector number for flash, a
// byte address for memory, a byte offset within the item for tagged data. Flash and memory pieces
// are written at once; tagged pieces are gathered until the one flagged as last.
void Device::FesDown(Connection& conn, const uint8_t* bytes, size_t length, bool* refused) {
    const FesRequest& req = conn.tx.request;
    std::span<const uint8_t> data(bytes, length);
    uint32_t tag = req.c & 0xFFFF;
    bool last = (req.c & FES_TAG_FINISH) != 0;
    if ((tag & FES_TAG_ADDRESSING_MASK) == 0) {
        uint64_t start = uint64_t{req.a} * VD_FLASH_SECTOR_SIZE;
        if (start + data.size() > config_.flash_sectors * VD_FLASH_SECTOR_SIZE)
            *refused = true;
        else
            flash_.Write(start, data.data(), data.size());
    } else if (tag == FES_TAG_DRAM) {
        if (uint64_t{req.a} + data.size() > kAddressSpace)
            *refused = true;
        else
            memory_.Write(req.a, data.data(), data.size());
    } else if (IsTagged(tag)) {
        auto& buffer = tagged_[tag];
        // Without this reset a shorter item sent later would keep the tail of the previous one,
        // and would still count as complete while its pieces arrive.
        if (req.a == 0) {  // a new item starts at 0
            buffer.clear();
            tagged_complete_[tag] = false;
        }
        // Tested before the resize, so the offset in a request cannot grow the buffer past 16 MiB.
        if (uint64_t{req.a} + data.size() > kMaxTagged) {
            *refused = true;
            return;
        }
        // The buffer grows but does not shrink here, so a piece sent again overwrites its own
        // bytes. A piece of 65536 bytes at 0 and one of 100 at 65536 give 65636 bytes; a gap
        // between pieces would read as zeros.
        if (buffer.size() < req.a + data.size()) buffer.resize(req.a + data.size(), 0);
        std::memcpy(buffer.data() + req.a, data.data(), data.size());
        if (last) {
            tagged_complete_[tag] = true;
            ApplyTagged(tag);
        }
    } else {
        *refused = true;
    }
}

// A complete tagged item takes effect: the MBR lands at the start of the flash (four copies), an
// erase flag that is set erases the flash.
void Device::ApplyTagged(uint32_t tag) {
    const auto& buffer = tagged_[tag];
    if (tag == FES_TAG_MBR) {
        // A single 16384-byte copy is repeated at byte offsets 0, 16384, 32768 and 49152. An item
        // of another size up to 65536 bytes is taken to hold its copies already and is written as
        // it is; a larger one leaves the flash alone.
        if (buffer.size() == kMbrCopy) {
            for (uint64_t copy = 0; copy < 4; ++copy) flash_.Write(copy * kMbrCopy, buffer.data(), kMbrCopy);
        } else if (buffer.size() <= 4 * kMbrCopy) {
            flash_.Write(0, buffer.data(), buffer.size());
        }
    } else if (tag == FES_TAG_ERASE_FLAG) {
        // This drops the whole flash, including an MBR applied before it, so the order in which
        // the two items complete matters. The tagged_ buffers are not touched: the MBR would still
        // verify as intact afterwards.
        if (buffer.size() >= 4 && vd_le32(buffer.data()) != 0) flash_.Clear();
    }
}

// 0 when the tagged item arrived whole (and, for the MBR, every copy passes its CRC-32).
uint8_t Device::TaggedIntact(uint32_t tag) const {
    auto it = tagged_.find(tag);
    auto done = tagged_complete_.find(tag);
    // An item that was not sent, is still arriving, or finished with no bytes counts as damaged.
    if (it == tagged_.end() || done == tagged_complete_.end() || !done->second || it->second.empty())
        return 1;
    const auto& buffer = it->second;
    // Stricter than ApplyTagged, which acts on a flag of 4 bytes or more: it verifies as intact at
    // exactly 16 bytes.
    if (tag == FES_TAG_ERASE_FLAG) return buffer.size() == 16 ? 0 : 1;
    if (tag == FES_TAG_MBR) {
        if (buffer.size() % kMbrCopy != 0) return 1;
        // The first 4 bytes of each 16384-byte copy hold the CRC of the remaining 16380. One bad
        // copy fails the item.
        for (size_t at = 0; at < buffer.size(); at += kMbrCopy)
            if (Crc32(buffer.data() + at + 4, kMbrCopy - 4) != vd_le32(buffer.data() + at)) return 1;
    }
    return 0;
}

// Returns req.b bytes in every case, zeros where nothing was read, and reports a refusal through
// the flag. HandleFes sends the buffer either way.
std::vector<uint8_t> Device::FesUp(const FesRequest& req, bool* refused) const {
    std::vector<uint8_t> out(req.b, 0);
    uint32_t tag = req.c & 0xFFFF;
    if ((tag & FES_TAG_ADDRESSING_MASK) == 0) {
        uint64_t start = uint64_t{req.a} * VD_FLASH_SECTOR_SIZE;
        if (start + req.b > config_.flash_sectors * VD_FLASH_SECTOR_SIZE)
            *refused = true;
        else
            flash_.Read(start, out.data(), out.size());
    } else if (tag == FES_TAG_DRAM_READ || tag == FES_TAG_DRAM) {
        if (uint64_t{req.a} + req.b > kAddressSpace)
            *refused = true;
        else
            memory_.Read(req.a, out.data(), out.size());
    } else if (IsTagged(tag)) {
        auto it = tagged_.find(tag);
        // Reading past the end of a tagged item is not refused; the rest stays zero. From a
        // 100-byte item, a = 96 and b = 16 give 4 stored bytes and 12 zeros. An item not sent yet
        // reads as all zeros.
        if (it != tagged_.end() && req.a < it->second.size())
            std::memcpy(out.data(), it->second.data() + req.a,
                        std::min<size_t>(req.b, it->second.size() - req.a));
    } else {
        *refused = true;
    }
    return out;
}

// Acts out a program from the descriptor in simulated memory instead of executing code: the magic,
// then words for kind, delay, result and base. It takes no lock itself, while the callbacks it
// schedules lock mutex_ on their own when they come due.
void Device::RunProgram(uint32_t address) {
    uint8_t desc[sizeof(VdSimProgram)];
    memory_.Read(uint64_t{address} + VD_SIM_PROGRAM_OFFSET, desc, sizeof desc);
    if (std::memcmp(desc, VD_SIM_PROGRAM_MAGIC, 8) != 0) return;  // anything else: runs, does nothing
    uint32_t kind = vd_le32(desc + 8);
    uint32_t delay = vd_le32(desc + 12);
    uint32_t result = vd_le32(desc + 16);
    uint32_t base = vd_le32(desc + 20);
    uint8_t word[4];
    if (kind == VD_SIM_PROGRAM_FES1) {
        // The address to write results to lies at a fixed offset from the program's start, not
        // from the descriptor: 28 for this kind, 4 for the test kind.
        memory_.Read(uint64_t{address} + 28, word, 4);
        uint32_t log = vd_le32(word);
        if (delay == VD_SIM_NEVER) return;
        // Remembered so that the delayed write can tell whether the device it was meant for still
        // exists in the same state; otherwise old results could land in the memory of a device
        // that has since restarted.
        uint64_t gen = generation_;
        Schedule(delay, [this, gen, log, result, base] {
            std::lock_guard<std::mutex> lock(mutex_);
            if (generation_ != gen) return;  // the device was reset meanwhile
            // 136 bytes: a mark, the result, and 32 words counting up from base. With base 0x100
            // they run from 0x100 to 0x11F.
            uint8_t area[136];
            vd_put_le32(area, VD_SIM_RESULT_DRAM);
            vd_put_le32(area + 4, result);
            for (uint32_t i = 0; i < 32; ++i) vd_put_le32(area + 8 + 4 * i, base + i);
            memory_.Write(log, area, sizeof area);
        });
    } else if (kind == VD_SIM_PROGRAM_UBOOT) {
        UnplugLocked(delay, VD_DEVICE_MODE_FES);
    } else if (kind == VD_SIM_PROGRAM_TEST) {
        memory_.Read(uint64_t{address} + 4, word, 4);
        uint32_t log = vd_le32(word);
        // Set before the delay is tested, so a test program that never ends leaves the device
        // busy.
        busy_ = true;
        uint64_t token = ++busy_token_;
        if (delay == VD_SIM_NEVER) return;
        Schedule(delay, [this, token, log, result, base] {
            std::lock_guard<std::mutex> lock(mutex_);
            // The token ties the callback to its own run. If that run was ended and another
            // started, busy_ is true again but the token differs, and the old callback must
            // neither write its log nor end the new run.
            if (!busy_ || busy_token_ != token) return;
            uint8_t area[260];
            vd_put_le32(area, result);
            for (uint32_t i = 0; i < 64; ++i) vd_put_le32(area + 4 + 4 * i, base + i);
            memory_.Write(log, area, sizeof area);
            busy_ = false;
            // The log is written and busy_ cleared under the same lock before the wake-up, so a
            // waiter that sees the device idle also finds the finished log.
            changed_.notify_all();
        });
    }
}

}  // namespace vd::sim
