#pragma once
// How USB bulk transfers travel over a simulated device's Unix stream socket: the one definition
// of the framing, used by the transport (host side) and the simulator's server (device side). The
// socket carries whole transfers, so the device sees the same transfer boundaries as on USB.
//
// Host to device, each message a 16-byte request header (little-endian fields, RequestHeader):
//   kHello  length 0: the open; the device answers kOk, or kRefused and closes the socket.
//           Always the first message of a connection, and the host waits for its answer.
//   kOut    followed by `length` bytes: one transfer to the device. Answer count = bytes the
//           device took (fewer than length: a short transfer).
//   kIn     `length` = bytes the host asks for: one transfer from the device. The answer is
//           followed by `count` bytes (count < length: a short transfer), then by `ahead` bytes
//           (see Status read-ahead).
//   kPing   length 0: touches no device state; answered kOk, count 0 (or kSkipped, below). Lets
//           the host collect the answers of earlier kOut messages without a transfer from the
//           device.
// Device to host, one 12-byte answer per message, in message order (AnswerHeader).
//
// Pipelining. The host need not wait for a kOut's answer before it sends the next message. The
// device holds kOut answers back and sends them, together with the answer in hand, when it
// answers a kIn, kPing or kHello; so one round trip carries a whole command/data/status exchange.
// A kOut that fails (kStall, or a short count) makes the device skip every later message of the
// same `epoch`: their payload is dropped unseen by the device and each is answered kSkipped.
// The host, once it has read the failing answer, reports it as the failure of the call in hand
// and sends its later messages with epoch + 1. So the device sees exactly the transfers it would
// have seen had the host waited for every answer and stopped at the first failure.
//
// Status read-ahead. A kIn with kTakeStatusAhead that ends a data phase whole may be answered
// with the status block that follows it as well (`ahead` bytes after the data), when the device
// can take it at once with the same outcome as later: no fault armed for it, no action waiting
// on it, the device not held (Device::TakeStatusAhead). The host hands those bytes to its next
// receive without asking the device, and drops them if it sends first (as the device drops an
// unread status block when a new transfer comes).
//
// A device that leaves the bus closes the socket, also in the middle of an answer's data.
#include <sys/types.h>
#include <sys/uio.h>

#include <cstddef>
#include <cstdint>
#include <vector>

namespace vd::sim::wire {

enum MessageType : uint32_t { kHello = 1, kOut = 2, kIn = 3, kPing = 4 };

enum AnswerStatus : uint32_t {
    kOk = 0,       // done; count = bytes moved
    kStall = 1,    // the device refused the transfer; count 0
    kRefused = 2,  // kHello only: the device refused the open
    kSkipped = 3,  // not given to the device: an earlier kOut of the same epoch failed; count 0
};

enum RequestFlags : uint32_t { kTakeStatusAhead = 1 };

inline constexpr size_t kRequestHeaderSize = 16;
inline constexpr size_t kAnswerHeaderSize = 12;
// Largest status block sent ahead (a status block is 13 bytes).
inline constexpr uint32_t kMaxAhead = 64;
// Largest transfer either side accepts (pieces are 64 KiB; room for larger raw transfers).
inline constexpr uint32_t kMaxTransfer = 16u << 20;
// Most kOut answers a host leaves unread before it collects them (with kPing). Bounds what the
// device holds back and what waits in the host's socket.
inline constexpr uint32_t kMaxUnreadAnswers = 32;

struct RequestHeader {
    uint32_t type = 0;    // MessageType
    uint32_t length = 0;  // kOut: payload bytes; kIn: bytes asked for; kHello, kPing: 0
    uint32_t epoch = 0;   // the host's failure epoch (see Pipelining); 0 in the first messages
    uint32_t flags = 0;   // kIn: RequestFlags; else 0
};

struct AnswerHeader {
    uint32_t status = kOk;  // AnswerStatus
    uint32_t count = 0;     // bytes moved (kIn: data bytes that follow this header)
    uint32_t ahead = 0;     // kIn only: status block bytes after the data (at most kMaxAhead)
};

void EncodeRequest(const RequestHeader& header, uint8_t out[kRequestHeaderSize]);
RequestHeader DecodeRequest(const uint8_t in[kRequestHeaderSize]);
void EncodeAnswer(const AnswerHeader& header, uint8_t out[kAnswerHeaderSize]);
AnswerHeader DecodeAnswer(const uint8_t in[kAnswerHeaderSize]);

// Socket I/O shared by both sides: EINTR is retried, SIGPIPE never raised.
// Sends every byte of `iov[0..count)` (the array is advanced in place); false when the peer is
// gone or the socket was shut down.
bool SendAll(int fd, iovec* iov, int count);
// Receives exactly `length` bytes; false at end of stream or on error.
bool RecvAll(int fd, void* buffer, size_t length);
// One receive into `iov[0..count)`: the bytes that came (> 0), or 0 at end of stream or on error.
size_t RecvSome(int fd, iovec* iov, int count);

// Reads request messages from a stream, several at a time when they are there: one receive
// takes in whatever the host has sent so far, and a payload that is still arriving is waited for
// in one receive. A payload stays where it was read (no copy) until the next call.
class MessageReader {
  public:
    explicit MessageReader(int fd) : fd_(fd) {}

    // The next message: its header, and its payload (kOut: header.length bytes; else none).
    // False at end of stream, on an error, or for a header no device accepts (an unknown type or
    // flag, a length above kMaxTransfer, or a length on a message that carries none).
    bool Next(RequestHeader* header, const uint8_t** payload);

  private:
    bool Fill(size_t wanted);  // makes `wanted` unread bytes available at begin_

    int fd_;
    std::vector<uint8_t> buffer_;
    size_t begin_ = 0;  // first unread byte
    size_t end_ = 0;    // one past the last byte read
};

// The answers a device holds back, sent in one go with the answer in hand (Pipelining).
class AnswerQueue {
  public:
    void Hold(const AnswerHeader& answer);
    // Sends the held answers, then `last` (when given) followed by `data` and `ahead`; false
    // when the host is gone. The queue is empty afterwards either way.
    bool Send(int fd, const AnswerHeader* last = nullptr, const void* data = nullptr, size_t length = 0,
              const void* ahead = nullptr, size_t ahead_length = 0);

  private:
    std::vector<uint8_t> held_;
};

}  // namespace vd::sim::wire
