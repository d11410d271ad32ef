// Test-program execution on a FEL session: download the program and its parameters, start it, and
// read its result area back on a worker thread while the caller waits in one-second steps.
#include <fcntl.h>
#include <limits.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>
#include <vector>

#include <vd/le.h>

#include "library_state.h"
#include "parameter_file.h"
#include "session_fex.h"
#include "transport_lock.h"

#define FEX_LOG(level, method, ...) VD_LOG(g_log, level, "SessionFex", method, __VA_ARGS__)

namespace vd::command {

namespace {

constexpr uint32_t kResultPassed = 0x4D415244;     // "DRAM"
constexpr uint32_t kResultEyePassed = 0x4D415245;  // "ERAM"
constexpr uint32_t kParameterOffset = 512;
constexpr uint32_t kParameterClearBytes = 512;
constexpr size_t kProgramHeaderBytes = 12;
constexpr size_t kResultValues = 64;
constexpr auto kWaitStep = std::chrono::milliseconds(1000);
constexpr int kWaitStepMs = 1000;
// How long a destroyed session waits for an abandoned reader whose handle it has just closed.
constexpr auto kReaderEndGrace = std::chrono::seconds(10);

void ignoreResult(const uint32_t*, int, uint32_t) {}

// Reads a whole regular file; false when it cannot be opened or read completely, or is too large to
// download in one transfer.
bool readWholeFile(const char* path, std::vector<uint8_t>& bytes) {
    int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    struct stat info;
    bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode) && info.st_size <= INT32_MAX;
    if (ok) {
        bytes.resize(static_cast<size_t>(info.st_size));
        size_t done = 0;
        while (ok && done < bytes.size()) {
            ssize_t got = ::read(fd, bytes.data() + done, bytes.size() - done);
            if (got < 0 && errno == EINTR) continue;
            ok = got > 0;
            if (ok) done += static_cast<size_t>(got);
        }
    }
    ::close(fd);
    return ok;
}

}  // namespace

// The state of one result-area read. The reader thread and the waiting caller share it; whoever ends
// last frees it, so a reader that outlives its wait never writes into freed memory.
struct ResultAreaReader {
    std::mutex mutex;
    std::condition_variable endedSignal;
    bool ended = false;                   // guarded by mutex
    uint8_t area[kResultAreaBytes] = {};  // written by the reader before `ended`; read after it
};

namespace {

// One FEL read of the result area, under the transport lock for its whole length (the test program
// is still running until the device answers). It works on its own copy of the handle, so closing the
// session's handle ends it and nothing of the session is touched.
void readResultArea(std::shared_ptr<ResultAreaReader> state, const FexTransportInterface* transport,
                    FexHandle handle, uint32_t logAddress) {
    uint8_t area[kResultAreaBytes] = {};
    int result;
    {
        TransportLockGuard hold(transportLock());
        FesRequest request = makeRequest(FEX_CMD_fel_up, logAddress, kResultAreaBytes, 0);
        result = transport->SendFelRequest(&handle, &request, area, kResultAreaBytes);
    }
    std::lock_guard<std::mutex> hold(state->mutex);
    if (result == 0) std::memcpy(state->area, area, sizeof area);  // a failed read leaves zeros
    state->ended = true;
    state->endedSignal.notify_all();
}

}  // namespace

int CSessionFex::Execute(const char* programPath, const char* parameterPath, int timeoutMs,
                         ExecuteResultCallback callback) {
    uint8_t area[kParameterAreaBytes];
    size_t parameterBytes = readParameterFile(parameterPath, area);

    std::vector<uint8_t> program;
    if (programPath == nullptr || !readWholeFile(programPath, program)) {
        FEX_LOG(VD_LOG_ERROR, "CSessionFex::Execute", "failed to open bin file whit path=%s",
                programPath ? programPath : "(null)");
        return -1;
    }
    if (program.size() < kProgramHeaderBytes) {
        FEX_LOG(VD_LOG_ERROR, "CSessionFex::Execute", "bin file shorter than its header, path=%s",
                programPath);
        return -1;
    }
    uint32_t logAddress = vd_le32(program.data() + 4);
    uint32_t runAddress = vd_le32(program.data() + 8);
    int length = static_cast<int>(program.size());
    int written = Write(runAddress, static_cast<uint32_t>(length), program.data());
    if (written != length) {
        FEX_LOG(VD_LOG_ERROR, "CSessionFex::Execute",
                "failed to download bin data to device, bin path=%s, need download size=%d, ret size=%d",
                programPath, length, written);
        return -1;
    }
    if (parameterBytes > 0) {
        static const uint8_t zeros[kParameterClearBytes] = {};
        Write(logAddress + kParameterOffset, kParameterClearBytes, zeros);
        int need = static_cast<int>(parameterBytes);
        written = Write(logAddress + kParameterOffset, static_cast<uint32_t>(need), area);
        if (written != need) {
            FEX_LOG(
                VD_LOG_ERROR, "CSessionFex::Execute",
                "failed to download config data to device, bin=%s, config path=%s, need download size=%d, "
                "ret size=%d",
                programPath, parameterPath, need, written);
            return -1;
        }
    }
    int result = CallExecute(runAddress, logAddress, timeoutMs, callback);
    if (result != 0)
        FEX_LOG(VD_LOG_INFO, "CSessionFex::Execute", "call execute bin failed, bin=%s config=%s, timout=%d",
                programPath, parameterPath ? parameterPath : "", timeoutMs);
    return result;
}

namespace {

// Waits for the reader in one-second steps: after the first step the elapsed count is 1000; while the
// reader has not ended, one more step, then the time-out check (0 = none), then 1000 more. A result
// that arrived during the last step is taken rather than dropped. Answers whether the reader ended.
bool waitForReader(ResultAreaReader& state, int timeoutMs) {
    std::unique_lock<std::mutex> wait(state.mutex);
    auto ended = [&] { return state.ended; };
    state.endedSignal.wait_for(wait, kWaitStep, ended);
    for (int elapsedMs = kWaitStepMs; !state.ended; elapsedMs += kWaitStepMs) {
        state.endedSignal.wait_for(wait, kWaitStep, ended);
        if (!state.ended && timeoutMs > 0 && elapsedMs >= timeoutMs) return false;
    }
    return true;
}

}  // namespace

int CSessionFex::CallExecute(uint32_t runAddress, uint32_t logAddress, int timeoutMs,
                             ExecuteResultCallback callback) {
    if (callback == nullptr) callback = ignoreResult;
    if (m_readerState != nullptr) {
        // Not reachable through the table (each FelExecute has its own session); refuse rather than
        // lose track of a reader that may still be running.
        FEX_LOG(VD_LOG_ERROR, "CSessionFex::CallExecute", "a result-area reader is still pending");
        return -1;
    }
    static const uint8_t zeros[kResultAreaBytes] = {};
    if (Write(logAddress, kResultAreaBytes, zeros) != static_cast<int>(kResultAreaBytes)) return -1;
    if (Run(runAddress) != 0) {
        FEX_LOG(VD_LOG_ERROR, "CSessionFex::CallExecute", "failed to Run bin");
        return -1;
    }
    auto state = std::make_shared<ResultAreaReader>();
    {
        TransportLockGuard hold(transportLock());
        if (m_hDevice == nullptr) return -1;
        m_reader = std::thread(readResultArea, state, m_transport, m_hDevice, logAddress);
        m_readerState = state;
    }

    if (!waitForReader(*state, timeoutMs)) {
        // The reader is abandoned, not stopped: it keeps its own state, and closing the handle when
        // the session goes ends its read.
        uint32_t none[kResultValues] = {};
        FEX_LOG(VD_LOG_ERROR, "CSessionFex::CallExecute", "up log area TIME OUT.");
        callback(none, 4, 0);
        FEX_LOG(VD_LOG_INFO, "CSessionFex::CallExecute", "Pattern test FAIL\n");
        return -1;
    }
    uint32_t values[kResultValues];
    for (size_t i = 0; i < kResultValues; ++i) values[i] = vd_le32(state->area + 4 + 4 * i);
    uint32_t word = vd_le32(state->area);  // written by the reader before it ended
    endReader();

    if (word == kResultPassed) {
        callback(values, 1, word);
        FEX_LOG(VD_LOG_INFO, "CSessionFex::CallExecute", "Pattern test OK\n");
        return 0;
    }
    if (word == kResultEyePassed) {
        callback(values, 32, word);
        FEX_LOG(VD_LOG_INFO, "CSessionFex::CallExecute", "eye Pattern test OK\n");
        return 0;
    }
    callback(values, 4, word);
    FEX_LOG(VD_LOG_INFO, "CSessionFex::CallExecute", "Pattern test FAIL\n");
    return -1;
}

// Joins the result-area reader once it has ended. The caller has closed the handle (or the read has
// returned), which ends a pending read; a transport that does not end it within the grace time leaves
// the reader running on its own state.
void CSessionFex::endReader() {
    if (!m_reader.joinable()) return;
    bool ended;
    {
        std::unique_lock<std::mutex> wait(m_readerState->mutex);
        ended =
            m_readerState->endedSignal.wait_for(wait, kReaderEndGrace, [&] { return m_readerState->ended; });
    }
    if (ended)
        m_reader.join();
    else
        m_reader.detach();
    m_readerState.reset();
}

}  // namespace vd::command
