// A connection to the host on 127.0.0.1 that sends exactly the bytes a test
// writes (an HTTP request cut short, an upgrade with a hello in the same
// write, WebSocket frames of our own making), and reads the host's messages
// back from the raw bytes. Every wait is bounded.
#pragma once

#include "net/protocol.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>

namespace nettest {

class RawConnection {
public:
    explicit RawConnection(unsigned short port) {
        fd_ = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd_ < 0) throw std::runtime_error("raw connection: no socket");
        sockaddr_in to{};
        to.sin_family = AF_INET;
        to.sin_port = htons(port);
        to.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        if (::connect(fd_, reinterpret_cast<const sockaddr*>(&to), sizeof to) != 0) {
            ::close(fd_);
            throw std::runtime_error("raw connection: connect failed");
        }
    }
    ~RawConnection() {
        if (fd_ >= 0) ::close(fd_);
    }
    RawConnection(const RawConnection&) = delete;
    RawConnection& operator=(const RawConnection&) = delete;

    // False once the host has closed its side (or reset it).
    bool write(const std::string& bytes) {
        std::size_t at = 0;
        while (at < bytes.size()) {
            const ssize_t n = ::send(fd_, bytes.data() + at, bytes.size() - at, MSG_NOSIGNAL);
            if (n <= 0) return false;
            at += std::size_t(n);
        }
        return true;
    }

    // Reads what comes within `wait`: false when the host closed the
    // connection, true when it is still open at the end.
    bool readFor(std::chrono::milliseconds wait) {
        const auto end = std::chrono::steady_clock::now() + wait;
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0) return true;
            if (!readSome(left)) return false;
        }
    }

    // Reads until the host's messages (after the upgrade's response) hold
    // one of `type`, the connection ends, or `wait` passes.
    std::optional<net::HostMessage> until(net::HostMessage::Type type, std::chrono::milliseconds wait) {
        const auto end = std::chrono::steady_clock::now() + wait;
        for (;;) {
            while (auto m = nextMessage())
                if (m->type == type) return m;
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(end - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !readSome(left)) return std::nullopt;
        }
    }

    const std::string& received() const { return in_; }

private:
    // False at the end of the connection.
    bool readSome(std::chrono::milliseconds wait) {
        pollfd p{fd_, POLLIN, 0};
        if (::poll(&p, 1, int(wait.count())) <= 0) return true;
        char bytes[4096];
        const ssize_t n = ::recv(fd_, bytes, sizeof bytes, 0);
        if (n <= 0) return false;
        in_.append(bytes, std::size_t(n));
        return true;
    }

    // The next whole message of the host's (unmasked, unfragmented frames
    // after the HTTP response), control frames passed over.
    std::optional<net::HostMessage> nextMessage() {
        if (!pastResponse_) {
            const auto end = in_.find("\r\n\r\n", at_);
            if (end == std::string::npos) return std::nullopt;
            at_ = end + 4;
            pastResponse_ = true;
        }
        while (in_.size() >= at_ + 2) {
            const std::uint8_t opcode = std::uint8_t(in_[at_]) & 0x0f;
            std::uint64_t length = std::uint8_t(in_[at_ + 1]) & 0x7f;
            std::size_t head = 2;
            if (length == 126) {
                if (in_.size() < at_ + 4) return std::nullopt;
                length = (std::uint64_t(std::uint8_t(in_[at_ + 2])) << 8) | std::uint8_t(in_[at_ + 3]);
                head = 4;
            } else if (length == 127) {
                if (in_.size() < at_ + 10) return std::nullopt;
                length = 0;
                for (int i = 0; i < 8; ++i) length = (length << 8) | std::uint8_t(in_[at_ + 2 + std::size_t(i)]);
                head = 10;
            }
            if (in_.size() < at_ + head + length) return std::nullopt;
            const std::string payload = in_.substr(at_ + head, std::size_t(length));
            at_ += head + std::size_t(length);
            if (opcode == 0x2) return net::readHostMessage(payload);
        }
        return std::nullopt;
    }

    int fd_ = -1;
    std::string in_;
    std::size_t at_ = 0;
    bool pastResponse_ = false;
};

// The request that opens a WebSocket at the host.
inline std::string upgradeRequest() {
    return "GET / HTTP/1.1\r\nHost: 127.0.0.1\r\nUpgrade: websocket\r\nConnection: Upgrade\r\n"
           "Sec-WebSocket-Key: dGhlIHNhbXBsZSBub25jZQ==\r\nSec-WebSocket-Version: 13\r\n\r\n";
}

// One frame as a client sends it (masked, here with a mask of zeros, which
// leaves the payload as it is).
inline std::string clientFrame(std::uint8_t opcode, bool fin, const std::string& payload) {
    std::string f;
    f += char((fin ? 0x80 : 0) | opcode);
    if (payload.size() < 126) {
        f += char(0x80 | payload.size());
    } else {
        f += char(0x80 | 126);
        f += char(payload.size() >> 8);
        f += char(payload.size() & 0xff);
    }
    f += std::string(4, '\0');
    return f + payload;
}

}  // namespace nettest
