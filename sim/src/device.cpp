// Transfer plumbing of the simulated device: connections, the command/data/status state machine,
// fault injection, presence on the bus and the device's timer thread.
#include <algorithm>
#include <cstring>

#include "device_state.h"
#include "sim/programs.h"
#include "vd/le.h"

namespace vd::sim {

namespace {
// Nothing signals changed_ when a cancel callback turns true, so waiting transfers wake at this
// interval to ask it again.
constexpr auto kCancelPoll = std::chrono::milliseconds(20);
}

// Started in the body, when every member is already constructed, because SchedulerLoop uses them
// at once.
Device::Device(DeviceConfig config) : config_(std::move(config)) {
    scheduler_ = std::thread([this] { SchedulerLoop(); });
}

// An action already running is finished before the join returns; events still queued are dropped.
// Must not be called from a scheduled action, since the thread would then join itself.
Device::~Device() {
    {
        std::lock_guard<std::mutex> lock(sched_mutex_);
        stopping_ = true;
    }
    sched_changed_.notify_all();
    scheduler_.join();
}

// NotifyPresence holds the same mutex during the call, so once this returns the previous listener
// is not running and will not be called again. A listener must not call this itself, or it would
// lock the mutex twice.
void Device::SetPresenceListener(std::function<void(bool)> listener) {
    std::lock_guard<std::mutex> lock(listener_mutex_);  // waits for a notice in progress
    listener_ = std::move(listener);
}

bool Device::Present() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return present_;
}

uint16_t Device::Mode() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return config_.mode;
}

// The pointer is good only while mutex_ stays held. After a wait on changed_ the id must be looked
// up again, because Close or LeaveBusLocked may have erased the connection.
Device::Connection* Device::Find(uint32_t id) {
    auto it = connections_.find(id);
    return it == connections_.end() ? nullptr : it->second.get();
}

// Needs mutex_ held. Returns the index of the entry, which is one less than its seq: the first
// entry has seq 1 and index 0.
size_t Device::Record(TranscriptEntry entry) {
    entry.seq = transcript_.size() + 1;
    entry.mode = static_cast<uint8_t>(config_.mode);
    transcript_.push_back(std::move(entry));
    return transcript_.size() - 1;
}

// Returns 0 when refused. An absent device refuses before the fault list is looked at, so no
// RefuseOpen fault is used up and the transcript entry names no fault.
uint32_t Device::Open() {
    std::lock_guard<std::mutex> lock(mutex_);
    bool refuse = !present_;
    for (auto it = faults_.begin(); !refuse && it != faults_.end(); ++it) {
        if (it->kind != FaultKind::RefuseOpen) continue;
        refuse = true;
        // A count of 2 refuses two opens (2 to 1, then 1 to 0 and erased). A count that starts at
        // 0 is never used up and refuses until ClearFaults.
        if (it->count > 0 && --it->count == 0) faults_.erase(it);
        break;
    }
    if (refuse) {
        TranscriptEntry e;
        e.kind = EntryKind::OpenRefused;
        e.fault = present_ ? FaultKindName(FaultKind::RefuseOpen) : "";
        Record(e);
        return 0;
    }
    uint32_t id = next_connection_++;
    auto conn = std::make_unique<Connection>();
    conn->id = id;
    connections_[id] = std::move(conn);
    TranscriptEntry e;
    e.kind = EntryKind::Open;
    e.connection = id;
    Record(e);
    return id;
}

void Device::Close(uint32_t id) {
    std::lock_guard<std::mutex> lock(mutex_);
    if (connections_.erase(id) == 0) return;  // already dropped when the device left the bus
    TranscriptEntry e;
    e.kind = EntryKind::Close;
    e.connection = id;
    Record(e);
    // Wakes transfers waiting on this connection; they no longer find the id and return Gone.
    changed_.notify_all();
}

// True means the device is free and the connection still exists; false means cancelled or gone.
// The wait releases the lock, so callers fetch their Connection only after this returns.
bool Device::WaitWhileBusy(Lock& lock, uint32_t id, const CancelFn& cancelled) {
    while (busy_ && Find(id)) {
        if (cancelled && cancelled()) return false;
        changed_.wait_for(lock, kCancelPoll);
    }
    return Find(id) != nullptr;
}

// Backs the Stall fault: it also ends when the connection is closed or the device leaves the bus.
void Device::WaitUntilCancelled(Lock& lock, uint32_t id, const CancelFn& cancelled) {
    while (Find(id) && !(cancelled && cancelled())) changed_.wait_for(lock, kCancelPoll);
}

TransferResult Device::Out(uint32_t id, const void* data, size_t length, const CancelFn& cancelled) {
    Lock lock(mutex_);
    if (!WaitWhileBusy(lock, id, cancelled)) return {TransferResult::Gone, 0};
    Connection& conn = *Find(id);
    const auto* bytes = static_cast<const uint8_t*>(data);
    // Transfers carry no marker of their phase, so the transaction state decides. With data_length
    // 10 and 10 bytes received the phase is over, and the next Out is read as a command.
    bool in_data_phase = conn.tx.active && conn.tx.dir == DataDir::ToDevice && conn.to_host.empty() &&
                         conn.tx.received.size() < conn.tx.data_length;
    if (in_data_phase) return DataOut(lock, id, bytes, length, cancelled);
    return CommandOut(lock, id, bytes, length, cancelled);
}

TransferResult Device::In(uint32_t id, void* data, size_t length, const CancelFn& cancelled) {
    Lock lock(mutex_);
    if (!WaitWhileBusy(lock, id, cancelled)) return {TransferResult::Gone, 0};
    return HostIn(lock, id, static_cast<uint8_t*>(data), nullptr, length, cancelled);
}

// Unlike the raw buffer form, this one can take over the packet's storage without copying when the
// whole packet fits.
TransferResult Device::In(uint32_t id, std::vector<uint8_t>* data, size_t length, const CancelFn& cancelled) {
    Lock lock(mutex_);
    if (!WaitWhileBusy(lock, id, cancelled)) return {TransferResult::Gone, 0};
    return HostIn(lock, id, nullptr, data, length, cancelled);
}

// Hands over the status block early, but only if it is the sole packet left, fits, and has no
// action waiting on it, as taking it would run that action before the host asked. On 0 nothing was
// consumed and the host fetches the status with In.
size_t Device::TakeStatusAhead(uint32_t id, void* out, size_t capacity) {
    Lock lock(mutex_);
    Connection* conn = Find(id);
    if (!conn || busy_ || !present_ || !conn->tx.active || conn->tx.after_status || conn->to_host.size() != 1)
        return 0;
    const Packet& packet = conn->to_host.front();
    if (packet.phase != Phase::Status || packet.bytes.size() > capacity) return 0;
    const auto& fault = conn->tx.fault;
    // BadSignature and BadStatus may pass, since QueueStatus has already put them into the bytes.
    // Other faults at the status phase must hit the host's own transfer; this also keeps a Stall
    // from blocking here without a way to cancel.
    if (fault && fault->kind != FaultKind::BadSignature && fault->kind != FaultKind::BadStatus &&
        FaultPhase(*conn) == Phase::Status)
        return 0;
    TransferResult r = HostIn(lock, id, static_cast<uint8_t*>(out), nullptr, capacity, {});
    return r.status == TransferResult::Ok ? r.count : 0;
}

// Settles where a fault strikes. Auto means the data phase if there is one, else the status: a
// FromDevice command of 512 bytes fails in Data, one of 0 bytes in Status.
Phase Device::FaultPhase(const Connection& conn) const {
    const auto& fault = conn.tx.fault;
    if (!fault) return Phase::Auto;
    if (fault->kind == FaultKind::BadSignature || fault->kind == FaultKind::BadStatus) return Phase::Status;
    if (fault->phase != Phase::Auto) return fault->phase;
    return conn.tx.dir != DataDir::None && conn.tx.data_length > 0 ? Phase::Data : Phase::Status;
}

// Applies a transfer fault (fail, short, stall, unplug) to a transfer of `length` bytes. The
// transaction ends with it.
TransferResult Device::ApplyTransferFault(Lock& lock, uint32_t id, FaultKind kind, size_t length,
                                          const CancelFn& cancelled) {
    // Use conn only above the switch: the stall wait releases the lock and LeaveBusLocked destroys
    // every connection.
    Connection& conn = *Find(id);
    transcript_[conn.tx.entry].fault = FaultKindName(kind);
    conn.tx.active = false;
    conn.to_host.clear();
    switch (kind) {
        case FaultKind::ShortTransfer:
            return {TransferResult::Ok, length / 2};
        case FaultKind::Stall:
            WaitUntilCancelled(lock, id, cancelled);
            return {TransferResult::Gone, 0};
        case FaultKind::Unplug:
            LeaveBusLocked();
            // The count goes along with Gone so that a caller can still pass on the half that was
            // moved, 256 of 512 bytes for instance.
            return {TransferResult::Gone, length / 2};
        default:
            return {TransferResult::Stall, 0};
    }
}

// Starts a new transaction and drops whatever the last one left unfinished. The length tells the
// two command formats apart, and it is tested before the signature so that a shorter buffer is
// never read at offset 16.
TransferResult Device::CommandOut(Lock& lock, uint32_t id, const uint8_t* data, size_t length,
                                  const CancelFn& cancelled) {
    Connection& conn = *Find(id);
    conn.to_host.clear();  // answers the host never took
    conn.tx = Transaction{};
    bool fel = length == VD_FES_REQUEST_SIZE;
    bool fes =
        length == VD_FES_COMMAND_BLOCK_SIZE && std::memcmp(data + 16, VD_FES_COMMAND_SIGNATURE, 4) == 0;
    if (!fel && !fes) {
        TranscriptEntry e;
        e.kind = EntryKind::Garbage;
        e.connection = id;
        e.data_length = static_cast<uint32_t>(length);
        Record(e);
        return {TransferResult::Stall, 0};
    }
    Transaction& tx = conn.tx;
    tx.active = true;
    tx.fes = fes;
    tx.request.command = vd_le16(data);
    tx.request.tag = vd_le16(data + 2);
    tx.request.a = vd_le32(data + 4);
    tx.request.b = vd_le32(data + 8);
    tx.request.c = vd_le32(data + 12);
    // The armed faults count this transaction.
    for (auto it = faults_.begin(); it != faults_.end();) {
        // A fault with at 3 strikes the third command from now. Every armed fault counts down,
        // even when another one strikes this command.
        if (it->kind != FaultKind::RefuseOpen && --it->at == 0) {
            // If several reach zero together, the first in the list is used and the others are
            // still erased.
            if (!tx.fault) tx.fault = *it;
            it = faults_.erase(it);
        } else {
            ++it;
        }
    }
    TranscriptEntry e;
    e.kind = fes ? EntryKind::Fes : EntryKind::Fel;
    e.connection = id;
    e.command = tx.request.command;
    e.a = tx.request.a;
    e.b = tx.request.b;
    e.c = tx.request.c;
    // Recorded before any fault or handler runs, because ApplyTransferFault and QueueStatus write
    // into this entry by index.
    tx.entry = Record(e);
    if (tx.fault && tx.fault->phase == Phase::Command && tx.fault->kind != FaultKind::BadSignature &&
        tx.fault->kind != FaultKind::BadStatus) {
        return ApplyTransferFault(lock, id, tx.fault->kind, length, cancelled);
    }
    if (fes)
        HandleFes(conn);
    else
        HandleFel(conn);
    // With no data to come, Out would never route a transfer to DataOut, so the phase is completed
    // here.
    if (tx.dir == DataDir::ToDevice && tx.data_length == 0) CompleteDataOut(conn, nullptr);
    return {TransferResult::Ok, length};
}

TransferResult Device::DataOut(Lock& lock, uint32_t id, const uint8_t* data, size_t length,
                               const CancelFn& cancelled) {
    Connection& conn = *Find(id);
    Transaction& tx = conn.tx;
    if (tx.fault && FaultPhase(conn) == Phase::Data)
        return ApplyTransferFault(lock, id, tx.fault->kind, length, cancelled);
    // With data_length 100, 60 received and 64 offered, 40 are taken; the returned count tells the
    // host that 24 were not.
    size_t room = tx.data_length - tx.received.size();
    size_t take = std::min(room, length);
    if (tx.received.empty() && take == tx.data_length) {  // the usual case: the whole phase at once
        transcript_[tx.entry].data_length = static_cast<uint32_t>(take);
        // Works straight from the caller's buffer, sparing a copy into received.
        CompleteDataOut(conn, data);
        return {TransferResult::Ok, take};
    }
    tx.received.insert(tx.received.end(), data, data + take);
    transcript_[tx.entry].data_length = static_cast<uint32_t>(tx.received.size());
    if (tx.received.size() == tx.data_length) CompleteDataOut(conn, tx.received.data());
    return {TransferResult::Ok, take};
}

// Serves one packet at most per call, so data and status never share a transfer. The bytes go to
// take if it is set, otherwise to data.
TransferResult Device::HostIn(Lock& lock, uint32_t id, uint8_t* data, std::vector<uint8_t>* take,
                              size_t length, const CancelFn& cancelled) {
    Connection& conn = *Find(id);
    if (conn.to_host.empty()) return {TransferResult::Stall, 0};  // nothing to send: the host waits in vain
    Packet& packet = conn.to_host.front();
    const size_t n = std::min(length, packet.bytes.size());
    const bool whole = n == packet.bytes.size();
    auto copy_out = [&] {
        if (take)
            take->assign(packet.bytes.begin(), packet.bytes.begin() + static_cast<long>(n));
        else if (n > 0)
            std::memcpy(data, packet.bytes.data(), n);
    };
    if (conn.tx.fault && conn.tx.fault->kind != FaultKind::BadSignature &&
        conn.tx.fault->kind != FaultKind::BadStatus && FaultPhase(conn) == packet.phase) {
        // Must come before the fault is applied, which clears to_host and frees this packet.
        copy_out();
        return ApplyTransferFault(lock, id, conn.tx.fault->kind, n, cancelled);
    }
    if (take && whole)
        take->swap(packet.bytes);  // popped below: the exchanged storage is released with it
    else
        copy_out();
    // Saved because pop_front destroys the packet.
    Phase phase = packet.phase;
    if (!whole) {
        // The rest stays at the front for the next call: reading 200 of 512 bytes leaves 312.
        packet.bytes.erase(packet.bytes.begin(), packet.bytes.begin() + static_cast<long>(n));
    } else {
        conn.to_host.pop_front();
    }
    if (phase == Phase::Data && conn.tx.active)
        transcript_[conn.tx.entry].data_length += static_cast<uint32_t>(n);
    if (phase == Phase::Status && conn.to_host.empty() && conn.tx.active) {
        conn.tx.active = false;
        // Moved out first, so the action runs once and outlives its connection should it take the
        // device off the bus. Nothing may touch conn after it.
        if (auto action = std::move(conn.tx.after_status)) action();
    }
    return {TransferResult::Ok, n};
}

// The block is zero except for the signature at the start and the status in byte 12.
void Device::QueueStatus(Connection& conn, uint8_t status) {
    Packet packet;
    packet.phase = Phase::Status;
    packet.bytes.assign(VD_FES_STATUS_BLOCK_SIZE, 0);
    std::memcpy(packet.bytes.data(), VD_FES_STATUS_SIGNATURE, 4);
    packet.bytes[12] = status;
    if (conn.tx.fault && FaultPhase(conn) == Phase::Status) {
        if (conn.tx.fault->kind == FaultKind::BadSignature) {
            std::memcpy(packet.bytes.data(), "VDUX", 4);
            transcript_[conn.tx.entry].fault = FaultKindName(FaultKind::BadSignature);
        } else if (conn.tx.fault->kind == FaultKind::BadStatus) {
            // Only the host sees the forced 1; the transcript keeps the status the device really
            // gave.
            packet.bytes[12] = 1;
            transcript_[conn.tx.entry].fault = FaultKindName(FaultKind::BadStatus);
        }
    }
    transcript_[conn.tx.entry].status = status;
    conn.to_host.push_back(std::move(packet));
}

void Device::InjectFault(const Fault& fault) {
    std::lock_guard<std::mutex> lock(mutex_);
    Fault f = fault;
    // CommandOut decrements before it compares, so 0 would miss the match; it is taken to mean the
    // next command.
    if (f.at == 0) f.at = 1;
    faults_.push_back(f);
}

void Device::ClearFaults() {
    std::lock_guard<std::mutex> lock(mutex_);
    faults_.clear();
}

std::vector<TranscriptEntry> Device::Transcript() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return transcript_;
}

void Device::ClearTranscript() {
    std::lock_guard<std::mutex> lock(mutex_);
    transcript_.clear();
}

// ---- presence on the bus ----

void Device::LeaveBusLocked() {
    // A repeated departure adds no entry and sends no notice.
    if (!present_) return;
    present_ = false;
    // Makes returns scheduled for an earlier departure void; see UnplugLocked.
    ++generation_;
    busy_ = false;
    connections_.clear();  // every handle dies with the device
    TranscriptEntry e;
    e.kind = EntryKind::Unplug;
    Record(e);
    changed_.notify_all();
    // Goes through the timer thread because mutex_ is held here, and a listener that calls
    // Present() would deadlock.
    Schedule(0, [this] { NotifyPresence(false); });
}

// Mode 0 keeps the current mode. A present device asked for another mode leaves the bus first, so
// listeners see it go and come back.
void Device::PlugLocked(uint16_t mode) {
    if (present_ && (mode == 0 || mode == config_.mode)) return;
    if (present_) LeaveBusLocked();
    if (mode != 0) config_.mode = mode;
    present_ = true;
    busy_ = false;
    flash_on_ = false;
    TranscriptEntry e;
    e.kind = EntryKind::Plug;
    Record(e);
    Schedule(0, [this] { NotifyPresence(true); });
}

void Device::Unplug(uint32_t back_after_ms, uint16_t mode) {
    std::lock_guard<std::mutex> lock(mutex_);
    UnplugLocked(back_after_ms, mode);
}

void Device::UnplugLocked(uint32_t back_after_ms, uint16_t mode) {
    LeaveBusLocked();
    if (back_after_ms == VD_SIM_NEVER) return;
    // Say this departure is generation 5 with a return due in 1000 ms. If the device is plugged in
    // and unplugged again before that, the generation is 6 and the old return does nothing.
    uint64_t gen = generation_;
    Schedule(back_after_ms, [this, gen, mode] {
        std::lock_guard<std::mutex> relock(mutex_);
        if (generation_ == gen && !present_) PlugLocked(mode);  // not replugged meanwhile
    });
}

void Device::Plug(uint16_t mode) {
    std::lock_guard<std::mutex> lock(mutex_);
    PlugLocked(mode);
    changed_.notify_all();
}

// Called without mutex_, so the listener may query the device.
void Device::NotifyPresence(bool present) {
    std::lock_guard<std::mutex> lock(listener_mutex_);
    if (listener_) listener_(present);
}

void Device::Schedule(uint32_t delay_ms, std::function<void()> action) {
    {
        std::lock_guard<std::mutex> lock(sched_mutex_);
        events_.emplace(Clock::now() + std::chrono::milliseconds(delay_ms), std::move(action));
    }
    sched_changed_.notify_all();
}

void Device::SchedulerLoop() {
    std::unique_lock<std::mutex> lock(sched_mutex_);
    while (!stopping_) {
        if (events_.empty()) {
            sched_changed_.wait(lock);
            continue;
        }
        auto first = events_.begin();
        if (first->first > Clock::now()) {
            // Schedule wakes this wait, so a new event due sooner is picked up on the next pass.
            sched_changed_.wait_until(lock, first->first);
            continue;
        }
        auto action = std::move(first->second);
        events_.erase(first);
        // Actions take mutex_, while Schedule is called with mutex_ held and takes sched_mutex_.
        // Running them unlocked avoids a deadlock and lets an action schedule further events.
        lock.unlock();
        action();
        lock.lock();
    }
}

}  // namespace vd::sim
