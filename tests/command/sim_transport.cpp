#include "sim_transport.h"

#include <cstring>

#include <vd/le.h>

namespace vd::command::test {

namespace {

SimTransport* g_current = nullptr;  // the transport behind the table, one per test

vd::sim::CancelFn cancelledBy(const std::shared_ptr<SimTransport::Handle>& h) {
    return [h] { return h->closed.load(); };
}

int resultOf(const vd::sim::TransferResult& r, size_t length, uint32_t* count) {
    if (count) *count = static_cast<uint32_t>(r.count);
    if (r.status != vd::sim::TransferResult::Ok) return VD_FEX_ERR_IO;
    return r.count == length ? VD_FEX_OK : VD_FEX_ERR_SHORT;
}

int out(FexHandle* handle, const void* buffer, uint32_t length, uint32_t* count) {
    auto h = handle ? g_current->find(*handle) : nullptr;
    if (!h) return VD_FEX_ERR_HANDLE;
    if (!buffer && length) return VD_FEX_ERR_ARGUMENT;
    return resultOf(h->device->Out(h->connection, buffer, length, cancelledBy(h)), length, count);
}

int in(FexHandle* handle, void* buffer, uint32_t length, uint32_t* count) {
    auto h = handle ? g_current->find(*handle) : nullptr;
    if (!h) return VD_FEX_ERR_HANDLE;
    if (!buffer && length) return VD_FEX_ERR_ARGUMENT;
    return resultOf(h->device->In(h->connection, buffer, length, cancelledBy(h)), length, count);
}

int openDevice(FexHandle* handle, const char* path) {
    return g_current->open(handle, path);
}
int closeDevice(FexHandle* handle) {
    return g_current->close(handle);
}

int transmit(FexHandle* handle, void* buffer, uint32_t length, int flag) {
    return flag == VD_FEX_TRANSMIT_TO_DEVICE ? out(handle, buffer, length, nullptr)
                                             : in(handle, buffer, length, nullptr);
}

int felExchange(FexHandle* handle, uint16_t command, const void* request, void* buffer, uint32_t length);

int felRequest(FexHandle* handle, const void* request, void* buffer, uint32_t length) {
    if (!request || length > VD_FEX_MAX_PIECE) return VD_FEX_ERR_ARGUMENT;
    uint16_t command = vd_le16(request);
    g_current->note("fel+" + std::to_string(command));
    int result = felExchange(handle, command, request, buffer, length);
    g_current->note("fel-" + std::to_string(command));
    return result;
}

int felExchange(FexHandle* handle, uint16_t command, const void* request, void* buffer, uint32_t length) {
    if (int r = out(handle, request, VD_FES_REQUEST_SIZE, nullptr)) return r;
    if (command == FEX_CMD_fel_down) {
        if (int r = out(handle, buffer, length, nullptr)) return r;
    } else if (command == FEX_CMD_fel_up || command == FEX_CMD_common_verify) {
        if (int r = in(handle, buffer, length, nullptr)) return r;
    }
    uint8_t status[VD_FES_STATUS_BLOCK_SIZE];
    if (int r = in(handle, status, sizeof status, nullptr)) return r;
    std::string magic = g_current->verifyMagic();
    if (command == FEX_CMD_common_verify && !magic.empty() && length >= 8)
        std::memcpy(buffer, magic.data(), 8);
    bool ok = std::memcmp(status, VD_FES_STATUS_SIGNATURE, 4) == 0 && status[12] == 0;
    return ok ? VD_FEX_OK : VD_FEX_ERR_STATUS;
}

const FexTransportInterface kTable = {openDevice, closeDevice, nullptr, out, in, transmit, felRequest};

}  // namespace

SimTransport::SimTransport() {
    g_current = this;
}
SimTransport::~SimTransport() {
    if (g_current == this) g_current = nullptr;
}

void SimTransport::addDevice(const std::string& path, vd::sim::Device& device) {
    std::lock_guard<std::mutex> hold(mutex_);
    devices_[path] = &device;
}

void SimTransport::setVerifyMagic(const std::string& magic) {
    std::lock_guard<std::mutex> hold(mutex_);
    verifyMagic_ = magic;
}

std::string SimTransport::verifyMagic() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return verifyMagic_;
}

std::vector<std::string> SimTransport::events() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return events_;
}

void SimTransport::note(const std::string& event) {
    std::lock_guard<std::mutex> hold(mutex_);
    events_.push_back(event);
}

const FexTransportInterface* SimTransport::table() const {
    return &kTable;
}

int SimTransport::openHandles() const {
    std::lock_guard<std::mutex> hold(mutex_);
    return static_cast<int>(handles_.size());
}

int SimTransport::open(FexHandle* handle, const char* path) {
    if (!handle || !path) return VD_FEX_ERR_ARGUMENT;
    *handle = nullptr;
    note("open");
    std::lock_guard<std::mutex> hold(mutex_);
    auto it = devices_.find(path);
    if (it == devices_.end()) return VD_FEX_ERR_NO_DEVICE;
    uint32_t connection = it->second->Open();
    if (connection == 0) return VD_FEX_ERR_NO_DEVICE;
    auto h = std::make_shared<Handle>();
    h->device = it->second;
    h->connection = connection;
    uintptr_t id = nextHandle_++;
    handles_[id] = h;
    ++opens_;
    *handle = reinterpret_cast<FexHandle>(id);
    return VD_FEX_OK;
}

int SimTransport::close(FexHandle* handle) {
    if (!handle) return VD_FEX_ERR_ARGUMENT;
    std::shared_ptr<Handle> h;
    {
        std::lock_guard<std::mutex> hold(mutex_);
        auto it = handles_.find(reinterpret_cast<uintptr_t>(*handle));
        if (it == handles_.end()) return VD_FEX_ERR_HANDLE;
        h = it->second;
        handles_.erase(it);
    }
    h->closed = true;
    h->device->Close(h->connection);
    *handle = nullptr;
    return VD_FEX_OK;
}

std::shared_ptr<SimTransport::Handle> SimTransport::find(FexHandle handle) const {
    std::lock_guard<std::mutex> hold(mutex_);
    auto it = handles_.find(reinterpret_cast<uintptr_t>(handle));
    return it == handles_.end() ? nullptr : it->second;
}

}  // namespace vd::command::test
