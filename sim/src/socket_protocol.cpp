// The socket framing of simulated devices, both sides' share of it (sim/socket_protocol.h).
#include "sim/socket_protocol.h"

#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

#include "vd/le.h"

namespace vd::sim::wire {

namespace {
// Room for several small messages and a 64 KiB piece with its neighbours in one receive.
constexpr size_t kReadAhead = 256u << 10;
}  // namespace

// Writes four 32-bit little-endian words at offsets 0, 4, 8 and 12, whatever the machine's byte
// order: a length of 512 goes out as 00 02 00 00. DecodeRequest must keep to the same offsets.
void EncodeRequest(const RequestHeader& header, uint8_t out[kRequestHeaderSize]) {
    vd_put_le32(out, header.type);
    vd_put_le32(out + 4, header.length);
    vd_put_le32(out + 8, header.epoch);
    vd_put_le32(out + 12, header.flags);
}

RequestHeader DecodeRequest(const uint8_t in[kRequestHeaderSize]) {
    return {vd_le32(in), vd_le32(in + 4), vd_le32(in + 8), vd_le32(in + 12)};
}

void EncodeAnswer(const AnswerHeader& header, uint8_t out[kAnswerHeaderSize]) {
    vd_put_le32(out, header.status);
    vd_put_le32(out + 4, header.count);
    vd_put_le32(out + 8, header.ahead);
}

AnswerHeader DecodeAnswer(const uint8_t in[kAnswerHeaderSize]) {
    return {vd_le32(in), vd_le32(in + 4), vd_le32(in + 8)};
}

// Hands all buffers to sendmsg together and carries on after a short send. It advances the
// caller's iov entries as it goes, so the array cannot be used again afterwards.
bool SendAll(int fd, iovec* iov, int count) {
    // Empty leading entries go first: if nothing at all is left to send, the result is true
    // without a call, where a sendmsg of 0 bytes would count as a failure.
    while (count > 0 && iov->iov_len == 0) {
        ++iov;
        --count;
    }
    while (count > 0) {
        msghdr msg{};
        msg.msg_iov = iov;
        msg.msg_iovlen = static_cast<size_t>(count);
        ssize_t n = sendmsg(fd, &msg, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        auto left = static_cast<size_t>(n);
        // Passes over buffers sent whole, then shortens the partly sent one. With lengths 12, 12
        // and 100 and n = 20, the first is dropped, left becomes 8, and the second keeps its last
        // 4 bytes.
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

bool RecvAll(int fd, void* buffer, size_t length) {
    auto* p = static_cast<uint8_t*>(buffer);
    while (length > 0) {
        // A signal can cut MSG_WAITALL short, hence the loop. A result of 0 means the peer closed
        // before all bytes came.
        ssize_t n = recv(fd, p, length, MSG_WAITALL);
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) return false;
        p += n;
        length -= static_cast<size_t>(n);
    }
    return true;
}

// End of stream and a receive error both give 0, so the caller cannot tell them apart.
size_t RecvSome(int fd, iovec* iov, int count) {
    for (;;) {
        msghdr msg{};
        msg.msg_iov = iov;
        msg.msg_iovlen = static_cast<size_t>(count);
        ssize_t n = recvmsg(fd, &msg, 0);
        if (n < 0 && errno == EINTR) continue;
        return n > 0 ? static_cast<size_t>(n) : 0;
    }
}

// Makes at least `wanted` unread bytes available between begin_ and end_. It may move or grow the
// buffer, which ends the life of payload pointers handed out earlier.
bool MessageReader::Fill(size_t wanted) {
    if (end_ - begin_ >= wanted) return true;
    if (begin_ == end_) begin_ = end_ = 0;
    // With a 262144-byte buffer, 4 unread bytes at 262140 and 16 wanted, those 4 bytes move to the
    // front. Afterwards `wanted` bytes fit from begin_, so the room behind end_ is never zero.
    if (buffer_.size() - begin_ < wanted) {
        if (begin_ > 0) std::memmove(buffer_.data(), buffer_.data() + begin_, end_ - begin_);
        end_ -= begin_;
        begin_ = 0;
        if (buffer_.size() < wanted) buffer_.resize(std::max(wanted, kReadAhead));
    }
    // Whatever has arrived, up to the room there is; then the rest of this message only, since
    // the host may be waiting for an answer before it sends more.
    iovec room{buffer_.data() + end_, buffer_.size() - end_};
    size_t n = RecvSome(fd_, &room, 1);
    if (n == 0) return false;
    end_ += n;
    if (end_ - begin_ >= wanted) return true;
    size_t missing = wanted - (end_ - begin_);
    if (!RecvAll(fd_, buffer_.data() + end_, missing)) return false;
    end_ += missing;
    return true;
}

// False stands for a closed or failed stream as well as for a malformed request. The payload
// points into buffer_ and is good only until the next call.
bool MessageReader::Next(RequestHeader* header, const uint8_t** payload) {
    *payload = nullptr;
    if (!Fill(kRequestHeaderSize)) return false;
    *header = DecodeRequest(buffer_.data() + begin_);
    begin_ += kRequestHeaderSize;
    switch (header->type) {
        case kHello:
        case kPing:
            return header->length == 0 && header->flags == 0;
        // An IN request only names the length it wants, so no payload is read for it.
        case kIn:
            return header->length <= kMaxTransfer && (header->flags & ~uint32_t{kTakeStatusAhead}) == 0;
        case kOut:
            break;
        default:
            return false;
    }
    // The length is checked before Fill, which is therefore never asked for more than
    // kMaxTransfer. The payload address is taken after Fill, since Fill may move the data.
    if (header->flags != 0 || header->length > kMaxTransfer || !Fill(header->length)) return false;
    *payload = buffer_.data() + begin_;
    begin_ += header->length;
    return true;
}

void AnswerQueue::Hold(const AnswerHeader& answer) {
    size_t at = held_.size();
    held_.resize(at + kAnswerHeaderSize);
    EncodeAnswer(answer, held_.data() + at);
}

// Sends the held answers first, in the order they were held, then `last` with its data and the
// bytes ahead. With a null `last` the other three entries have length 0 and only held answers go
// out.
bool AnswerQueue::Send(int fd, const AnswerHeader* last, const void* data, size_t length, const void* ahead,
                       size_t ahead_length) {
    uint8_t header[kAnswerHeaderSize];
    if (last) EncodeAnswer(*last, header);
    iovec iov[4] = {{held_.data(), held_.size()},
                    {header, last ? sizeof header : 0},
                    {const_cast<void*>(data), last ? length : 0},
                    {const_cast<void*>(ahead), last ? ahead_length : 0}};
    bool sent = SendAll(fd, iov, 4);
    // Cleared after a failure too, so held answers are not tried a second time.
    held_.clear();
    return sent;
}

}  // namespace vd::sim::wire
