#include "loopback.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdlib.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>

namespace hostservices_test {

namespace {

int BindLoopback(uint16_t* port) {
    int fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t size = sizeof a;
    if (fd < 0 || bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
        getsockname(fd, reinterpret_cast<sockaddr*>(&a), &size) != 0) {
        if (fd >= 0) close(fd);
        return -1;
    }
    *port = ntohs(a.sin_port);
    return fd;
}

bool WaitReadable(int fd, std::chrono::steady_clock::time_point end) {
    for (;;) {
        auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
        pollfd p{fd, POLLIN, 0};
        int n = poll(&p, 1, left.count() > 0 ? int(left.count()) : 0);
        if (n < 0 && errno == EINTR) continue;
        return n > 0;
    }
}

}  // namespace

LoopbackListener::LoopbackListener() {
    fd_ = BindLoopback(&port_);
    if (fd_ >= 0 && listen(fd_, 16) != 0) {
        close(fd_);
        fd_ = -1;
    }
}

LoopbackListener::~LoopbackListener() {
    if (fd_ >= 0) close(fd_);
}

int LoopbackListener::Accept(int timeout_ms) {
    if (fd_ < 0) return -1;
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    if (!WaitReadable(fd_, end)) return -1;
    return accept4(fd_, nullptr, nullptr, SOCK_CLOEXEC);
}

bool ReadExact(int fd, size_t size, std::string* out, int timeout_ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    out->clear();
    char buffer[4096];
    while (out->size() < size) {
        if (!WaitReadable(fd, end)) return false;
        size_t want = std::min(sizeof buffer, size - out->size());
        ssize_t k = recv(fd, buffer, want, 0);
        if (k <= 0) return false;
        out->append(buffer, size_t(k));
    }
    return true;
}

bool ReadHttpRequest(int fd, std::string* out, int timeout_ms) {
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
    out->clear();
    char buffer[4096];
    size_t header_end = std::string::npos;
    size_t total = 0;
    for (;;) {
        if (header_end == std::string::npos && (header_end = out->find("\r\n\r\n")) != std::string::npos) {
            size_t at = out->find("Content-Length: ");
            size_t length = at == std::string::npos ? 0 : strtoul(out->c_str() + at + 16, nullptr, 10);
            total = header_end + 4 + length;
        }
        if (header_end != std::string::npos && out->size() >= total) return true;
        if (!WaitReadable(fd, end)) return false;
        ssize_t k = recv(fd, buffer, sizeof buffer, 0);
        if (k <= 0) return false;
        out->append(buffer, size_t(k));
    }
}

bool WriteAll(int fd, const std::string& data) {
    size_t done = 0;
    while (done < data.size()) {
        ssize_t k = send(fd, data.data() + done, data.size() - done, MSG_NOSIGNAL);
        if (k <= 0) return false;
        done += size_t(k);
    }
    return true;
}

uint16_t UnusedLoopbackPort() {
    uint16_t port = 0;
    int fd = BindLoopback(&port);
    if (fd >= 0) close(fd);
    return port;
}

}  // namespace hostservices_test
