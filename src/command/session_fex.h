#pragma once
// CSessionFex: the FEL session. It talks to a device in the chip's USB boot mode with 16-byte FEL
// requests, and it carries the connection, the transport lock discipline and the raw transfers that
// the FES and DRAM sessions build on.
#include <stddef.h>
#include <stdint.h>

#include <memory>
#include <mutex>
#include <thread>

#include <vd/tool_library.h>
#include <vd/transport.h>

#include "session_base.h"

namespace vd::command {

constexpr size_t kDevicePathCapacity = 1024;
constexpr size_t kToolDataBytes = 131076;
constexpr size_t kReservedAreaBytes = 260;
constexpr size_t kResultAreaBytes = 260;  // result word and 64 result values

struct ResultAreaReader;

// A FesRequest in wire byte order.
FesRequest makeRequest(uint16_t command, uint32_t a, uint32_t b, uint32_t c);

class CSessionFex : public CSessionBase {
  public:
    CSessionFex();
    ~CSessionFex() override;

    void Lock() override;
    void Unlock() override;
    int GetType() const override { return kSessionFel; }
    int Connect(const char* devicePath, int) override;
    int Send(const void* buffer, uint32_t length, int) override;
    int Recv(void* buffer, uint32_t length, int) override;
    int Disconnect() override;
    int Transmit(void* buffer, uint32_t length, int flag) override;
    int Command(const FesRequest& request, void* buffer, uint32_t length) override;
    int Read(uint32_t address, uint32_t length, void* buffer) override;
    int Write(uint32_t address, uint32_t length, const void* buffer) override;
    int Run(uint32_t address) override;
    int Execute(const char* programPath, const char* parameterPath, int timeoutMs,
                ExecuteResultCallback callback) override;
    void CloseTransport() override;

    // The FEL-to-FES switch on this connected session (the tool library's FEL phase).
    int Fel2Fes();
    // Downloads nothing: starts the program at runAddress and waits for its result area at
    // logAddress (see Execute).
    int CallExecute(uint32_t runAddress, uint32_t logAddress, int timeoutMs, ExecuteResultCallback callback);

    // One FEL verify request into `reply` (32 bytes). 0 / -1.
    int Verify(DeviceStatus& reply);

    bool connected() const { return m_hDevice != nullptr; }
    // What the tool library is handed (the session keeps them inline, so a switch or burn needs no
    // further allocation).
    const char* devicePath() const { return m_devicePath; }
    uint8_t* toolData() { return m_toolData; }
    TOOL_FEL_PARA_t& felParams() { return m_felParams; }
    uint8_t* reservedArea() { return m_reservedArea; }
    uint64_t* fesValue() { return &m_fesValue; }

  protected:
    // Answers the transfer-wide checks shared by the read and write loops: the length fits an int
    // and the range does not run past the end of the 32-bit address space (counted in `unit` bytes).
    static bool rangeFits(uint32_t address, uint32_t length, uint32_t unit);

  private:
    int transferFel(uint16_t command, uint32_t address, uint32_t length, uint8_t* buffer);
    void endReader();

    // Written under the transport lock and m_handleMutex (Connect, Disconnect); read by transport calls
    // under the transport lock and by CloseTransport under m_handleMutex. The destructor runs alone.
    FexHandle m_hDevice = nullptr;
    std::mutex m_handleMutex;
    bool m_closedEarly = false;  // guarded by m_handleMutex: CloseTransport has closed m_hDevice
    const FexTransportInterface* m_transport = nullptr;  // the table that opened m_hDevice
    char m_devicePath[kDevicePathCapacity] = {};
    alignas(8) uint8_t m_toolData[kToolDataBytes] = {};
    TOOL_FEL_PARA_t m_felParams = {};
    alignas(4) uint8_t m_reservedArea[kReservedAreaBytes] = {};
    uint64_t m_fesValue = 0;
    // The reader of a test program's result area; it owns its own state so that it may outlive a
    // wait that gave up.
    std::shared_ptr<ResultAreaReader> m_readerState;
    std::thread m_reader;
};

}  // namespace vd::command
