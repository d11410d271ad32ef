#pragma once
// A TCP connection to the adb server on the loopback address, every wait bounded by a deadline.
#include <stdint.h>

#include <chrono>
#include <string>
#include <string_view>

namespace lanyard {

// The moment a whole exchange must be over.
class Deadline {
  public:
    explicit Deadline(int timeout_ms)
        : end_(std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms)) {}
    // Milliseconds left, 0 once passed.
    int remaining_ms() const;

  private:
    std::chrono::steady_clock::time_point end_;
};

// How an exchange with the server ended.
enum class AdbError {
    kNone,
    kNoServer,  // nothing listens on the port
    kTimeout,   // the deadline passed
    kIo,        // the connection failed or closed early
    kRefused,   // the server answered FAIL (its message goes with it)
    kProtocol,  // the answer was not in the protocol's form
    kTooLong,   // a request or an answer beyond its limit
};
const char* AdbErrorText(AdbError error);

class AdbSocket {
  public:
    AdbSocket() = default;
    ~AdbSocket();
    AdbSocket(AdbSocket&& other) noexcept;
    AdbSocket& operator=(AdbSocket&& other) noexcept;
    AdbSocket(const AdbSocket&) = delete;
    AdbSocket& operator=(const AdbSocket&) = delete;

    // Connects to 127.0.0.1:port.
    AdbError Connect(uint16_t port, const Deadline& deadline);
    AdbError SendAll(std::string_view data, const Deadline& deadline);
    // Reads exactly `size` bytes into `out` (replacing it).
    AdbError RecvExact(size_t size, std::string* out, const Deadline& deadline);
    // Appends everything up to the peer's close to `out`; kTooLong past `limit` bytes in all. On an
    // error `out` keeps what had arrived.
    AdbError RecvToEnd(std::string* out, size_t limit, const Deadline& deadline);

  private:
    // Waits for `events` on the socket; kNone when ready.
    AdbError Wait(short events, const Deadline& deadline);
    void Close();

    int fd_ = -1;
};

}  // namespace lanyard
