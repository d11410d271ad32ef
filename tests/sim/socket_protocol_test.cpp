// The simulated devices' socket framing: the device side's message reader over a real socket.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <thread>
#include <vector>

#include "sim/socket_protocol.h"

namespace {

namespace wire = vd::sim::wire;

std::vector<uint8_t> Message(wire::RequestHeader header, const std::vector<uint8_t>& payload = {}) {
    std::vector<uint8_t> bytes(wire::kRequestHeaderSize);
    wire::EncodeRequest(header, bytes.data());
    bytes.insert(bytes.end(), payload.begin(), payload.end());
    return bytes;
}

struct SocketPair {
    int host = -1, device = -1;
    SocketPair() {
        int fds[2];
        EXPECT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
        host = fds[0];
        device = fds[1];
    }
    ~SocketPair() {
        close(host);
        close(device);
    }
};

// The host's bytes in writes of `chunk` bytes, then the end of the stream.
std::thread Write(int fd, std::vector<uint8_t> stream, size_t chunk) {
    return std::thread([fd, stream = std::move(stream), chunk] {
        for (size_t at = 0; at < stream.size(); at += chunk) {
            iovec iov{const_cast<uint8_t*>(stream.data()) + at, std::min(chunk, stream.size() - at)};
            if (!wire::SendAll(fd, &iov, 1)) return;
        }
        shutdown(fd, SHUT_WR);
    });
}

TEST(MessageReader, ReadsEveryMessageWhateverTheWritesCutThemInto) {
    std::vector<uint8_t> small(20), large(300u << 10);  // larger than one read-ahead
    for (size_t i = 0; i < large.size(); ++i) large[i] = static_cast<uint8_t>(i * 7 + (i >> 11));
    for (size_t i = 0; i < small.size(); ++i) small[i] = static_cast<uint8_t>(0xC0 + i);
    struct Expected {
        wire::RequestHeader header;
        const std::vector<uint8_t>* payload;
    } expected[] = {
        {{wire::kHello, 0, 0, 0}, nullptr},
        {{wire::kOut, 20, 0, 0}, &small},
        {{wire::kOut, static_cast<uint32_t>(large.size()), 0, 0}, &large},
        {{wire::kIn, 13, 1, wire::kTakeStatusAhead}, nullptr},
        {{wire::kOut, 0, 2, 0}, nullptr},
        {{wire::kPing, 0, 2, 0}, nullptr},
        {{wire::kOut, 20, 2, 0}, &small},
    };
    std::vector<uint8_t> stream;
    for (const Expected& e : expected) {
        auto bytes = Message(e.header, e.payload ? *e.payload : std::vector<uint8_t>{});
        stream.insert(stream.end(), bytes.begin(), bytes.end());
    }
    for (size_t chunk : {stream.size(), size_t{1000}, size_t{7}}) {
        SCOPED_TRACE(chunk);
        SocketPair sockets;
        std::thread writer = Write(sockets.host, stream, chunk);
        wire::MessageReader reader(sockets.device);
        for (const Expected& e : expected) {
            wire::RequestHeader header;
            const uint8_t* payload = nullptr;
            ASSERT_TRUE(reader.Next(&header, &payload));
            EXPECT_EQ(header.type, e.header.type);
            EXPECT_EQ(header.length, e.header.length);
            EXPECT_EQ(header.epoch, e.header.epoch);
            EXPECT_EQ(header.flags, e.header.flags);
            if (e.payload) {
                ASSERT_NE(payload, nullptr);
                EXPECT_EQ(std::vector<uint8_t>(payload, payload + header.length), *e.payload);
            }
        }
        wire::RequestHeader header;
        const uint8_t* payload = nullptr;
        EXPECT_FALSE(reader.Next(&header, &payload)) << "the end of the stream";
        writer.join();
    }
}

TEST(MessageReader, RefusesWhatNoDeviceAcceptsAndPayloadsCutShort) {
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
    } cases[] = {
        {"unknown type", Message({9, 0, 0, 0})},
        {"payload above the largest transfer", Message({wire::kOut, wire::kMaxTransfer + 1, 0, 0})},
        {"request above the largest transfer", Message({wire::kIn, wire::kMaxTransfer + 1, 0, 0})},
        {"length on a ping", Message({wire::kPing, 4, 0, 0})},
        {"unknown flag", Message({wire::kIn, 13, 0, 2})},
        {"flag on a transfer to the device", Message({wire::kOut, 0, 0, wire::kTakeStatusAhead})},
        {"payload cut short", Message({wire::kOut, 100, 0, 0}, std::vector<uint8_t>(60))},
        {"header cut short", std::vector<uint8_t>(wire::kRequestHeaderSize - 1)},
    };
    for (const Case& c : cases) {
        SocketPair sockets;
        std::thread writer = Write(sockets.host, c.bytes, c.bytes.size());
        wire::MessageReader reader(sockets.device);
        wire::RequestHeader header;
        const uint8_t* payload = nullptr;
        EXPECT_FALSE(reader.Next(&header, &payload)) << c.what;
        writer.join();
    }
}

}  // namespace
