// Backend for simulated devices: "sim:<name>" paths, one Unix stream socket per handle to the
// device's socket in the simulator folder (framing: sim/socket_protocol.h).
#include <poll.h>
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <new>

#include "sim/sim_dir.h"
#include "sim/socket_protocol.h"
#include "transport_core.h"
#include "vd/le.h"

namespace vd::tambour {

namespace {

struct SimLink : Link {
    int fd = -1;
    bool broken = false;  // the framing got out of step: every later transfer fails
};

SimLink* Sim(Link* link) {
    return static_cast<SimLink*>(link);
}
int Fd(Link* link) {
    return Sim(link)->fd;
}

namespace wire = vd::sim::wire;

bool ReadAll(int fd, void* buffer, size_t length) {
    auto* p = static_cast<uint8_t*>(buffer);
    while (length > 0) {
        ssize_t n = recv(fd, p, length, MSG_WAITALL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

bool WriteAll(int fd, iovec* iov, int count) {
    while (count > 0) {
        msghdr msg{};
        msg.msg_iov = iov;
        msg.msg_iovlen = static_cast<size_t>(count);
        ssize_t n = sendmsg(fd, &msg, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        auto left = static_cast<size_t>(n);
        while (count > 0 && left >= iov->iov_len) {
            left -= iov->iov_len;
            ++iov;
            --count;
        }
        if (count > 0) {
            iov->iov_base = static_cast<uint8_t*>(iov->iov_base) + left;
            iov->iov_len -= left;
        }
    }
    return true;
}

// Sends a message header (and payload) and reads the device's answer header.
int Exchange(int fd, uint32_t type, uint32_t length, const void* payload, uint32_t* status, uint32_t* count) {
    uint8_t header[wire::kHeaderSize];
    vd_put_le32(header, type);
    vd_put_le32(header + 4, length);
    iovec iov[2] = {{header, sizeof header}, {const_cast<void*>(payload), payload ? length : 0}};
    if (!WriteAll(fd, iov, payload && length ? 2 : 1)) return VD_FEX_ERR_IO;
    uint8_t answer[wire::kHeaderSize];
    if (!ReadAll(fd, answer, sizeof answer)) return VD_FEX_ERR_IO;  // the device went away
    *status = vd_le32(answer);
    *count = vd_le32(answer + 4);
    return VD_FEX_OK;
}

bool Claims(const char* path) {
    return vd::sim::IsSimDevicePath(path);
}

int Open(const void*, const char* path, Link** link) {
    std::string socket_path = vd::sim::SocketPathFor(path);
    if (socket_path.empty()) return VD_FEX_ERR_ARGUMENT;
    int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return VD_FEX_ERR_NO_MEMORY;
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::memcpy(addr.sun_path, socket_path.c_str(), socket_path.size() + 1);
    int size = 1 << 20;
    setsockopt(fd, SOL_SOCKET, SO_SNDBUF, &size, sizeof size);
    setsockopt(fd, SOL_SOCKET, SO_RCVBUF, &size, sizeof size);
    uint32_t status = wire::kRefused, count = 0;
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 ||
        Exchange(fd, wire::kHello, 0, nullptr, &status, &count) != VD_FEX_OK || status != wire::kOk) {
        close(fd);
        return VD_FEX_ERR_NO_DEVICE;
    }
    auto* l = new (std::nothrow) SimLink;
    if (!l) {
        close(fd);
        return VD_FEX_ERR_NO_MEMORY;
    }
    l->fd = fd;
    *link = l;
    return VD_FEX_OK;
}

int Send(Link* link, const void* buffer, uint32_t length, uint32_t* count) {
    if (length > wire::kMaxTransfer) return VD_FEX_ERR_ARGUMENT;
    if (Sim(link)->broken) return VD_FEX_ERR_IO;
    uint32_t status = 0;
    if (int rc = Exchange(Fd(link), wire::kOut, length, buffer, &status, count)) {
        Sim(link)->broken = true;
        return rc;
    }
    if (status != wire::kOk) return VD_FEX_ERR_IO;  // stalled
    if (*count > length) {
        Sim(link)->broken = true;
        *count = 0;
        return VD_FEX_ERR_IO;
    }
    return *count < length ? VD_FEX_ERR_SHORT : VD_FEX_OK;
}

int Recv(Link* link, void* buffer, uint32_t length, uint32_t* count) {
    if (length > wire::kMaxTransfer) return VD_FEX_ERR_ARGUMENT;
    if (Sim(link)->broken) return VD_FEX_ERR_IO;
    uint32_t status = 0, announced = 0;
    int rc = Exchange(Fd(link), wire::kIn, length, nullptr, &status, &announced);
    if (rc == VD_FEX_OK && status != wire::kOk) return VD_FEX_ERR_IO;  // stalled
    // An answer longer than asked, or one cut off (the device left mid-transfer), ends the link.
    if (rc != VD_FEX_OK || announced > length || !ReadAll(Fd(link), buffer, announced)) {
        Sim(link)->broken = true;
        return VD_FEX_ERR_IO;
    }
    *count = announced;
    return announced < length ? VD_FEX_ERR_SHORT : VD_FEX_OK;
}

void Cancel(Link* link) {
    shutdown(Fd(link), SHUT_RDWR);
}  // wakes a blocked send or recv at once

void Close(Link* link) {
    close(Fd(link));
    delete Sim(link);
}

const Backend kSimBackend = {"sim", nullptr, Claims, Open, Send, Recv, Cancel, Close};

}  // namespace

const Backend* SimBackend() {
    return &kSimBackend;
}

}  // namespace vd::tambour
