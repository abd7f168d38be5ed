// The host's side of the network: a WebSocket server on threads of its own.
//
// The game thread hands over what a player's screen needs (the latest frame
// and palette, tones, the status line) and takes the keys the players send;
// it never waits on a socket. A player that reads slowly is sent only the
// rows that changed since what it last got, from the newest frame: frames in
// between are dropped for it alone.
#pragma once

#include "net/protocol.h"
#include "platform/platform.h"

#include <chrono>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace net {

struct HostOptions {
    std::string address = "127.0.0.1";
    unsigned short port = 7531;  // 0: any free port (tests)
    std::string code;            // empty: a new random one
    // Players and watchers that have shown the code; a player taking a seat
    // is never refused for this (there are nine seats).
    int maxConnections = 128;
    // Connections that have not shown the code yet (asking for the page,
    // upgrading, before their hello): a new one past either limit closes
    // the oldest such of its own address, or else of the address that has
    // most, so that they never keep out one that comes with the code.
    int maxUngreeted = 64;
    int maxUngreetedPerAddress = 8;
    // WebSocket frames of any kind (a message is one or more); more from one
    // connection closes it, and so do more bytes than that many of the
    // longest messages take.
    int maxMessagesPerSecond = 100;
    // How long a connection has from its first byte to its hello (the page
    // and its scripts are sent within it too).
    std::chrono::milliseconds helloTimeout{5000};
    // Threads that serve the connections; 0: as many as the machine's cores
    // call for (one for every four, up to four).
    int networkThreads = 0;
};

struct SeatInfo {
    std::string name;  // empty: nobody claimed it
    bool connected = false;
    bool operator==(const SeatInfo&) const = default;
};

// A join code of 80 bits from the system's secure random source, as 20
// lowercase hexadecimal digits. Throws std::runtime_error when there is none.
std::string newJoinCode();

class Host {
public:
    // Listens at once; throws std::runtime_error when it cannot.
    explicit Host(HostOptions options);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    unsigned short port() const;
    const std::string& code() const;

    // --- Called by the game thread -------------------------------------------
    void publishFrame(const std::uint8_t* frame, int width, int height, const Palette& palette);
    void publishTone(double frequency, double seconds);
    // The same line to everyone, or `ownText` to the player at the seat of
    // `status.owner` (its own turn) and `status.text` to the others.
    void publishStatus(const Status& status);
    void publishStatus(const Status& status, const std::string& ownText);
    // A key a seated player sent: whose, and the epoch and wait of the
    // status the player had when pressing it.
    struct SeatKey {
        int seat = 0;
        platform::KeyEvent key;
        std::uint32_t epoch = 0, wait = 0;
    };
    // The next one, waiting up to `wait`; false when none came.
    bool takeKey(SeatKey& key, std::chrono::milliseconds wait);
    // Seats 1..9 (index 0 unused).
    std::vector<SeatInfo> seats() const;
    // F9: the seat's empire goes to the computer. The seat is free again and
    // its player, if still there, is closed; a player who comes back with
    // that seat's secret is told so and watches.
    void releaseSeat(int seat);
    // The seat is free again: its player, if there, watches from now on and
    // is told `why` (its empire is the computer's when the game begins).
    void freeSeat(int seat, const std::string& why);
    // Players who joined to watch.
    int watchers() const;
    // Connections that have shown the code and are open now (seated or
    // watching).
    int connections() const;
    // CPU time the network threads have used so far (for the load benchmark).
    double networkCpuSeconds() const;

private:
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

}  // namespace net
