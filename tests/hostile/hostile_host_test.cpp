// A joined player against a host that means harm: a WebSocket server of the
// test's own on 127.0.0.1 greets the player and then sends what no honest
// host sends (pictures far larger than a player shows, rows the message does
// not hold, a tone of thirty years). The player refuses them without sizing
// anything for them, keeps showing what is sound, and ends on the host's bye.
//
// This program watches every allocation (its own folder, so that no other
// test shares the watch): the largest one asked for is what a hostile host
// could make a player take.
#include <utility>  // before Boost 1.74's Asio under C++20

#include "net/client.h"
#include "net/player.h"
#include "net/protocol.h"
#include "platform/headless/headless.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <gtest/gtest.h>

#include <malloc.h>
#include <sys/socket.h>
#include <sys/time.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <mutex>
#include <new>
#include <string>
#include <thread>
#include <vector>

namespace {

std::atomic<std::size_t> largestAllocation{0};
// What is allocated at once, and the most of it since the watch was reset.
std::atomic<std::size_t> liveBytes{0}, peakLiveBytes{0};
// Past this the watch refuses, so that a fault costs the test a bad_alloc
// instead of the machine's memory.
constexpr std::size_t kRefused = std::size_t(256) << 20;

void raise(std::atomic<std::size_t>& most, std::size_t value) {
    std::size_t seen = most.load(std::memory_order_relaxed);
    while (value > seen && !most.compare_exchange_weak(seen, value, std::memory_order_relaxed)) {
    }
}

void resetWatch() {
    largestAllocation = 0;
    peakLiveBytes = liveBytes.load();
}

void* allocate(std::size_t size) {
    raise(largestAllocation, size);
    if (size > kRefused) return nullptr;
    void* p = std::malloc(size ? size : 1);
    if (p) raise(peakLiveBytes, liveBytes.fetch_add(malloc_usable_size(p), std::memory_order_relaxed) + malloc_usable_size(p));
    return p;
}

void release(void* p) {
    if (!p) return;
    liveBytes.fetch_sub(malloc_usable_size(p), std::memory_order_relaxed);
    std::free(p);
}

}  // namespace

void* operator new(std::size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new[](std::size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void operator delete(void* p) noexcept { release(p); }
void operator delete[](void* p) noexcept { release(p); }
void operator delete(void* p, std::size_t) noexcept { release(p); }
void operator delete[](void* p, std::size_t) noexcept { release(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { release(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { release(p); }

namespace {

using namespace std::chrono_literals;
namespace asio = boost::asio;
namespace beast = boost::beast;
namespace websocket = beast::websocket;
using tcp = asio::ip::tcp;

// Takes one player, reads its hello, sends `messages` and closes. Every wait
// is bounded (five seconds for the player to come, for each read), so the
// host ends by itself whatever the player does.
class HostileHost {
public:
    explicit HostileHost(std::vector<std::string> messages) {
        acceptor_.non_blocking(true);
        thread_ = std::thread([this, messages = std::move(messages)] { serve(messages); });
    }
    ~HostileHost() { thread_.join(); }
    unsigned short port() const { return acceptor_.local_endpoint().port(); }

private:
    void serve(const std::vector<std::string>& messages) {
        beast::error_code ec;
        tcp::socket socket(io_);
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (acceptor_.accept(socket, ec), ec == asio::error::would_block && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(5ms);
        if (ec) return;
        timeval limit{5, 0};
        ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_RCVTIMEO, &limit, sizeof limit);
        ::setsockopt(socket.native_handle(), SOL_SOCKET, SO_SNDTIMEO, &limit, sizeof limit);
        websocket::stream<tcp::socket> ws(std::move(socket));
        ws.binary(true);
        ws.accept(ec);
        if (ec) return;
        beast::flat_buffer hello;
        ws.read(hello, ec);
        if (ec) return;
        for (const auto& m : messages) {
            ws.write(asio::buffer(m), ec);
            if (ec) return;
        }
        ws.close(websocket::close_code::normal, ec);
    }

    asio::io_context io_;
    tcp::acceptor acceptor_{io_, {asio::ip::make_address("127.0.0.1"), 0}};
    std::thread thread_;
};

// The player's machine: no keys; what its window shows and says, and the
// tones it played, each taking its time as on a real sound device (at most
// twenty seconds here, so that a fault still ends).
class PlayerMachine : public platform::HeadlessPlatform {
public:
    bool pollKey(platform::KeyEvent&) override { return false; }
    platform::KeyEvent waitKey() override { throw std::logic_error("the player's loop only polls"); }
    void markChanged() override {
        HeadlessPlatform::markChanged();
        std::lock_guard lock(mutex_);
        shown_.assign(frame(), frame() + std::size_t(width()) * std::size_t(height()));
    }
    void setCaption(const std::string& text) override {
        std::lock_guard lock(mutex_);
        caption_ = text;
    }
    void tone(double frequency, double seconds) override {
        {
            std::lock_guard lock(mutex_);
            played_.push_back({frequency, seconds});
        }
        std::this_thread::sleep_for(std::chrono::duration<double>(std::clamp(seconds, 0.0, 20.0)));
    }
    std::vector<std::uint8_t> shown() const {
        std::lock_guard lock(mutex_);
        return shown_;
    }
    std::string caption() const {
        std::lock_guard lock(mutex_);
        return caption_;
    }
    std::vector<platform::RecordedTone> played() const {
        std::lock_guard lock(mutex_);
        return played_;
    }

private:
    mutable std::mutex mutex_;
    std::vector<std::uint8_t> shown_;
    std::string caption_;
    std::vector<platform::RecordedTone> played_;
};

// `vardan --join` against the host: playJoined on its own thread. Its result
// is -1 until it has ended.
struct JoinedPlayer {
    PlayerMachine machine;
    net::Client client;
    std::atomic<int> result{-1};
    std::thread thread;
    explicit JoinedPlayer(unsigned short port) : client("127.0.0.1", port, net::Hello{1, "00112233445566778899", "Anna"}) {
        thread = std::thread([this] { result = net::playJoined(machine, client); });
    }
    ~JoinedPlayer() {
        client.close();
        thread.join();
    }
    bool endsWithin(std::chrono::seconds limit) {
        const auto end = std::chrono::steady_clock::now() + limit;
        while (result == -1 && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
        return result != -1;
    }
};

std::string u16(unsigned v) { return {char(v & 0xFF), char(v >> 8)}; }

// A frame message as a host may write it.
std::string frame(unsigned width, unsigned height, const std::vector<unsigned>& rows, const std::string& pixels,
                  unsigned announced = ~0u) {
    std::string out = "F" + u16(width) + u16(height) + u16(announced == ~0u ? unsigned(rows.size()) : announced);
    for (unsigned row : rows) out += u16(row);
    return out + pixels;
}

// The deflated pixels of one row of `width` pixels of colour 7.
std::string deflatedRow(int width) {
    const std::vector<std::uint8_t> row(std::size_t(width), 7);
    return net::frameMessage(row.data(), width, 1, {0}).substr(9);
}

TEST(HostileHost, PicturesLargerThanAPlayerShowsAreRefusedBeforeAnythingIsSized) {
    std::vector<unsigned> many(30000);
    for (unsigned i = 0; i < many.size(); ++i) many[i] = i;
    struct Case {
        const char* what;
        std::string bytes;
    } cases[] = {
        // ~130 bytes that once had a player take 4.2 GB.
        {"65535 x 65535", frame(65535, 65535, {0}, deflatedRow(640))},
        // 60 KB that once had it take 1.9 GB for rows never sent.
        {"30000 rows of 65535 pixels", frame(65535, 65535, many, "")},
        {"one row of 65535 pixels", frame(65535, 1, {0}, deflatedRow(65535))},
        {"480 rows announced, one sent", frame(640, 480, {0}, deflatedRow(640), 480)},
    };
    // What an honest host sends: the whole screen in colour 7 after it.
    const std::vector<std::uint8_t> screen(640 * 480, 7);
    std::vector<std::uint16_t> all(480);
    for (int i = 0; i < 480; ++i) all[std::size_t(i)] = std::uint16_t(i);
    const std::string honest = net::frameMessage(screen.data(), 640, 480, all);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        HostileHost host({net::welcomeMessage(1), c.bytes, honest, net::byeMessage(net::kByeGameOver)});
        resetWatch();
        {
            JoinedPlayer anna(host.port());
            ASSERT_TRUE(anna.endsWithin(10s));
            EXPECT_EQ(anna.result, 0);
            EXPECT_EQ(anna.machine.caption(), "closed by the host: the host has ended the game");
            EXPECT_EQ(anna.machine.shown(), screen);
        }
        // A message (2 MB at most) and a screen: nothing near what was announced.
        EXPECT_LT(largestAllocation.load(), std::size_t(4) << 20);
    }
}

// While the player plays a tone, a host sends a thousand frames of 2 KB each
// of which inflates to a whole screen (300 KB), then a flood of tones: the
// player holds only so much of that at once, and plays only so much sound
// of what waits, whatever the host sends; it shows the last frame and ends
// on the bye.
TEST(HostileHost, WhatWaitsWhileAToneSoundsIsBounded) {
    std::vector<std::uint8_t> screen(640 * 480, 7);
    std::vector<std::uint16_t> all(480);
    for (int i = 0; i < 480; ++i) all[std::size_t(i)] = std::uint16_t(i);
    const std::string small = net::frameMessage(screen.data(), 640, 480, all);
    ASSERT_LT(small.size(), 4000u);
    std::vector<std::string> messages{net::welcomeMessage(1), net::toneMessage(440.0, 1e9)};
    for (int i = 0; i < 1000; ++i) messages.push_back(small);
    for (int i = 0; i < 1000; ++i) messages.push_back(net::toneMessage(220.0, 1e9));
    screen[0] = 9;
    messages.push_back(net::frameMessage(screen.data(), 640, 480, all));
    messages.push_back(net::byeMessage(net::kByeGameOver));
    HostileHost host(std::move(messages));
    resetWatch();
    {
        JoinedPlayer anna(host.port());
        ASSERT_TRUE(anna.endsWithin(30s));
        EXPECT_EQ(anna.result, 0);
        EXPECT_EQ(anna.machine.shown(), screen);
        double sound = 0;
        for (const auto& t : anna.machine.played()) sound += t.seconds;
        EXPECT_LE(sound, 3 * net::kMaxToneSeconds);
    }
    EXPECT_LT(peakLiveBytes.load(), std::size_t(64) << 20);
}

TEST(HostileHost, AnEndlessToneDoesNotHoldThePlayerPastTheHostsBye) {
    const std::string endless = net::toneMessage(440.0, 1e9);
    HostileHost host({net::welcomeMessage(1), endless, endless, endless, net::byeMessage(net::kByeGameOver)});
    JoinedPlayer anna(host.port());
    ASSERT_TRUE(anna.endsWithin(10s));
    EXPECT_EQ(anna.result, 0);
    EXPECT_EQ(anna.machine.caption(), "closed by the host: the host has ended the game");
    // One tone at most, cut to the longest the game plays; what came before
    // the bye is not played once the host has gone.
    const auto played = anna.machine.played();
    EXPECT_LE(played.size(), 1u);
    for (const auto& t : played) EXPECT_EQ(t.seconds, net::kMaxToneSeconds);
}

}  // namespace
