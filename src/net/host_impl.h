// The inside of the network host, shared by its parts: the intake of new
// connections (host_intake.cpp), a session's reading and messages
// (host_session.cpp), the fan-out of frames and messages (host_fanout.cpp)
// and the public Host (host.cpp). Only these files include it.
//
// The connections are shared out among a few network threads (shards);
// each connection lives on one of them. What more than one thread reaches
// is under a lock (`doorMutex`, `mutex`, a snapshot's own) or atomic.
#pragma once

#include "net/host.h"
#include "net/host_wire.h"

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

// A message as it goes out, the same bytes for every connection it goes to.
using Bytes = std::shared_ptr<const std::string>;

// One frame as the game last showed it, shared by every connection.
struct Snapshot {
    int width = 0, height = 0;
    std::vector<std::uint8_t> pixels;
    Palette palette;
    std::vector<bool> changed;  // rows that differ from the snapshot before

    // Its palette, and the given rows of it, as messages: each made once for
    // all the connections that need it, whichever network thread asks.
    Bytes paletteMessage();
    Bytes rowsMessage(const std::vector<bool>& rows);

private:
    std::mutex mutex_;
    Bytes palette_;
    std::vector<std::pair<std::vector<bool>, Bytes>> rows_;  // the last few row sets asked for
};

struct Host::Impl : std::enable_shared_from_this<Host::Impl> {
    struct Session;

    // A network thread and the connections it serves. Everything of a
    // connection happens on its shard's thread; the first shard also accepts.
    struct Shard {
        asio::io_context io;
        asio::executor_work_guard<asio::io_context::executor_type> work = asio::make_work_guard(io);
        std::thread thread;
        // This shard's thread only.
        std::vector<std::shared_ptr<Session>> sessions;
        std::shared_ptr<Snapshot> latest;
        // The messages of `latest` this shard has sent, so that its players
        // ask the snapshot (under its lock) only for what is new.
        Bytes latestPalette;
        std::vector<std::pair<std::vector<bool>, Bytes>> latestRows;
        Bytes latestStatus;
        Bytes latestOwnStatus;  // to the seat whose turn it is
        int latestOwner = 0;
        bool stopping = false;
        asio::steady_timer lastCall{io};  // how long players get to take the bye
    };

    explicit Impl(int threads);
    ~Impl();

    HostOptions options;
    std::vector<std::unique_ptr<Shard>> shards;
    unsigned short port = 0;

    // The first shard's thread only.
    tcp::acceptor acceptor;
    asio::steady_timer acceptPause;  // after an accept failed
    int reserveFd = -1;              // given up to turn one away when out of descriptors
    std::uint64_t nextSessionId = 1;
    std::size_t nextShard = 0;

    // Connections that have not shown the code yet, of every shard, in the
    // order they came: what the door's own limits count.
    struct Waiting {
        asio::ip::address address;
        std::uint64_t id;
        std::shared_ptr<Session> session;
    };
    std::mutex doorMutex;
    std::vector<Waiting> waiting;
    // Greeted connections not being closed, of every shard.
    std::atomic<int> open{0};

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
    std::atomic<int> watching{0};  // greeted connections without a seat

    // Frames: the game thread keeps the one it last handed over.
    std::vector<std::uint8_t> lastPixels;
    int lastWidth = 0, lastHeight = 0;
    Palette lastPalette;
    bool published = false;

    struct Session : std::enable_shared_from_this<Session> {
        Shard* shard;
        websocket::stream<Wire> ws;
        beast::flat_buffer buffer;
        asio::ip::address address;  // the peer's
        std::uint64_t id = 0;
        int seat = 0;
        bool greeted = false;
        bool counted = false;  // in `open`
        bool watcher = false;  // in `watching`
        bool closing = false;
        bool writing = false;
        bool accepted = false;
        std::string bye;             // the last message, once closing
        std::deque<Bytes> queue;     // small messages, in order
        std::vector<bool> dirty;     // rows this player has not got yet
        bool anyDirty = false;       // any of them
        bool paletteSent = false;
        Palette palette;
        Bytes outgoing;
        std::chrono::steady_clock::time_point windowStart = std::chrono::steady_clock::now();
        int framesInWindow = 0;
        std::size_t bytesInWindow = 0;
        bool flooded = false;  // over the limit: being closed
        asio::steady_timer helloTimer;  // the hello window, then the time to take the bye

        Session(Shard& s, tcp::socket socket) : shard(&s), ws(std::move(socket)), helloTimer(ws.get_executor()) {}
    };

    // --- Intake: accepting, the page, the upgrade (host_intake.cpp) ---------
    void accept();
    void acceptFailed(const beast::error_code& ec);
    // The door's limits for a new connection from `address` (doorMutex
    // held): the one to close to make room, if any.
    std::shared_ptr<Session> makeRoom(const asio::ip::address& address);
    void start(const std::shared_ptr<Session>& s);
    void serve(const std::shared_ptr<Session>& s, const http::request<http::empty_body>& request);

    // --- A session's messages and its end (host_session.cpp) ---------------
    void read(const std::shared_ptr<Session>& s);
    // False when the connection is closed for what it sent.
    bool handle(const std::shared_ptr<Session>& s, const std::string& bytes);
    // Every chunk a player sends, as frames and bytes: false past the limit.
    bool meter(Session& s, int frames, std::size_t bytes);
    // Counts a greeted connection in `open`; false when `limited` and the
    // game is full.
    bool countIn(Session& s, bool limited);
    void countOut(Session& s);

    // --- Seats: who may sit where (host_seats.cpp) ---------------------------
    enum class Claim { Seated, Taken, GivenAway };
    // A free seat, or its own player coming back with its secret; `secret`
    // is then the seat's. GivenAway: its empire went to the computer while
    // this player (the secret tells) was away.
    Claim claim(const std::shared_ptr<Session>& s, const Hello& hello, std::string& secret);
    // The session watches from now on (counted in `watching`), or no more.
    void watch(Session& s);
    void unwatch(Session& s);
    // The status line for this session, as the last one published.
    void sendStatus(const std::shared_ptr<Session>& s);
    void close(const std::shared_ptr<Session>& s, const std::string& why);
    // The connection is gone: its seat waits for its player to come back.
    void release(const std::shared_ptr<Session>& s);
    void drop(const std::shared_ptr<Session>& s);
    void leaveDoor(Session& s);

    // --- Fan-out: frames and messages to the players (host_fanout.cpp) ------
    void send(const std::shared_ptr<Session>& s, Bytes message);
    void kick(const std::shared_ptr<Session>& s);
    void newSnapshot(Shard& shard, std::shared_ptr<Snapshot> snap);
    static Bytes paletteOf(Shard& shard);
    static Bytes rowsOf(Shard& shard, const std::vector<bool>& rows);
    // Runs `f(shard)` on every shard's thread.
    template <class F>
    void everyShard(F f) {
        for (auto& shard : shards) asio::post(shard->io, [self = shared_from_this(), f, sh = shard.get()] { f(*sh); });
    }
};

}  // namespace net
