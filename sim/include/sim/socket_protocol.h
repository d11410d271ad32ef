#pragma once
// How USB bulk transfers travel over a simulated device's Unix stream socket. The socket carries
// whole transfers, so the device sees the same transfer boundaries as on USB.
//
// Host to device, each message an 8-byte header {u32 type, u32 length} (little-endian):
//   kHello  length 0: the open; the device answers kOk, or kRefused and closes the socket.
//           Always the first message of a connection.
//   kOut    followed by `length` bytes: one transfer to the device. Answer: {status, count}
//           with count = bytes the device took (fewer than length: a short transfer).
//   kIn     `length` = bytes the host asks for: one transfer from the device. Answer: {status,
//           count} followed by count bytes (count < length: a short transfer).
// Device to host: the 8-byte answer {u32 status, u32 count} (plus data for kIn).
//   status kOk, kStall (the device refused the transfer; count 0), kRefused (kHello only).
//   A device that leaves the bus closes the socket, also in the middle of an answer's data.
#include <cstdint>

namespace vd::sim::wire {

enum MessageType : uint32_t { kHello = 1, kOut = 2, kIn = 3 };
enum AnswerStatus : uint32_t { kOk = 0, kStall = 1, kRefused = 2 };

inline constexpr size_t kHeaderSize = 8;
// Largest transfer either side accepts (pieces are 64 KiB; room for larger raw transfers).
inline constexpr uint32_t kMaxTransfer = 16u << 20;

}  // namespace vd::sim::wire
