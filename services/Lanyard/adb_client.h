#pragma once
// The client side of the adb server: host queries, device services over a transport, and starting
// the server with "adb start-server" when nothing listens on its port.
#include <stdint.h>

#include <string>
#include <string_view>

#include "adb_socket.h"
#include "vd/adb.h"

namespace lanyard {

// Where the server and the adb program are; read from the environment at each call.
//   ANDROID_ADB_SERVER_PORT: the server's TCP port on 127.0.0.1 (adb's own setting; default 5037).
//   VD_ADB_PROGRAM: the adb program, a path or a name looked up in PATH (default "adb").
struct AdbSettings {
    uint16_t port = 5037;
    std::string program = "adb";
    static AdbSettings FromEnvironment();
    // "ANDROID_ADB_SERVER_PORT=<port>" for a child adb program, so it talks to the same server.
    std::string PortVariable() const;
};

// The outcome of one exchange: the answer's text (for kRefused the server's message).
struct AdbReply {
    AdbError error = AdbError::kNone;
    std::string text;
    bool ok() const { return error == AdbError::kNone; }
};

class AdbClient {
  public:
    explicit AdbClient(AdbSettings settings) : settings_(std::move(settings)) {}

    // Connects to the server; when nothing listens, starts it once and connects again.
    AdbError Open(AdbSocket* socket, const Deadline& deadline);
    // A host query with a length-prefixed answer ("host:version", "host:devices").
    AdbReply HostQuery(std::string_view service, const Deadline& deadline);
    // Picks a device ("host:transport:SERIAL", "host:transport-any", ...) and runs a device service
    // ("shell:ls") on it; the answer is the service's stream up to its end, at most `limit` bytes.
    AdbReply DeviceService(std::string_view transport, std::string_view service, size_t limit,
                           const Deadline& deadline);
    // Runs "adb start-server" for our port; true when it exited with 0.
    bool StartServer();

  private:
    // Sends one request and reads its OKAY (kNone) or FAIL (kRefused, message in `failure`).
    AdbError Request(AdbSocket& socket, std::string_view service, std::string* failure,
                     const Deadline& deadline);

    AdbSettings settings_;
};

}  // namespace lanyard
