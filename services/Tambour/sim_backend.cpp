// Backend for simulated devices: "sim:<name>" paths, one Unix stream socket per handle to the
// device's socket in the simulator folder (framing: sim/socket_protocol.h).
//
// Transfers to the device are pipelined: a send returns once its bytes are on the socket, and its
// answer is read with the next receive (or, after kMaxUnreadAnswers sends, by a ping). A send the
// device stalled or cut short is reported as the failure of that later call, and the device never
// sees the transfers sent after it (the framing's epochs), so a command, its data and its status
// cost one round trip, with the same outcome as waiting for every answer. A receive that ends a
// data phase also brings the status block when the device can give it at once (read-ahead); the
// next receive takes it from here.
#include <sys/socket.h>
#include <sys/uio.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <new>

#include "sim/sim_dir.h"
#include "sim/socket_protocol.h"
#include "transport_core.h"

namespace vd::tambour {

namespace {

namespace wire = vd::sim::wire;

struct SimLink : Link {
    int fd = -1;
    bool broken = false;  // the framing got out of step or the device left: every transfer fails
    uint32_t epoch = 0;   // advanced each time a failed send has been reported
    // Lengths of the sends whose answers are still unread, oldest first.
    uint32_t unread[wire::kMaxUnreadAnswers] = {};
    uint32_t unread_count = 0;
    // A status block the device sent ahead, for the next receive; dropped by a send.
    uint8_t ahead[wire::kMaxAhead] = {};
    uint32_t ahead_length = 0;
};

SimLink* Sim(Link* link) {
    return static_cast<SimLink*>(link);
}

int Broken(SimLink* l) {
    l->broken = true;
    return VD_FEX_ERR_IO;
}

int SendMessage(SimLink* l, uint32_t type, const void* payload, uint32_t length) {
    uint8_t header[wire::kRequestHeaderSize];
    uint32_t flags = type == wire::kIn ? uint32_t{wire::kTakeStatusAhead} : 0;
    wire::EncodeRequest({type, length, l->epoch, flags}, header);
    iovec iov[2] = {{header, sizeof header}, {const_cast<void*>(payload), type == wire::kOut ? length : 0}};
    return wire::SendAll(l->fd, iov, 2) ? VD_FEX_OK : Broken(l);
}

// Checks the answers of the unread sends: VD_FEX_OK when the device took each whole, else the
// first failure (VD_FEX_ERR_SHORT or _IO), the later ones having been skipped by the device.
int CheckSendAnswers(SimLink* l, const uint8_t* answers) {
    int failure = VD_FEX_OK;
    for (uint32_t i = 0; i < l->unread_count; ++i) {
        wire::AnswerHeader a = wire::DecodeAnswer(answers + i * wire::kAnswerHeaderSize);
        if (failure != VD_FEX_OK) {
            if (a.status != wire::kSkipped) return Broken(l);
        } else if (a.status == wire::kOk && a.count == l->unread[i]) {
            continue;
        } else if (a.status == wire::kOk && a.count < l->unread[i]) {
            failure = VD_FEX_ERR_SHORT;
        } else if (a.status == wire::kStall && a.count == 0) {
            failure = VD_FEX_ERR_IO;
        } else {
            return Broken(l);
        }
    }
    l->unread_count = 0;
    if (failure != VD_FEX_OK) ++l->epoch;
    return failure;
}

// Reads the answers of the unread sends and then the answer to the message just sent, with its
// data (at most `capacity` bytes into `data`) and a status block sent ahead. Returns a failure of
// an earlier send, or a broken link; else VD_FEX_OK with the last answer in *last, its data read
// whole and the status block kept in l->ahead.
int ReadAnswers(SimLink* l, wire::AnswerHeader* last, void* data, uint32_t capacity) {
    uint8_t answers[(wire::kMaxUnreadAnswers + 1) * wire::kAnswerHeaderSize];
    const size_t wanted = (l->unread_count + 1) * wire::kAnswerHeaderSize;
    auto* bytes = static_cast<uint8_t*>(data);
    size_t got = 0, got_data = 0;
    while (got < wanted) {  // the data that came with the answers lands in place at once
        iovec iov[2] = {{answers + got, wanted - got}, {bytes + got_data, capacity - got_data}};
        size_t n = wire::RecvSome(l->fd, iov, capacity > got_data ? 2 : 1);
        if (n == 0) return Broken(l);
        size_t to_answers = std::min(n, wanted - got);
        got += to_answers;
        got_data += n - to_answers;
    }
    if (int failure = CheckSendAnswers(l, answers)) {
        if (l->broken) return failure;
        wire::AnswerHeader skipped = wire::DecodeAnswer(answers + wanted - wire::kAnswerHeaderSize);
        return skipped.status == wire::kSkipped && got_data == 0 ? failure : Broken(l);
    }
    *last = wire::DecodeAnswer(answers + wanted - wire::kAnswerHeaderSize);
    uint32_t count = last->status == wire::kOk ? last->count : 0;
    // An answer longer than asked, a skip without a failure, a status block ahead of anything but
    // a whole data phase, or data cut off (the device left mid-transfer) end the link.
    bool ahead_fits = last->ahead == 0 || (count == capacity && last->ahead <= wire::kMaxAhead);
    if (last->status == wire::kSkipped || count > capacity || got_data > count || !ahead_fits)
        return Broken(l);
    if (got_data < count && !wire::RecvAll(l->fd, bytes + got_data, count - got_data)) return Broken(l);
    if (last->ahead > 0 && !wire::RecvAll(l->fd, l->ahead, last->ahead)) return Broken(l);
    l->ahead_length = last->ahead;
    return VD_FEX_OK;
}

// A receive served from the status block the device sent ahead: what the device would have
// given, a short transfer included, with the rest kept for the receive after.
int TakeAhead(SimLink* l, void* buffer, uint32_t length, uint32_t* count) {
    uint32_t n = std::min(length, l->ahead_length);
    std::memcpy(buffer, l->ahead, n);
    std::memmove(l->ahead, l->ahead + n, l->ahead_length - n);
    l->ahead_length -= n;
    *count = n;
    return n < length ? VD_FEX_ERR_SHORT : VD_FEX_OK;
}

// Collects the answers of every unread send.
int Ping(SimLink* l) {
    if (int rc = SendMessage(l, wire::kPing, nullptr, 0)) return rc;
    wire::AnswerHeader answer;
    if (int rc = ReadAnswers(l, &answer, nullptr, 0)) return rc;
    return answer.status == wire::kOk && answer.count == 0 ? VD_FEX_OK : Broken(l);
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
    uint8_t hello[wire::kRequestHeaderSize];
    wire::EncodeRequest({wire::kHello, 0, 0}, hello);
    iovec iov{hello, sizeof hello};
    uint8_t answer[wire::kAnswerHeaderSize];
    if (connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || !wire::SendAll(fd, &iov, 1) ||
        !wire::RecvAll(fd, answer, sizeof answer) || wire::DecodeAnswer(answer).status != wire::kOk) {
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

// *count is the bytes sent; a device that took fewer makes a later call fail (see above).
int Send(Link* link, const void* buffer, uint32_t length, uint32_t* count) {
    SimLink* l = Sim(link);
    if (length > wire::kMaxTransfer) return VD_FEX_ERR_ARGUMENT;
    if (l->broken) return VD_FEX_ERR_IO;
    l->ahead_length = 0;  // the device drops an unread status block too
    if (l->unread_count == wire::kMaxUnreadAnswers)
        if (int rc = Ping(l)) return rc;
    if (int rc = SendMessage(l, wire::kOut, buffer, length)) return rc;
    l->unread[l->unread_count++] = length;
    *count = length;
    return VD_FEX_OK;
}

int Recv(Link* link, void* buffer, uint32_t length, uint32_t* count) {
    SimLink* l = Sim(link);
    if (length > wire::kMaxTransfer) return VD_FEX_ERR_ARGUMENT;
    if (l->broken) return VD_FEX_ERR_IO;
    if (l->ahead_length > 0) return TakeAhead(l, buffer, length, count);
    if (int rc = SendMessage(l, wire::kIn, nullptr, length)) return rc;
    wire::AnswerHeader answer;
    if (int rc = ReadAnswers(l, &answer, buffer, length)) return rc;
    if (answer.status != wire::kOk) return VD_FEX_ERR_IO;  // stalled
    *count = answer.count;
    return answer.count < length ? VD_FEX_ERR_SHORT : VD_FEX_OK;
}

void Cancel(Link* link) {
    shutdown(Sim(link)->fd, SHUT_RDWR);  // wakes a blocked send or recv at once
}

void Close(Link* link) {
    close(Sim(link)->fd);
    delete Sim(link);
}

const Backend kSimBackend = {"sim", nullptr, Claims, Open, Send, Recv, Cancel, Close};

}  // namespace

const Backend* SimBackend() {
    return &kSimBackend;
}

}  // namespace vd::tambour
