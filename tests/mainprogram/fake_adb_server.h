#pragma once
// A minimal adb server on a loopback port for the main-window tests: it answers host:version and
// host:devices (with the list set by the test) in the adb server's framing, one request a connection.
#include <stdint.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

namespace vd::test {

class FakeAdbServer {
  public:
    FakeAdbServer() = default;
    ~FakeAdbServer();
    FakeAdbServer(const FakeAdbServer&) = delete;
    FakeAdbServer& operator=(const FakeAdbServer&) = delete;

    // Listens on 127.0.0.1 at a free port; false when it cannot.
    bool Start();
    uint16_t Port() const { return port_; }
    // The body of the host:devices answer: "serial\tstate\n" lines.
    void SetDevices(const std::string& lines);

  private:
    void Serve();
    void Answer(int fd);

    int listen_fd_ = -1;
    uint16_t port_ = 0;
    std::atomic<bool> stop_{false};
    std::thread thread_;
    std::mutex lock_;  // protects devices_
    std::string devices_;
};

}  // namespace vd::test
