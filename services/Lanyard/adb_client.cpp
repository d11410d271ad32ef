#include "adb_client.h"

#include <stdlib.h>

#include <mutex>
#include <thread>

#include "adb_protocol.h"
#include "lanyard_log.h"
#include "platform/process.h"

namespace lanyard {

namespace {

constexpr uint32_t kStartServerTimeoutMs = 20000;
constexpr int kReconnectTimeoutMs = 3000;

// Reads a length-prefixed text ("000bhello world").
AdbError ReadLengthPrefixed(AdbSocket& socket, std::string* text, const Deadline& deadline) {
    std::string digits;
    if (AdbError e = socket.RecvExact(4, &digits, deadline); e != AdbError::kNone) return e;
    std::optional<size_t> length = ParseLength(digits);
    if (!length) return AdbError::kProtocol;
    return socket.RecvExact(*length, text, deadline);
}

}  // namespace

AdbSettings AdbSettings::FromEnvironment() {
    AdbSettings s;
    if (const char* port = getenv("ANDROID_ADB_SERVER_PORT"); port && *port) {
        char* end = nullptr;
        long value = strtol(port, &end, 10);
        if (*end == '\0' && value > 0 && value <= 65535) s.port = uint16_t(value);
    }
    if (const char* program = getenv("VD_ADB_PROGRAM"); program && *program) s.program = program;
    return s;
}

std::string AdbSettings::PortVariable() const {
    return "ANDROID_ADB_SERVER_PORT=" + std::to_string(port);
}

bool AdbClient::StartServer() {
    // One start at a time: two callers that find no server must not race two servers onto the port.
    static std::mutex start_lock;
    std::lock_guard<std::mutex> guard(start_lock);
    VdProcessOptions options;
    options.argv = {settings_.program, "start-server"};
    options.env = {settings_.PortVariable()};
    options.merge_stderr = true;
    options.timeout_ms = kStartServerTimeoutMs;
    VdProcessResult r = vd_process_run(options);
    if (!r.ok()) {
        VD_LOG(LanyardLog(), VD_LOG_ERROR, "adb_client.cpp", "AdbClient::StartServer",
               "\"%s start-server\" failed (started %d, exit %d, timed out %d): %s",
               settings_.program.c_str(), int(r.started), r.exit_code, int(r.timed_out), r.output.c_str());
        return false;
    }
    VD_LOG(LanyardLog(), VD_LOG_INFO, "adb_client.cpp", "AdbClient::StartServer",
           "adb server started on port %u", unsigned(settings_.port));
    return true;
}

AdbError AdbClient::Open(AdbSocket* socket, const Deadline& deadline) {
    AdbError e = socket->Connect(settings_.port, deadline);
    if (e != AdbError::kNoServer) return e;
    if (!StartServer()) return AdbError::kNoServer;
    // The server may take a moment to listen after its starter has returned.
    Deadline reconnect(kReconnectTimeoutMs);
    for (;;) {
        e = socket->Connect(settings_.port, deadline);
        if (e != AdbError::kNoServer || reconnect.remaining_ms() == 0 || deadline.remaining_ms() == 0)
            return e;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
}

AdbError AdbClient::Request(AdbSocket& socket, std::string_view service, std::string* failure,
                            const Deadline& deadline) {
    std::optional<std::string> request = EncodeRequest(service);
    if (!request) return AdbError::kTooLong;
    if (AdbError e = socket.SendAll(*request, deadline); e != AdbError::kNone) return e;
    std::string status;
    if (AdbError e = socket.RecvExact(4, &status, deadline); e != AdbError::kNone) return e;
    if (status == "OKAY") return AdbError::kNone;
    if (status != "FAIL") return AdbError::kProtocol;
    if (AdbError e = ReadLengthPrefixed(socket, failure, deadline); e != AdbError::kNone) return e;
    return AdbError::kRefused;
}

AdbReply AdbClient::HostQuery(std::string_view service, const Deadline& deadline) {
    AdbReply reply;
    AdbSocket socket;
    if ((reply.error = Open(&socket, deadline)) != AdbError::kNone) return reply;
    if ((reply.error = Request(socket, service, &reply.text, deadline)) != AdbError::kNone) return reply;
    reply.error = ReadLengthPrefixed(socket, &reply.text, deadline);
    return reply;
}

AdbReply AdbClient::DeviceService(std::string_view transport, std::string_view service, size_t limit,
                                  const Deadline& deadline) {
    AdbReply reply;
    AdbSocket socket;
    if ((reply.error = Open(&socket, deadline)) != AdbError::kNone) return reply;
    if ((reply.error = Request(socket, transport, &reply.text, deadline)) != AdbError::kNone) return reply;
    if ((reply.error = Request(socket, service, &reply.text, deadline)) != AdbError::kNone) return reply;
    reply.error = socket.RecvToEnd(&reply.text, limit, deadline);
    return reply;
}

}  // namespace lanyard
