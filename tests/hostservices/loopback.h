#pragma once
// Loopback TCP helpers for the fakes of the tests: a listener on 127.0.0.1 with an ephemeral port,
// and reads that never wait past their time-out.
#include <stdint.h>

#include <string>

namespace hostservices_test {

class LoopbackListener {
  public:
    LoopbackListener();  // listens on 127.0.0.1, port chosen by the system
    ~LoopbackListener();
    LoopbackListener(const LoopbackListener&) = delete;
    LoopbackListener& operator=(const LoopbackListener&) = delete;

    uint16_t port() const { return port_; }
    // The next connection, or -1 after `timeout_ms`. The caller closes it.
    int Accept(int timeout_ms);

  private:
    int fd_ = -1;
    uint16_t port_ = 0;
};

// Reads exactly `size` bytes; false on close, error or time-out.
bool ReadExact(int fd, size_t size, std::string* out, int timeout_ms);
// Reads until "\r\n\r\n" and then Content-Length more bytes (a whole HTTP request).
bool ReadHttpRequest(int fd, std::string* out, int timeout_ms);
bool WriteAll(int fd, const std::string& data);
// A port on 127.0.0.1 on which nothing listens (bound, then released).
uint16_t UnusedLoopbackPort();

}  // namespace hostservices_test
