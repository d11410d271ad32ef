#include "adb_socket.h"

#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

namespace lanyard {

int Deadline::remaining_ms() const {
    auto left =
        std::chrono::duration_cast<std::chrono::milliseconds>(end_ - std::chrono::steady_clock::now());
    return left.count() > 0 ? int(left.count()) : 0;
}

const char* AdbErrorText(AdbError error) {
    switch (error) {
        case AdbError::kNone:
            return "ok";
        case AdbError::kNoServer:
            return "no adb server";
        case AdbError::kTimeout:
            return "timed out";
        case AdbError::kIo:
            return "connection failed";
        case AdbError::kRefused:
            return "refused by the server";
        case AdbError::kProtocol:
            return "malformed answer";
        case AdbError::kTooLong:
            return "too long";
    }
    return "?";
}

AdbSocket::~AdbSocket() {
    Close();
}

AdbSocket::AdbSocket(AdbSocket&& other) noexcept : fd_(other.fd_) {
    other.fd_ = -1;
}

AdbSocket& AdbSocket::operator=(AdbSocket&& other) noexcept {
    if (this != &other) {
        Close();
        fd_ = other.fd_;
        other.fd_ = -1;
    }
    return *this;
}

void AdbSocket::Close() {
    if (fd_ >= 0) close(fd_);
    fd_ = -1;
}

AdbError AdbSocket::Wait(short events, const Deadline& deadline) {
    for (;;) {
        pollfd p{fd_, events, 0};
        int n = poll(&p, 1, deadline.remaining_ms());
        if (n > 0) return AdbError::kNone;  // errors and hang-ups show in the next call
        if (n == 0) return AdbError::kTimeout;
        if (errno != EINTR) return AdbError::kIo;
    }
}

AdbError AdbSocket::Connect(uint16_t port, const Deadline& deadline) {
    Close();
    fd_ = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0);
    if (fd_ < 0) return AdbError::kIo;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    if (connect(fd_, reinterpret_cast<const sockaddr*>(&address), sizeof address) == 0)
        return AdbError::kNone;
    if (errno == ECONNREFUSED) return AdbError::kNoServer;
    if (errno != EINPROGRESS) return AdbError::kIo;
    if (AdbError e = Wait(POLLOUT, deadline); e != AdbError::kNone) return e;
    int error = 0;
    socklen_t size = sizeof error;
    if (getsockopt(fd_, SOL_SOCKET, SO_ERROR, &error, &size) != 0) return AdbError::kIo;
    if (error == ECONNREFUSED) return AdbError::kNoServer;
    return error == 0 ? AdbError::kNone : AdbError::kIo;
}

AdbError AdbSocket::SendAll(std::string_view data, const Deadline& deadline) {
    while (!data.empty()) {
        ssize_t k = send(fd_, data.data(), data.size(), MSG_NOSIGNAL);
        if (k > 0) {
            data.remove_prefix(size_t(k));
            continue;
        }
        if (k < 0 && errno == EINTR) continue;
        if (k < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
            if (AdbError e = Wait(POLLOUT, deadline); e != AdbError::kNone) return e;
            continue;
        }
        return AdbError::kIo;
    }
    return AdbError::kNone;
}

AdbError AdbSocket::RecvExact(size_t size, std::string* out, const Deadline& deadline) {
    out->assign(size, '\0');
    size_t done = 0;
    while (done < size) {
        ssize_t k = recv(fd_, out->data() + done, size - done, 0);
        if (k > 0) {
            done += size_t(k);
            continue;
        }
        if (k == 0) return AdbError::kIo;  // closed before the whole field arrived
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return AdbError::kIo;
        if (AdbError e = Wait(POLLIN, deadline); e != AdbError::kNone) return e;
    }
    return AdbError::kNone;
}

AdbError AdbSocket::RecvToEnd(std::string* out, size_t limit, const Deadline& deadline) {
    char buffer[16384];
    for (;;) {
        ssize_t k = recv(fd_, buffer, sizeof buffer, 0);
        if (k > 0) {
            if (out->size() + size_t(k) > limit) return AdbError::kTooLong;
            out->append(buffer, size_t(k));
            continue;
        }
        if (k == 0) return AdbError::kNone;
        if (errno == EINTR) continue;
        if (errno != EAGAIN && errno != EWOULDBLOCK) return AdbError::kIo;
        if (AdbError e = Wait(POLLIN, deadline); e != AdbError::kNone) return e;
    }
}

}  // namespace lanyard
