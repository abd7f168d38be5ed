// The inside of the network host, shared by its parts: the intake of new
// connections (host_intake.cpp), a session's reading and messages
// (host_session.cpp), the fan-out of frames and messages (host_fanout.cpp)
// and the public Host (host.cpp). Only these files include it.
//
// Everything below the "Network thread only" line runs on the network
// thread; what the game thread also reaches is under `mutex` or atomic.
#pragma once

#include "net/host.h"

#include <utility>  // Boost 1.74 Asio uses std::exchange without it under C++20

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/http.hpp>
#include <boost/beast/websocket.hpp>

#include <atomic>
#include <condition_variable>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace net {
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
namespace http = beast::http;
using tcp = asio::ip::tcp;

// One frame as the game last showed it, shared by every connection.
struct Snapshot {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    Palette palette;
    std::vector<bool> changed;  // rows that differ from the snapshot before
    std::string message;        // those rows as a frame message, made once
};

struct Host::Impl : std::enable_shared_from_this<Host::Impl> {
    struct Session;

    HostOptions options;
    asio::io_context io;
    tcp::acceptor acceptor{io};
    std::thread thread;
    unsigned short port = 0;

    // Network thread only.
    std::vector<std::shared_ptr<Session>> sessions;
    std::shared_ptr<Snapshot> latest;
    std::string latestStatus;
    std::string latestOwnStatus;  // to the seat whose turn it is
    int latestOwner = 0;
    std::uint64_t nextSessionId = 1;
    bool stopping = false;
    asio::steady_timer lastCall{io};  // how long players get to take the bye

    // Shared with the game thread.
    mutable std::mutex mutex;
    std::condition_variable keyArrived;
    std::deque<SeatKey> keys;
    SeatInfo seatTable[kMaxSeat + 1];
    std::uint64_t seatSession[kMaxSeat + 1] = {};
    // What takes a seat back: the secret its player got at the welcome; and
    // of a seat given to the computer (F9), the secret its player had.
    std::string seatSecret[kMaxSeat + 1];
    std::string givenAway[kMaxSeat + 1];
    std::atomic<int> open{0};
    std::atomic<int> watching{0};

    // Frames: the game thread keeps the one it last handed over.
    std::vector<std::uint8_t> lastPixels;
    int lastWidth = 0, lastHeight = 0;
    Palette lastPalette;
    bool published = false;

    struct Session : std::enable_shared_from_this<Session> {
        std::weak_ptr<Impl> host;
        websocket::stream<beast::tcp_stream> ws;
        beast::flat_buffer buffer;
        std::uint64_t id = 0;
        int seat = 0;
        bool greeted = false;
        bool closing = false;
        bool writing = false;
        bool accepted = false;
        bool counted = false;  // among the watchers
        std::string bye;  // the last message, once closing
        std::deque<std::string> queue;  // small messages, in order
        std::vector<bool> dirty;        // rows this player has not got yet
        bool paletteSent = false;
        Palette palette;
        std::string outgoing;
        std::chrono::steady_clock::time_point windowStart = std::chrono::steady_clock::now();
        int messagesInWindow = 0;
        asio::steady_timer helloTimer;

        Session(std::weak_ptr<Impl> h, tcp::socket socket)
            : host(std::move(h)), ws(std::move(socket)), helloTimer(ws.get_executor()) {}
    };

    // --- Intake: accepting, the page, the upgrade (host_intake.cpp) ---------
    void accept();
    void start(tcp::socket socket);
    void serve(const std::shared_ptr<Session>& s, const http::request<http::empty_body>& request);

    // --- A session's messages and its end (host_session.cpp) ---------------
    void read(const std::shared_ptr<Session>& s);
    // False when the connection is closed for what it sent.
    bool handle(const std::shared_ptr<Session>& s, const std::string& bytes);
    // --- Seats: who may sit where (host_seats.cpp) ---------------------------
    enum class Claim { Seated, Taken, GivenAway };
    // A free seat, or its own player coming back with its secret; `secret`
    // is then the seat's. GivenAway: its empire went to the computer while
    // this player (the secret tells) was away.
    Claim claim(const std::shared_ptr<Session>& s, const Hello& hello, std::string& secret);
    // The session watches from now on (counted among the watchers).
    void watch(const std::shared_ptr<Session>& s);
    // The status line for this session, as the last one published.
    void sendStatus(const std::shared_ptr<Session>& s);
    void close(const std::shared_ptr<Session>& s, const std::string& why);
    // The connection is gone: its seat waits for its player to come back.
    void release(const std::shared_ptr<Session>& s);
    void drop(const std::shared_ptr<Session>& s);

    // --- Fan-out: frames and messages to the players (host_fanout.cpp) ------
    void send(const std::shared_ptr<Session>& s, std::string message);
    void kick(const std::shared_ptr<Session>& s);
    static std::string frameRows(const Snapshot& snap, const std::vector<bool>& rows);
    void newSnapshot(std::shared_ptr<Snapshot> snap);
};

}  // namespace net
