// A player's side of the network: one WebSocket connection to a host, on
// its own thread. Messages from the host are queued for the caller; keys are
// sent from any thread.
#pragma once

#include "net/protocol.h"
#include "platform/platform.h"

#include <chrono>
#include <memory>
#include <string>
#include <vector>

namespace net {

class Client {
public:
    // Connects and says hello; throws std::runtime_error when it cannot.
    Client(const std::string& host, unsigned short port, const Hello& hello);
    // The same with any first message, or none when it is empty (tests of
    // what the host does with a bad start).
    Client(const std::string& host, unsigned short port, const std::string& firstMessage);
    ~Client();
    Client(const Client&) = delete;
    Client& operator=(const Client&) = delete;

    // The next message from the host, waiting up to `wait`; false when none
    // came in that time or the connection is closed (see open()).
    bool next(HostMessage& message, std::chrono::milliseconds wait);
    bool open() const;
    // Why the host closed the connection (its bye), when it did.
    std::string closeReason() const;

    // `epoch`, `wait`: those of the last status this player had
    // (Screen::status).
    void sendKey(const platform::KeyEvent& key, std::uint32_t epoch, std::uint32_t wait = 0);
    // Any bytes as one message (tests of what the host does with them).
    void sendRaw(const std::string& bytes);
    // Closes the connection now (a player who drops out).
    void close();

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

// What a player's screen shows, built from the host's messages.
struct Screen {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    Palette palette;
    Status status;
    int seat = -1;  // -1: not yet welcomed
    std::string secret;  // of the seat, to take it back after a lost connection
    std::string note;    // why the host has this player watch, if it said
    // Applies one message; true when the picture changed.
    bool apply(const HostMessage& message);
};

// Splits "HOST:PORT"; false when it is not that.
bool splitAddress(const std::string& text, std::string& host, unsigned short& port);

}  // namespace net
