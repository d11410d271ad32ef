#pragma once
// CSessionBase: one open conversation with one device over the USB transport. The virtual operations
// are in slot order; the base answers -2 (not supported) for each, and every session class overrides
// what it supports.
#include <stdint.h>

#include <vd/device_command.h>
#include <vd/fex_wire.h>

namespace vd::command {

// Session types, the argument of CreateSession.
enum SessionType : int { kSessionFel = 1, kSessionFes = 8, kSessionDram = 16 };

constexpr int kNotSupported = -2;

class CSessionBase {
  public:
    CSessionBase() = default;
    CSessionBase(const CSessionBase&) = delete;
    CSessionBase& operator=(const CSessionBase&) = delete;

    virtual ~CSessionBase() = default;
    virtual void Lock() {}
    virtual void Unlock() {}
    virtual int GetType() const = 0;
    virtual int Connect(const char* /*devicePath*/, int) { return kNotSupported; }
    virtual int Send(const void* /*buffer*/, uint32_t /*length*/, int) { return kNotSupported; }
    virtual int Recv(void* /*buffer*/, uint32_t /*length*/, int) { return kNotSupported; }
    virtual int Disconnect() { return kNotSupported; }
    virtual int Transmit(void* /*buffer*/, uint32_t /*length*/, int /*flag*/) { return kNotSupported; }
    virtual int Command(const FesRequest& /*request*/, void* /*buffer*/, uint32_t /*length*/) {
        return kNotSupported;
    }
    virtual int Read(uint32_t /*address*/, uint32_t /*length*/, void* /*buffer*/) { return kNotSupported; }
    virtual int Write(uint32_t /*address*/, uint32_t /*length*/, const void* /*buffer*/) {
        return kNotSupported;
    }
    virtual int Run(uint32_t /*address*/) { return kNotSupported; }
    virtual int Execute(const char* /*programPath*/, const char* /*parameterPath*/, int /*timeoutMs*/,
                        ExecuteResultCallback /*callback*/) {
        return kNotSupported;
    }
    virtual int Reserved14() { return kNotSupported; }

    // Closes the device at once, without waiting for the transport lock, so that a transfer still
    // pending on the session (on another thread) ends. Used when the caller destroys the session.
    virtual void CloseTransport() {}
};

}  // namespace vd::command
