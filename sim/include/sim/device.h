#pragma once
// The simulated FEL/FES device: its memory, sparse flash, tagged buffers, modes, run hooks,
// transcript and fault injection, at the level of USB bulk transfers. A server (sim/server.h)
// puts it on a Unix socket; tests may also drive it in-process through Open/Out/In/Close.
//
// Device side of the framing (the host side lives in the transport):
// - a 16-byte transfer to the device in the idle state is a FEL request; a 20-byte one ending in
//   "VDUC" is an FES command block; anything else there is stalled;
// - the data phase follows (to or from the device, by command), then the device offers a 13-byte
//   status block ("VDUS", status byte 0 ok / 1 refused). FEL requests get a status block too;
// - a command the device refuses (wrong mode, out of range, unknown) still honours its data
//   phase (zeros to the host, data from the host dropped) and answers status 1;
// - a new command block while answers are still waiting drops them (the host gave up).
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "sim/sparse_store.h"
#include "sim/transcript.h"
#include "vd/fex_wire.h"

namespace vd::sim {

struct DeviceConfig {
    std::string name = "dev0";
    uint16_t mode = VD_DEVICE_MODE_FEL;
    uint32_t hardware_id = 0x00001719;
    uint64_t flash_sectors = 16ull << 20;  // 8 GiB
    uint32_t storage_type = 1;
    uint32_t secure_type = 0;
    uint32_t uboot_blk = 0;         // the media_crc answer of the u-boot block verify
    uint32_t verify_pending = 0;    // "not finished" answers before each finished check answer
    uint32_t reenumerate_ms = 100;  // time off the bus when next work returns to FEL
};

enum class FaultKind : uint8_t {
    RefuseOpen,     // the next `count` opens are refused (0 = all until cleared)
    FailTransfer,   // the transfer of the phase is stalled (fails)
    ShortTransfer,  // the transfer of the phase moves half its bytes
    BadSignature,   // the status block's signature is wrong
    BadStatus,      // the status byte is 1
    Stall,          // the transfer of the phase is held until the handle is closed
    Unplug,         // the device leaves the bus in the middle of the phase's transfer
};

enum class Phase : uint8_t { Auto, Command, Data, Status };

struct Fault {
    FaultKind kind = FaultKind::FailTransfer;
    uint32_t at = 1;            // hits the at-th transaction from now (1 = the next one)
    Phase phase = Phase::Auto;  // Auto: the data phase when there is one, else the status phase
                                // (always the status phase for BadSignature/BadStatus)
    uint32_t count = 1;         // RefuseOpen only
};

const char* FaultKindName(FaultKind kind);
bool ParseFaultKind(const std::string& text, FaultKind* kind);
bool ParsePhase(const std::string& text, Phase* phase);

// Result of one transfer.
struct TransferResult {
    enum Status : uint8_t {
        Ok,     // `count` bytes moved (fewer than asked: a short transfer)
        Stall,  // the device refused the transfer
        Gone,   // the connection is dead (device left the bus, or the transfer was cancelled);
                // `count` bytes moved before it died
    } status = Ok;
    size_t count = 0;
};

// Returns true when the host has given up the transfer (closed its handle). Polled while the
// device holds a transfer.
using CancelFn = std::function<bool()>;

class Device {
  public:
    explicit Device(DeviceConfig config);
    ~Device();
    Device(const Device&) = delete;
    Device& operator=(const Device&) = delete;

    const std::string& Name() const { return config_.name; }

    // Presence on the bus. The listener runs on the device's own thread, without the device lock,
    // each time the device leaves (false) or comes back (true). Once SetPresenceListener returns,
    // the previous listener is no longer running and will not be called again.
    void SetPresenceListener(std::function<void(bool present)> listener);
    bool Present() const;
    uint16_t Mode() const;
    // Leaves the bus now (every connection dies) and, unless back_after_ms is VD_SIM_NEVER,
    // returns after that long in `mode` (0 = the mode it had).
    void Unplug(uint32_t back_after_ms, uint16_t mode = 0);
    // Comes back on the bus now in `mode` (0 = the mode it had); also ends a running test program.
    void Plug(uint16_t mode = 0);

    // Connections. Open returns a connection id, or 0 when refused (fault, or device away).
    uint32_t Open();
    void Close(uint32_t connection);
    TransferResult Out(uint32_t connection, const void* data, size_t length, const CancelFn& cancelled = {});
    TransferResult In(uint32_t connection, void* data, size_t length, const CancelFn& cancelled = {});
    // The same, into `*data` (its first `count` bytes hold what came): a whole offered transfer
    // changes hands without a copy, the vector's old storage going to the device in exchange.
    TransferResult In(uint32_t connection, std::vector<uint8_t>* data, size_t length,
                      const CancelFn& cancelled = {});
    // Right after an In that ended a data phase: takes the status block the device now offers,
    // but only when taking it now cannot differ from the host asking for it next: no fault armed
    // for the status phase, no action waiting on it, the device neither held nor gone. Copies it
    // to `out` and returns its length (at most `capacity`), or 0 and leaves it for the host.
    size_t TakeStatusAhead(uint32_t connection, void* out, size_t capacity);

    // Fault injection.
    void InjectFault(const Fault& fault);
    void ClearFaults();

    // Transcript.
    std::vector<TranscriptEntry> Transcript() const;
    void ClearTranscript();

    // Direct views for tests and the control socket.
    void ReadMemory(uint32_t address, void* out, size_t length) const;
    void WriteMemory(uint32_t address, const void* data, size_t length);
    void ReadFlash(uint64_t byte_offset, void* out, size_t length) const;
    void WriteFlash(uint64_t byte_offset, const void* data, size_t length);
    uint32_t FlashWordSum(uint64_t byte_offset, uint64_t length) const;
    size_t FlashChunkCount() const;
    // A tagged buffer (FES_TAG_MBR, _BOOT1, _BOOT0, _ERASE_FLAG): its bytes so far.
    std::vector<uint8_t> Tagged(uint32_t tag) const;
    uint32_t KeysErased() const;
    bool FlashOn() const;
    uint32_t LastNextWork() const;  // b of the last FEX_CMD_fes_exit, 0xFFFFFFFF when none

    // Settings that may change while serving (control socket).
    void SetStorageType(uint32_t value);
    void SetSecureType(uint32_t value);
    void SetFlashSectors(uint64_t value);
    void SetUbootBlk(uint32_t value);
    void SetVerifyPending(uint32_t value);
    void SetHardwareId(uint32_t value);
    DeviceConfig Config() const;

  private:
    struct Connection;
    using Clock = std::chrono::steady_clock;
    using Lock = std::unique_lock<std::mutex>;

    // Transfer plumbing (device.cpp). Connections are found by id again after every wait, since
    // leaving the bus or a close on another thread may have removed them.
    Connection* Find(uint32_t id);
    bool WaitWhileBusy(Lock& lock, uint32_t id, const CancelFn& cancelled);
    void WaitUntilCancelled(Lock& lock, uint32_t id, const CancelFn& cancelled);
    TransferResult DataOut(Lock& lock, uint32_t id, const uint8_t* data, size_t length,
                           const CancelFn& cancelled);
    TransferResult CommandOut(Lock& lock, uint32_t id, const uint8_t* data, size_t length,
                              const CancelFn& cancelled);
    // Copies to `data`, or (when `take` is given) hands the bytes over in `*take`.
    TransferResult HostIn(Lock& lock, uint32_t id, uint8_t* data, std::vector<uint8_t>* take, size_t length,
                          const CancelFn& cancelled);
    TransferResult ApplyTransferFault(Lock& lock, uint32_t id, FaultKind kind, size_t length,
                                      const CancelFn& cancelled);
    Phase FaultPhase(const Connection& conn) const;
    void QueueStatus(Connection& conn, uint8_t status);
    size_t Record(TranscriptEntry entry);
    void LeaveBusLocked();
    void PlugLocked(uint16_t mode);
    void UnplugLocked(uint32_t back_after_ms, uint16_t mode);
    void Schedule(uint32_t delay_ms, std::function<void()> action);
    void NotifyPresence(bool present);
    void SchedulerLoop();

    // Command handling (commands.cpp): each sets up the transaction's data phase and status.
    void HandleFel(Connection& conn);
    void HandleFes(Connection& conn);
    void CompleteDataOut(Connection& conn, const uint8_t* data);
    void FesDown(Connection& conn, const uint8_t* data, size_t length, bool* refused);
    std::vector<uint8_t> FesUp(const FesRequest& req, bool* refused) const;
    void RunProgram(uint32_t address);
    uint8_t TaggedIntact(uint32_t tag) const;
    void ApplyTagged(uint32_t tag);
    std::vector<uint8_t> CheckAnswer(uint32_t media_crc);

    mutable std::mutex mutex_;  // guards everything below except the scheduler's own fields
    std::condition_variable changed_;
    DeviceConfig config_;
    bool present_ = true;
    uint64_t generation_ = 1;  // bumped whenever the device leaves the bus
    bool busy_ = false;        // a test program runs: transfers are held
    uint64_t busy_token_ = 0;  // which program run the pending completion belongs to
    SparseStore memory_{16};   // 64 KiB chunks over the 32-bit address space
    SparseStore flash_{21};    // 2 MiB chunks (huge pages), byte offset = sector * 512
    std::map<uint32_t, std::vector<uint8_t>> tagged_;
    std::map<uint32_t, bool> tagged_complete_;
    uint32_t keys_erased_ = 0;
    bool flash_on_ = false;
    uint32_t last_next_work_ = 0xFFFFFFFFu;
    uint32_t verify_pending_given_ = 0;  // "not finished" answers given for the current check
    std::map<uint32_t, std::unique_ptr<Connection>> connections_;
    uint32_t next_connection_ = 1;
    std::vector<Fault> faults_;
    std::vector<TranscriptEntry> transcript_;
    // Held while the presence listener runs, so clearing it waits for a notice in progress.
    std::mutex listener_mutex_;
    std::function<void(bool)> listener_;  // guarded by listener_mutex_

    // The device's own thread: timed events (program completion, re-enumeration) and presence
    // notices. Guarded by sched_mutex_.
    std::mutex sched_mutex_;
    std::condition_variable sched_changed_;
    std::multimap<Clock::time_point, std::function<void()>> events_;
    bool stopping_ = false;
    std::thread scheduler_;
};

}  // namespace vd::sim
