#include "fake_adb_server.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <stdio.h>
#include <sys/socket.h>
#include <unistd.h>

namespace vd::test {

namespace {

bool ReadExact(int fd, size_t size, std::string* out) {
    out->clear();
    while (out->size() < size) {
        char buffer[256];
        ssize_t n = read(fd, buffer, std::min(sizeof buffer, size - out->size()));
        if (n <= 0) return false;
        out->append(buffer, static_cast<size_t>(n));
    }
    return true;
}

void WriteAll(int fd, const std::string& text) {
    size_t done = 0;
    while (done < text.size()) {
        ssize_t n = write(fd, text.data() + done, text.size() - done);
        if (n <= 0) return;
        done += static_cast<size_t>(n);
    }
}

std::string Framed(const std::string& body) {
    char length[8];
    snprintf(length, sizeof length, "%04zx", body.size());
    return "OKAY" + std::string(length) + body;
}

}  // namespace

FakeAdbServer::~FakeAdbServer() {
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (listen_fd_ >= 0) close(listen_fd_);
}

bool FakeAdbServer::Start() {
    listen_fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (listen_fd_ < 0) return false;
    sockaddr_in addr{};
    addr.sin_family = AF_INET;
    addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    socklen_t length = sizeof addr;
    if (bind(listen_fd_, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        listen(listen_fd_, 8) != 0 ||
        getsockname(listen_fd_, reinterpret_cast<sockaddr*>(&addr), &length) != 0)
        return false;
    port_ = ntohs(addr.sin_port);
    thread_ = std::thread(&FakeAdbServer::Serve, this);
    return true;
}

void FakeAdbServer::SetDevices(const std::string& lines) {
    std::lock_guard<std::mutex> guard(lock_);
    devices_ = lines;
}

void FakeAdbServer::Serve() {
    while (!stop_) {
        pollfd p{listen_fd_, POLLIN, 0};
        if (poll(&p, 1, 50) <= 0) continue;
        int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_CLOEXEC);
        if (fd < 0) continue;
        Answer(fd);
        close(fd);
    }
}

void FakeAdbServer::Answer(int fd) {
    std::string digits, request;
    if (!ReadExact(fd, 4, &digits)) return;
    size_t size = strtoul(digits.c_str(), nullptr, 16);
    if (!ReadExact(fd, size, &request)) return;
    if (request == "host:version") {
        WriteAll(fd, Framed("0029"));
    } else if (request == "host:devices") {
        std::lock_guard<std::mutex> guard(lock_);
        WriteAll(fd, Framed(devices_));
    } else {
        std::string reason = "unsupported";
        char length[8];
        snprintf(length, sizeof length, "%04zx", reason.size());
        WriteAll(fd, "FAIL" + std::string(length) + reason);
    }
}

}  // namespace vd::test
