// The host's door, against connections of raw bytes on 127.0.0.1: those that
// never show the code cannot keep out a player who has it, nor linger; every
// WebSocket frame counts against the message limit, whatever it carries; a
// hello written together with the upgrade request is read; and out of file
// descriptors the host waits instead of spinning, and recovers.
#include "net_fixture.h"
#include "raw_connection.h"

#include "net/host_wire.h"

#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/wait.h>

#include <dirent.h>
#include <fcntl.h>
#include <unistd.h>

#include <memory>
#include <vector>

namespace {

using namespace std::chrono_literals;
using nettest::clientFrame;
using nettest::Player;
using nettest::RawConnection;
using nettest::upgradeRequest;

constexpr const char* kCode = "00112233445566778899";

net::HostOptions testOptions() {
    net::HostOptions o;
    o.port = 0;
    o.code = kCode;
    return o;
}

std::string helloFrame(int seat, const std::string& name) {
    return clientFrame(0x2, true, net::helloMessage({seat, kCode, name}));
}

// What a connection that never shows the code sends.
struct Junk {
    const char* what;
    std::string bytes;
};

const Junk kJunk[] = {
    {"silent TCP connections", ""},
    {"HTTP requests cut short", "GET /play.html HTTP/1.1\r\nHost: 127.0.0.1\r\nUser-Agent: a"},
    {"WebSockets without a hello", upgradeRequest()},
};

// Ten such connections and more do not fill a game of two: a watcher with the
// code comes in, so does a seated player coming back, and the game is still
// full for a third watcher; of the junk, no more than the limit of one
// address stays open.
TEST(NetIntake, ConnectionsWithoutTheCodeNeverKeepOutAPlayerWithIt) {
    for (const auto& junk : kJunk) {
        SCOPED_TRACE(junk.what);
        net::HostOptions o = testOptions();
        o.maxConnections = 2;
        o.maxUngreeted = 8;
        o.maxUngreetedPerAddress = 4;
        o.helloTimeout = 20s;  // the junk stays as long as the test
        net::Host host(o);
        std::string secret;  // what takes her seat back
        {
            Player anna(host.port(), 1, "Anna", kCode);
            ASSERT_TRUE(anna.until([&] { return anna.screen.seat == 1; }));
            secret = anna.screen.secret;
        }
        std::vector<std::unique_ptr<RawConnection>> crowd;
        for (int i = 0; i < 12; ++i) {
            crowd.push_back(std::make_unique<RawConnection>(host.port()));
            ASSERT_TRUE(crowd.back()->write(junk.bytes));
        }
        std::this_thread::sleep_for(200ms);  // all of them accepted and read

        Player eve(host.port(), 0, "Eve", kCode);
        ASSERT_TRUE(eve.until([&] { return eve.screen.seat == 0 && eve.client->open(); }) && eve.client->open())
            << eve.client->closeReason();
        Player anna(host.port(), 1, "Anna", kCode, secret);
        ASSERT_TRUE(anna.until([&] { return anna.screen.seat == 1 || !anna.client->open(); }));
        EXPECT_TRUE(anna.client->open()) << anna.client->closeReason();
        EXPECT_EQ(host.connections(), 2);
        // Full for watchers; a seat is still taken.
        Player late(host.port(), 0, "Late", kCode);
        EXPECT_TRUE(late.until([&] { return !late.client->open(); }));
        EXPECT_EQ(late.client->closeReason(), "the game is full");
        Player bob(host.port(), 2, "Bob", kCode);
        EXPECT_TRUE(bob.until([&] { return bob.screen.seat == 2 || !bob.client->open(); }));
        EXPECT_TRUE(bob.client->open()) << bob.client->closeReason();

        int stillOpen = 0;
        for (auto& c : crowd) stillOpen += c->readFor(50ms);
        EXPECT_LE(stillOpen, o.maxUngreetedPerAddress);
    }
}

// Whatever a connection has sent or not, it is closed once the hello window
// has passed without a good hello.
TEST(NetIntake, TheHelloWindowClosesWhatNeverShowsTheCode) {
    net::HostOptions o = testOptions();
    o.helloTimeout = 300ms;
    net::Host host(o);
    for (const auto& junk : kJunk) {
        SCOPED_TRACE(junk.what);
        RawConnection c(host.port());
        ASSERT_TRUE(c.write(junk.bytes));
        EXPECT_FALSE(c.readFor(5s));
    }
}

// Frames that carry no message (empty continuations, pings) and frames that
// carry many bytes count as messages do: past the limit the connection is
// told so and closed.
TEST(NetIntake, EveryFrameCountsAgainstTheMessageLimit) {
    std::string emptyContinuations = clientFrame(0x2, false, "");
    for (int i = 0; i < 2000; ++i) emptyContinuations += clientFrame(0x0, false, "");
    std::string pings;
    for (int i = 0; i < 2000; ++i) pings += clientFrame(0x9, true, "");
    std::string longPings;  // fewer frames than the limit, but more bytes
    for (int i = 0; i < 40; ++i) longPings += clientFrame(0x9, true, std::string(125, 'p'));
    const struct {
        const char* what;
        std::string frames;
    } cases[] = {
        {"empty continuation frames", emptyContinuations},
        {"empty pings", pings},
        {"long pings", longPings},
    };
    net::HostOptions o = testOptions();
    o.maxMessagesPerSecond = 50;
    net::Host host(o);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RawConnection raw(host.port());
        ASSERT_TRUE(raw.write(upgradeRequest()));
        ASSERT_TRUE(raw.readFor(200ms));  // the upgrade's response
        ASSERT_TRUE(raw.write(helloFrame(0, "Flood")));
        ASSERT_TRUE(raw.until(net::HostMessage::Type::Welcome, 5s));
        raw.write(c.frames);
        const auto bye = raw.until(net::HostMessage::Type::Bye, 5s);
        ASSERT_TRUE(bye);
        EXPECT_EQ(bye->text, "too many messages");
        EXPECT_FALSE(raw.readFor(3s));  // and closed
    }
}

// A client may write its hello (and keys) right behind the upgrade request,
// in one write: the host reads them as it reads them one by one.
TEST(NetIntake, AHelloInTheSameWriteAsTheUpgradeIsRead) {
    net::HostOptions o = testOptions();
    o.helloTimeout = 1s;
    net::Host host(o);
    const std::string key = clientFrame(0x2, true, net::keyMessage(platform::keyEventFor("q"), 7));
    const struct {
        const char* what;
        std::string bytes;
        int seat;
        bool key;
    } cases[] = {
        {"a watcher's hello", upgradeRequest() + helloFrame(0, "Eve"), 0, false},
        {"a seat's hello and a key", upgradeRequest() + helloFrame(3, "Cleo") + key, 3, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        RawConnection raw(host.port());
        ASSERT_TRUE(raw.write(c.bytes));
        const auto welcome = raw.until(net::HostMessage::Type::Welcome, 5s);
        ASSERT_TRUE(welcome) << raw.received();
        EXPECT_EQ(welcome->seat, c.seat);
        net::Host::SeatKey taken;
        EXPECT_EQ(host.takeKey(taken, c.key ? 2000ms : 50ms), c.key);
        if (c.key) {
            EXPECT_EQ(taken.seat, 3);
            EXPECT_EQ(taken.epoch, 7u);
            EXPECT_EQ(taken.key.character, 'q');
        }
    }
}

int openDescriptors() {
    int n = 0;
    if (DIR* d = ::opendir("/proc/self/fd")) {
        while (::readdir(d)) ++n;
        ::closedir(d);
    }
    return n;
}

// A host in a child process with few descriptors, all taken: the connections
// that come meanwhile are turned away (accepted on the descriptor kept for it
// and closed) instead of left waiting, the network thread pauses between
// tries instead of spinning, and once descriptors are free again a player
// joins as usual.
TEST(NetIntake, OutOfDescriptorsTheHostWaitsInsteadOfSpinning) {
#ifdef __SANITIZE_ADDRESS__
    GTEST_SKIP() << "the sanitizers' own checks open descriptors, and fail where none are left";
#endif
    int toParent[2], toChild[2];
    ASSERT_EQ(::pipe2(toParent, O_CLOEXEC), 0);
    ASSERT_EQ(::pipe2(toChild, O_CLOEXEC), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        int status = 1;
        try {
            const rlim_t few = rlim_t(openDescriptors() + 32);  // the host's own, and a few
            const rlimit limit{few, few};
            if (::setrlimit(RLIMIT_NOFILE, &limit) != 0) ::_exit(3);
            net::Host host(testOptions());
            std::vector<int> taken;
            for (int fd; (fd = ::open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) taken.push_back(fd);
            const unsigned short port = host.port();
            char go = 0;
            if (::write(toParent[1], &port, sizeof port) != sizeof port || ::read(toChild[0], &go, 1) != 1) ::_exit(4);
            const double cpu0 = host.networkCpuSeconds();
            if (::read(toChild[0], &go, 1) != 1) ::_exit(4);
            const double cpu = host.networkCpuSeconds() - cpu0;
            for (int fd : taken) ::close(fd);
            if (::write(toParent[1], &cpu, sizeof cpu) != sizeof cpu || ::read(toChild[0], &go, 1) != 1) ::_exit(4);
            status = 0;
        } catch (...) {
            status = 2;
        }
        ::_exit(status);
    }
    // The child's ends: a child that ended early is then read as the end.
    ::close(toParent[1]);
    ::close(toChild[0]);
    const auto tell = [&] {
        const char go = 1;
        return ::write(toChild[1], &go, 1) == 1;
    };
    unsigned short port = 0;
    ASSERT_EQ(::read(toParent[0], &port, sizeof port), ssize_t(sizeof port));
    ASSERT_TRUE(tell());  // the CPU is counted from here
    std::vector<std::unique_ptr<RawConnection>> crowd;
    for (int i = 0; i < 20; ++i) {
        crowd.push_back(std::make_unique<RawConnection>(port));
        crowd.back()->write(upgradeRequest() + helloFrame(0, "Eve"));
    }
    int turnedAway = 0;
    for (auto& c : crowd) turnedAway += !c->readFor(c == crowd.front() ? 1500ms : 100ms);
    ASSERT_TRUE(tell());
    double cpu = -1;
    ASSERT_EQ(::read(toParent[0], &cpu, sizeof cpu), ssize_t(sizeof cpu));
    // Spinning, the thread would have used about all of the 1.5 s and more.
    EXPECT_LT(cpu, 0.4);
    EXPECT_GT(turnedAway, 0);
    {
        Player eve(port, 0, "Eve", kCode);
        EXPECT_TRUE(eve.until([&] { return eve.screen.seat == 0 && eve.client->open(); }) && eve.client->open())
            << eve.client->closeReason();
    }
    ASSERT_TRUE(tell());
    int status = -1;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (int fd : {toParent[0], toChild[1]}) ::close(fd);
}

}  // namespace

namespace {

// The frame counter sees frames however the bytes are cut into reads: each
// length form (7 bits, 16 bits, 64 bits), masked or not.
TEST(NetIntake, FramesAreCountedHoweverTheBytesAreCut) {
    const auto frame = [](std::uint64_t length, bool masked) {
        std::string f(1, '\x82');
        const char mask = masked ? char(0x80) : 0;
        if (length < 126) {
            f += char(mask | char(length));
        } else if (length < 65536) {
            f += char(mask | 126);
            for (int shift : {8, 0}) f += char(length >> shift);
        } else {
            f += char(mask | 127);
            for (int shift = 56; shift >= 0; shift -= 8) f += char(length >> shift);
        }
        if (masked) f += "abcd";
        return f + std::string(std::size_t(length), 'x');
    };
    std::string bytes;
    int frames = 0;
    for (std::uint64_t length : {0u, 5u, 125u, 126u, 300u, 65535u, 65536u, 70000u})
        for (bool masked : {true, false}) {
            bytes += frame(length, masked);
            ++frames;
        }
    for (std::size_t piece : {std::size_t(1), std::size_t(3), std::size_t(7), std::size_t(4096), bytes.size()}) {
        SCOPED_TRACE(piece);
        net::FrameCounter counter;
        int counted = 0;
        for (std::size_t at = 0; at < bytes.size(); at += piece)
            counted += counter.feed(reinterpret_cast<const std::uint8_t*>(bytes.data()) + at, std::min(piece, bytes.size() - at));
        EXPECT_EQ(counted, frames);
    }
}

}  // namespace
