// DeviceCommandInterface: the library's one exported table. Slots 7 to 14 forward to the session's
// operation of the same name; the one-call operations open their own session for one call.
#include <cstring>
#include <exception>

#include <vd/device_command.h>
#include <vd/export.h>

#include "library_init.h"
#include "library_state.h"
#include "session_factory.h"
#include "session_fes.h"
#include "session_registry.h"

#define CMD_LOG(level, function, ...) VD_LOG(g_log, level, "VardoCommand", function, __VA_ARGS__)

namespace vd::command {

namespace {

constexpr int kSetParamImagePath = 1;

// Runs `body` and keeps every C++ exception inside the library: a slot that would have thrown
// answers `failure` instead.
template <typename Result, typename Body>
Result guarded(Result failure, Body body) noexcept {
    try {
        return body();
    } catch (const std::exception& e) {
        CMD_LOG(VD_LOG_ERROR, "DeviceCommandInterface", "internal failure: %s", e.what());
    } catch (...) {
        CMD_LOG(VD_LOG_ERROR, "DeviceCommandInterface", "internal failure");
    }
    return failure;
}

// Calls `body` with the live session behind `handle`; -1 when there is none.
template <typename Body>
int withSession(void* handle, Body body) noexcept {
    return guarded(-1, [&] {
        std::shared_ptr<CSessionBase> session = findSession(handle);
        return session ? body(*session) : -1;
    });
}

// A session of `type` connected to `path` for one call; nullptr (logged with `connectFailure`) when
// it cannot be created or connected. The session is destroyed when the pointer goes.
template <typename Session>
std::shared_ptr<Session> openSession(int type, const char* path, const char* function,
                                     const char* connectFailure) {
    auto session = std::dynamic_pointer_cast<Session>(createSession(type));
    if (!session) return nullptr;
    if (session->Connect(path, 0) != 0) {
        CMD_LOG(VD_LOG_ERROR, function, connectFailure, path ? path : "(null)");
        return nullptr;
    }
    return session;
}

int Init(const FexTransportInterface* transport, const ImageInterface* image) {
    return guarded(0, [&] { return initLibrary(transport, image); });
}

int Reserved() {
    return kNotSupported;
}

void* CreateSession(int type) {
    return guarded<void*>(nullptr, [&]() -> void* {
        std::shared_ptr<CSessionBase> session = createSession(type);
        return session ? registerSession(std::move(session)) : nullptr;
    });
}

void DestroySession(void* handle) {
    guarded(0, [&] {
        std::shared_ptr<CSessionBase> session = unregisterSession(handle);
        // Closing first ends a transfer another thread still has pending on the session; the object
        // itself is freed here, or when the last call on it has returned.
        if (session) session->CloseTransport();
        return 0;
    });
}

int Connect(void* handle, const char* path, int flag) {
    return withSession(handle, [&](CSessionBase& s) { return s.Connect(path, flag); });
}

int Disconnect(void* handle) {
    return withSession(handle, [&](CSessionBase& s) { return s.Disconnect(); });
}

int Send(void* handle, const void* buffer, uint32_t length, int flag) {
    return withSession(handle, [&](CSessionBase& s) { return s.Send(buffer, length, flag); });
}

int Recv(void* handle, void* buffer, uint32_t length) {
    return withSession(handle, [&](CSessionBase& s) { return s.Recv(buffer, length, 0); });
}

int SetParam(void*, int kind, const char* text) {
    return guarded(kNotSupported, [&] {
        if (kind == kSetParamImagePath && !setImagePath(text))
            CMD_LOG(VD_LOG_ERROR, "SetParam", "image path refused: missing or longer than %zu characters",
                    kImagePathCapacity - 1);
        return kNotSupported;
    });
}

int Read(void* handle, uint32_t address, uint32_t length, void* buffer) {
    return withSession(handle, [&](CSessionBase& s) { return s.Read(address, length, buffer); });
}

int Write(void* handle, uint32_t address, uint32_t length, const void* buffer) {
    return withSession(handle, [&](CSessionBase& s) { return s.Write(address, length, buffer); });
}

int Run(void* handle, uint32_t address) {
    return withSession(handle, [&](CSessionBase& s) { return s.Run(address); });
}

int Fel2Fes(const char* path, const ImageInterface* image, const char* imagePath) {
    return guarded(-1, [&] {
        if (!fitsField(imagePath, kImagePathCapacity)) {
            CMD_LOG(VD_LOG_ERROR, "Fel2Fes", "image path refused: missing or longer than %zu characters",
                    kImagePathCapacity - 1);
            return -1;
        }
        auto session = openSession<CSessionFex>(kSessionFel, path, "Fel2Fes", "failed to connect device :%s");
        if (!session) return -1;
        setImageTable(image);
        setImagePath(imagePath);
        return session->Fel2Fes();
    });
}

int FelExecute(const char* path, const char* program, const char* parameters, int timeoutMs,
               ExecuteResultCallback callback) {
    return guarded(-1, [&] {
        auto session =
            openSession<CSessionFex>(kSessionFel, path, "FelExecute", "failed to connect device :%s");
        return session ? session->Execute(program, parameters, timeoutMs, callback) : -1;
    });
}

int Burn(void* handle, const ImageInterface* image, const char* imagePath, uint32_t workMode,
         uint32_t nextWork, uint32_t bitmap) {
    return withSession(handle, [&](CSessionBase& s) {
        auto* fes = dynamic_cast<CSessionFes*>(&s);
        if (fes == nullptr) return kNotSupported;
        if (!setImagePath(imagePath)) {
            CMD_LOG(VD_LOG_ERROR, "Burn", "image path refused: missing or longer than %zu characters",
                    kImagePathCapacity - 1);
            return -1;
        }
        setImageTable(image);
        return fes->Burn(imagePath, workMode, nextWork, bitmap);
    });
}

int GetDeviceStatus(const char* path, DeviceStatus* out) {
    return guarded(-1, [&] {
        auto session =
            openSession<CSessionFex>(kSessionFel, path, "GetDeviceStatus", "failed to connect, dev path=%s");
        if (!session) return -1;
        DeviceStatus reply;
        if (session->Verify(reply) != 0) {
            CMD_LOG(VD_LOG_ERROR, "GetDeviceStatus",
                    "failed to get device connection info for device name =%s", path);
            return -1;
        }
        session.reset();  // closes the device before the answer is handed out
        // The reply is handed out unchecked (callers read its mode word); a wrong signature is only noted.
        if (std::memcmp(reply.magic, VD_DEVICE_STATUS_MAGIC, sizeof reply.magic) != 0)
            CMD_LOG(VD_LOG_ERROR, "GetDeviceStatus", "device status of %s does not carry the signature %s",
                    path, VD_DEVICE_STATUS_MAGIC);
        if (out != nullptr) std::memcpy(out, &reply, sizeof reply);
        return 0;
    });
}

int NextWork(const char* path, uint32_t mode) {
    return guarded(-1, [&] {
        auto session =
            openSession<CSessionFes>(kSessionFes, path, "NextWork", "failed to connect device :%s");
        return session ? session->NextWork(mode) : -1;
    });
}

int JumpToFel(const char* path) {
    return NextWork(path, VD_NEXT_WORK_FEL);
}

const DeviceCommandInterface kInterface = {
    Init,    Reserved,   Reserved,   Reserved, Reserved,        CreateSession, DestroySession,
    Connect, Disconnect, Send,       Recv,     SetParam,        Read,          Write,
    Run,     Fel2Fes,    FelExecute, Burn,     GetDeviceStatus, NextWork,      JumpToFel,
};

}  // namespace

}  // namespace vd::command

VD_EXPORT const DeviceCommandInterface* GetInterface(const void*) {
    return &vd::command::kInterface;
}
