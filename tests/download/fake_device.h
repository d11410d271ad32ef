#pragma once
// A scripted device behind a FexTransportInterface, for the download library's unit tests: it
// answers FEL requests and FES transactions at the transaction level, keeps flash, DRAM, memory and
// the tagged items, records a transcript, and fails on request. The handle a test's open stores is
// the device itself, so several fake devices never share state.
#include <stdint.h>

#include <functional>
#include <map>
#include <string>
#include <vector>

#include "vd/fex_wire.h"
#include "vd/transport.h"

namespace vd::test {

struct Transaction {
    uint16_t code;
    uint32_t a, b, c;
    uint32_t data_bytes;  // bytes of the data phase that moved
};

class FakeDevice {
  public:
    explicit FakeDevice(std::string path = "fake:dev");
    ~FakeDevice();

    // The table every fake device is reached through.
    static const FexTransportInterface* transport();

    // Forgets flash, memory, tagged items, transcripts and fault counts (faults stay set).
    void clear();

    // Flash in sectors; unwritten sectors read as zero.
    std::vector<uint8_t> flash(uint64_t sector, uint64_t bytes) const;
    void write_flash(uint64_t sector, const uint8_t* data, uint64_t bytes);
    uint64_t flash_sectors_written() const { return sectors_.size(); }
    // Byte-addressed memory (FEL) and DRAM (FES tags 0x7F00 / 0x7FFF).
    std::vector<uint8_t> memory(uint32_t address, uint32_t bytes) const;
    void write_memory(uint32_t address, const uint8_t* data, uint32_t bytes);

    // Items sent with a byte-addressed tag, by tag (0x7F01 MBR, 0x7F02 boot1, ...).
    std::map<uint32_t, std::vector<uint8_t>> tagged;

    // The transcript and the FEL requests.
    std::vector<Transaction> transcript;
    std::vector<Transaction> fel_requests;
    int opens = 0, closes = 0;
    int open_handles = 0;

    // Answers.
    uint32_t storage_type = 0, secure_type = 0;
    uint32_t flash_size_sectors = 1u << 21;  // 1 GiB
    uint32_t uboot_blk_value = 0;            // media_crc of 0x214
    uint32_t unfinished_checks = 0;          // checks answered "not yet" before they finish
    uint32_t verify_status_crc = 0;          // media_crc of 0x20D
    int32_t verify_offset = 0;               // added to the computed checksum of 0x20C

    // Faults.
    bool refuse_open = false;
    bool refuse_close = false;
    int fail_transaction = -1;  // index in the transcript whose command block fails
    int bad_status_at = -1;     // index whose status byte is 1
    uint16_t fail_code = 0;     // every transaction of this code fails (its command block)
    int fail_code_after = 0;    // ... after this many of them succeeded

    // FEL run hooks (address -> action); the default fes1 behaviour is set by a test.
    std::function<void(FakeDevice&, uint32_t)> on_run;
    std::vector<uint32_t> runs;

    // Transport entry points (through the table).
    int send(const uint8_t* data, uint32_t length);
    int recv(uint8_t* data, uint32_t length);
    int fel_request(const uint8_t* request, uint8_t* data, uint32_t length);

  private:
    enum class Expect { Command, DataOut, DataIn, Status };
    void begin(const uint8_t* block);
    void answer_into(uint8_t* data, uint32_t length);
    void store_data(const uint8_t* data, uint32_t length);
    uint32_t checksum(uint64_t sector, uint64_t bytes) const;

    std::string path_;
    Expect expect_ = Expect::Command;
    FesRequest current_{};
    bool failed_status_ = false;
    std::map<uint64_t, std::vector<uint8_t>> sectors_;  // sector -> 512 bytes
    std::map<uint32_t, std::vector<uint8_t>> pages_;    // 4 KiB pages of byte memory
    std::map<uint16_t, int> code_counts_;
};

}  // namespace vd::test
