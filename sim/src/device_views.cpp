// Direct views of the simulated device for tests and the control socket, its settings, and the
// names of its faults.
#include <cstring>

#include "device_state.h"

namespace vd::sim {

namespace {
struct FaultName {
    FaultKind kind;
    const char* name;
};
// Serves both directions, so a new FaultKind needs a row here; without one it prints as "?" and
// cannot be parsed.
constexpr FaultName kFaultNames[] = {
    {FaultKind::RefuseOpen, "refuse-open"}, {FaultKind::FailTransfer, "fail"},
    {FaultKind::ShortTransfer, "short"},    {FaultKind::BadSignature, "bad-signature"},
    {FaultKind::BadStatus, "bad-status"},   {FaultKind::Stall, "stall"},
    {FaultKind::Unplug, "unplug"},
};
}  // namespace

// The result points to a string literal, so callers may keep it and must not free it.
const char* FaultKindName(FaultKind kind) {
    for (const auto& f : kFaultNames)
        if (f.kind == kind) return f.name;
    return "?";
}

// The match is exact and case-sensitive: "short" is found, "Short" is not. On false, *kind is left
// unchanged.
bool ParseFaultKind(const std::string& text, FaultKind* kind) {
    for (const auto& f : kFaultNames)
        if (text == f.name) {
            *kind = f.kind;
            return true;
        }
    return false;
}

// Follows the same rules as ParseFaultKind: exact names, and *phase is untouched on failure.
bool ParsePhase(const std::string& text, Phase* phase) {
    static const std::pair<const char*, Phase> names[] = {
        {"auto", Phase::Auto}, {"command", Phase::Command}, {"data", Phase::Data}, {"status", Phase::Status}};
    for (const auto& [name, value] : names)
        if (text == name) {
            *phase = value;
            return true;
        }
    return false;
}

// This and the other direct views go past the transfer machinery: they add no transcript entry,
// count towards no fault and work while the device is off the bus.
void Device::ReadMemory(uint32_t address, void* out, size_t length) const {
    std::lock_guard<std::mutex> lock(mutex_);
    memory_.Read(address, out, length);
}

void Device::WriteMemory(uint32_t address, const void* data, size_t length) {
    std::lock_guard<std::mutex> lock(mutex_);
    memory_.Write(address, data, length);
}

void Device::ReadFlash(uint64_t byte_offset, void* out, size_t length) const {
    std::lock_guard<std::mutex> lock(mutex_);
    flash_.Read(byte_offset, out, length);
}

void Device::WriteFlash(uint64_t byte_offset, const void* data, size_t length) {
    std::lock_guard<std::mutex> lock(mutex_);
    flash_.Write(byte_offset, data, length);
}

// Holds mutex_ for the whole sum, so transfers on every connection wait until a long range is
// done.
uint32_t Device::FlashWordSum(uint64_t byte_offset, uint64_t length) const {
    std::lock_guard<std::mutex> lock(mutex_);
    return flash_.WordSum(byte_offset, length);
}

size_t Device::FlashChunkCount() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return flash_.ChunkCount();
}

// Returns a copy, which stays valid when the device changes later. An unknown tag and a tag stored
// with no bytes both give an empty vector.
std::vector<uint8_t> Device::Tagged(uint32_t tag) const {
    std::lock_guard<std::mutex> lock(mutex_);
    auto it = tagged_.find(tag);
    return it == tagged_.end() ? std::vector<uint8_t>{} : it->second;
}

uint32_t Device::KeysErased() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return keys_erased_;
}

bool Device::FlashOn() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return flash_on_;
}

uint32_t Device::LastNextWork() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return last_next_work_;
}

void Device::SetStorageType(uint32_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    config_.storage_type = value;
}

void Device::SetSecureType(uint32_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    config_.secure_type = value;
}

void Device::SetFlashSectors(uint64_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    config_.flash_sectors = value;
}

void Device::SetUbootBlk(uint32_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    config_.uboot_blk = value;
}

void Device::SetVerifyPending(uint32_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    config_.verify_pending = value;
    // Reset under the same lock as the new value, so that what was counted against the old setting
    // does not carry over.
    verify_pending_given_ = 0;
}

void Device::SetHardwareId(uint32_t value) {
    std::lock_guard<std::mutex> lock(mutex_);
    config_.hardware_id = value;
}

// A snapshot of the current settings, not of those given at construction: the setters above change
// it, and so does plugging in with another mode.
DeviceConfig Device::Config() const {
    std::lock_guard<std::mutex> lock(mutex_);
    return config_;
}

}  // namespace vd::sim
