// The table of a network game, on 127.0.0.1: the screens outside a human
// turn answered by any seated player, once per wait; the host's pace; seats
// that follow the control table; status lines and the host's title; seats
// taken back only with their secret; names refused with the reason; the
// record through a failing disk and past a dangling link.
#include <utility>  // before Boost 1.74's Asio under C++20

#include "net_fixture.h"
#include "platform/sdl/sdl_platform.h"
#include "state/scenario.h"
#include "support/screen.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cerrno>
#include <fcntl.h>
#include <filesystem>
#include <unistd.h>

namespace {

using namespace std::chrono_literals;
using nettest::HostedGame;
using nettest::Player;

std::vector<std::string> recorded(HostedGame& hosted) { return platform::parseKeyScript(hosted.play.dir.read("game.keys")); }

// Waits until the game has taken `count` keys, then a little longer: false
// when it takes fewer, or more.
bool takesExactly(HostedGame& hosted, std::size_t count) {
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (hosted.recordedKeys() < count && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
    std::this_thread::sleep_for(300ms);
    return hosted.recordedKeys() == count;
}

// Anna (empire 1, human by the scenario) and Bob (empire 2, made human by
// his sitting down at the control table) play their first turns.
void playFirstTurns(Player& anna, Player& bob) {
    for (Player* p : {&anna, &bob}) {
        const int seat = p->screen.seat;
        ASSERT_TRUE(p->until([&] { return p->screen.status.owner == seat; })) << p->screen.status.text;
        p->send(" ");  // its announcement
        p->send("E");
        for (int i = 0; i < 30; ++i) p->send(" ");  // its reports; the spare ones are dropped with its turn
    }
}

// Outside a human turn every seat's key counts, and keys pressed together
// for one report answer it once: the host's, Anna's and Bob's on the first
// report of the computer turns; then Anna alone goes on.
TEST(NetTable, SharedScreensTakeOneKeyPerWaitFromAnySeat) {
    HostedGame hosted;
    hosted.start();
    Player anna(hosted.host.port(), 1, "Anna", hosted.host.code());
    Player bob(hosted.host.port(), 2, "Bob", hosted.host.code());
    Player watcher(hosted.host.port(), 0, "Eve", hosted.host.code());
    for (Player* p : {&anna, &bob, &watcher}) ASSERT_TRUE(p->until([&] { return p->screen.seat >= 0; }));

    for (const auto& key : platform::parseKeyScript(testsupport::kOpeningKeys + "\\r\n0\n")) hosted.keyboard.push(key);
    // Every line counts the watcher; the seat that plays reads "Your turn".
    ASSERT_TRUE(anna.until([&] { return anna.screen.status.owner == 1; }));
    ASSERT_TRUE(bob.until([&] { return bob.screen.status.epoch == anna.screen.status.epoch; }));
    ASSERT_TRUE(watcher.until([&] { return watcher.screen.status.epoch == anna.screen.status.epoch; }));
    EXPECT_EQ(anna.screen.status.text, "Your turn (empire 1). Seats: 1 Anna 2 Bob, and 1 watching.");
    EXPECT_EQ(bob.screen.status.text, "Empire 1's turn (Anna). Seats: 1 Anna 2 Bob, and 1 watching.");
    EXPECT_EQ(watcher.screen.status.text, bob.screen.status.text);
    playFirstTurns(anna, bob);

    // The computer turns' first report.
    ASSERT_TRUE(watcher.until([&] { return watcher.screen.status.owner == 0 && watcher.screen.status.wait > 0; }))
        << watcher.screen.status.text;
    EXPECT_EQ(watcher.screen.status.text.rfind("The host's and every seat's keys play.", 0), 0u) << watcher.screen.status.text;
    const std::uint32_t report = watcher.screen.status.wait;
    for (Player* p : {&anna, &bob}) ASSERT_TRUE(p->until([&] { return p->screen.status.wait == report; }));
    const std::size_t before = hosted.recordedKeys();
    hosted.keyboard.push(" ");
    anna.send(" ");
    bob.send(" ");
    ASSERT_TRUE(takesExactly(hosted, before + 1));

    // The next report, by Anna alone.
    ASSERT_TRUE(anna.until([&] { return anna.screen.status.wait > report; })) << anna.screen.status.text;
    ASSERT_EQ(anna.screen.status.owner, 0) << "no second report in the computer turns";
    anna.send("x");
    ASSERT_TRUE(takesExactly(hosted, before + 2)) << hosted.play.dir.read("game.keys");
    EXPECT_EQ(recorded(hosted).back(), "x");
}

// With a pace the computer turns between two human turns go by without a
// key of the host; a human turn's own screen does not; the record, pace
// keys and all, replays the game to the same state.
TEST(NetTable, APaceCarriesTheComputerTurnsAndTheRecordReplays) {
    HostedGame hosted;
    hosted.machine->setPace(30ms);
    hosted.start();
    Player anna(hosted.host.port(), 1, "Anna", hosted.host.code());
    Player bob(hosted.host.port(), 2, "Bob", hosted.host.code());
    for (Player* p : {&anna, &bob}) ASSERT_TRUE(p->until([&] { return p->screen.seat > 0; }));
    for (const auto& key : platform::parseKeyScript(testsupport::kOpeningKeys + "\\r\n0\n")) hosted.keyboard.push(key);
    playFirstTurns(anna, bob);
    const std::uint32_t bobsTurn = bob.screen.status.epoch;

    // Anna's second turn comes by itself, and waits at its announcement.
    ASSERT_TRUE(anna.until([&] { return anna.screen.status.owner == 1 && anna.screen.status.epoch > bobsTurn; }))
        << anna.screen.status.text;
    const std::size_t taken = hosted.recordedKeys();
    EXPECT_TRUE(takesExactly(hosted, taken));
    hosted.keyboard.stop();
    hosted.thread.join();

    const std::string record = hosted.play.dir.read("game.keys");
    const std::size_t header = record.find("vardan-replay ");
    ASSERT_NE(header, std::string::npos);
    const std::string options = record.substr(header + 14, record.find(" THIS-FILE") - header - 14);
    ASSERT_EQ(hosted.play.replay(record, options + " --final-save replayed.scn"), 0) << hosted.play.dir.read("err.txt");
    writeScenario(hosted.game->state, hosted.play.dir.path() + "/hosted.scn", true);
    EXPECT_EQ(hosted.play.dir.read("replayed.scn"), hosted.play.dir.read("hosted.scn"));
}

// Which waits the pace answers: a shared screen that any key answers, and
// nothing else (a question, a human turn's screen, the host's start-up).
TEST(NetTable, ThePaceAnswersOnlySharedAnyKeyScreens) {
    net::HostOptions options;
    options.port = 0;
    net::Host host(options);
    testsupport::ScratchDirectory dir;
    struct Case {
        const char* what;
        int owner;
        bool shared, anyKey, answered;
    } cases[] = {
        {"a computer turn's report", 0, true, true, true},
        {"a question on a shared screen", 0, true, false, false},
        {"a human empire's report", 3, true, true, false},
        {"the start-up", 0, false, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        platform::HeadlessPlatform inner;
        inner.setPollsBeforeStop(15);  // some 150 ms of waiting
        inner.setMode(640, 480);
        net::HostPlatform machine(inner, host, dir.path() + "/" + std::to_string(&c - cases) + ".keys");
        machine.setPace(20ms);
        machine.shareKeys(c.shared);
        machine.setInputOwner(c.owner);
        try {
            const platform::KeyEvent e = c.anyKey ? machine.waitAnyKey() : machine.waitKey();
            EXPECT_TRUE(c.answered);
            EXPECT_EQ(e.character, ' ');
        } catch (const platform::ProgramStop&) {
            EXPECT_FALSE(c.answered);
        }
    }
}

// At the control table a player who sits down makes the empire human with
// the host's digit, and one who leaves makes it the computer's again; a
// seat whose empire is the computer's when the game begins is freed, and
// its player watches.
TEST(NetTable, SeatsFollowTheControlTable) {
    HostedGame hosted;
    hosted.start();
    Player watcher(hosted.host.port(), 0, "Eve", hosted.host.code());
    for (const auto& key : platform::parseKeyScript(testsupport::kOpeningKeys + "\\r\n")) hosted.keyboard.push(key);
    const auto row = [&](int r, const std::string& begins) {
        const bool ok = watcher.until([&] {
            return watcher.screen.pixels.size() == 640u * 480 &&
                   testsupport::frameLine(watcher.screen.pixels.data(), r).rfind(begins, 0) == 0;
        });
        if (!ok) ADD_FAILURE() << "row " << r << " does not begin \"" << begins << "\":\n" << testsupport::frameDump(watcher.screen.pixels.data());
        return ok;
    };
    ASSERT_TRUE(row(17, " 3 - Carrath  / default.ai"));
    {
        Player bart(hosted.host.port(), 3, "Bart", hosted.host.code());
        ASSERT_TRUE(row(17, " 3 - Carrath  / human"));
    }
    ASSERT_TRUE(row(17, " 3 - Carrath  / default.ai"));
    EXPECT_EQ(recorded(hosted).back(), "3");

    // Carl sits at empire 4; the host gives it back to the computer. Dana
    // sits at a seat this game of eight has no empire for.
    Player dana(hosted.host.port(), 9, "Dana", hosted.host.code());
    ASSERT_TRUE(dana.until([&] { return dana.screen.seat == 9; }));
    Player carl(hosted.host.port(), 4, "Carl", hosted.host.code());
    ASSERT_TRUE(row(18, " 4 - Dunholt  / human"));
    hosted.keyboard.push("4");
    ASSERT_TRUE(row(18, " 4 - Dunholt  / default.ai"));
    hosted.keyboard.push("0");
    ASSERT_TRUE(carl.until([&] { return carl.screen.seat == 0; }));
    EXPECT_EQ(carl.screen.note, "empire 4 is the computer's in this game");
    EXPECT_TRUE(carl.client->open());
    EXPECT_EQ(hosted.host.seats()[4], net::SeatInfo{});
    ASSERT_TRUE(dana.until([&] { return dana.screen.seat == 0; }));
    EXPECT_EQ(dana.screen.note, "this game has no empire 9");
    EXPECT_EQ(hosted.host.seats()[9], net::SeatInfo{});
    EXPECT_TRUE(watcher.until([&] { return watcher.screen.status.text.find("3 watching") != std::string::npos; }))
        << watcher.screen.status.text;
    // The record holds the digits as the host's keyboard would have typed them.
    const auto keys = recorded(hosted);
    const std::vector<std::string> table(keys.end() - 6, keys.end());
    EXPECT_EQ(table, (std::vector<std::string>{"\r", "3", "3", "4", "4", "0"}));
}

// A seat is taken back only with the secret its player got at the welcome;
// a player whose seat was given to the computer is told so and watches.
TEST(NetTable, ASeatIsTakenBackOnlyWithItsSecret) {
    net::HostOptions options;
    options.port = 0;
    options.code = "00112233445566778899";
    net::Host host(options);
    std::string secret;
    {
        Player anna(host.port(), 1, "Anna", options.code);
        ASSERT_TRUE(anna.until([&] { return anna.screen.seat == 1; }));
        secret = anna.screen.secret;
    }
    EXPECT_EQ(secret.size(), 20u);
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (host.seats()[1].connected && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);

    struct Case {
        const char* what;
        std::string name, secret;
        bool seated;
    } cases[] = {
        {"her name alone", "Anna", "", false},
        {"a wrong secret", "Anna", "00000000000000000000", false},
        {"her secret cut short", "Anna", secret.substr(0, 19), false},
        {"her secret", "Anna", secret, true},
        // The host has not seen her line break yet: the new connection wins.
        {"her secret again, while the host thinks her there", "Anna", secret, true},
    };
    std::vector<std::unique_ptr<Player>> kept;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto p = std::make_unique<Player>(host.port(), 1, c.name, options.code, c.secret);
        ASSERT_TRUE(p->until([&] { return p->screen.seat == 1 || !p->client->open(); }));
        EXPECT_EQ(p->screen.seat == 1, c.seated);
        if (c.seated) {
            EXPECT_EQ(p->screen.secret, secret);
        } else {
            EXPECT_EQ(p->client->closeReason(), "seat taken");
        }
        kept.push_back(std::move(p));
    }
    ASSERT_TRUE(kept[3]->until([&] { return !kept[3]->client->open(); }));
    EXPECT_EQ(kept[3]->client->closeReason(), "your seat was taken over by your new connection");
    EXPECT_EQ(host.seats()[1], (net::SeatInfo{"Anna", true}));
    // F9: her empire goes to the computer; she comes back and watches.
    host.releaseSeat(1);
    ASSERT_TRUE(kept[4]->until([&] { return !kept[4]->client->open(); }));
    Player back(host.port(), 1, "Anna", options.code, secret);
    ASSERT_TRUE(back.until([&] { return back.screen.seat == 0; }));
    EXPECT_EQ(back.screen.note, "empire 1 was given to the computer while you were away");
    EXPECT_TRUE(back.client->open());
    EXPECT_EQ(host.seats()[1], net::SeatInfo{});
}

// A name the host refuses is closed with the reason.
TEST(NetTable, RefusedNamesAreToldWhy) {
    net::HostOptions options;
    options.port = 0;
    options.code = "00112233445566778899";
    net::Host host(options);
    const struct {
        std::string name;
        const char* reason;
    } cases[] = {
        {"Zo\xC3\xAB", "bad name: plain letters only (A-Z, a-z, digits, punctuation): no accents"},
        {std::string(17, 'a'), "bad name: at most 16 characters"},
        {"An\nna", "bad name: no control characters"},
        {"", "bad name: a name is needed"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Player p(host.port(), 2, c.name, options.code);
        EXPECT_TRUE(p.until([&] { return !p.client->open(); }));
        EXPECT_EQ(p.client->closeReason(), c.reason);
    }
    std::string older = net::helloMessage({2, options.code, "Anna"});
    older[1] = 2;
    net::Client old("127.0.0.1", host.port(), older);
    net::HostMessage m;
    for (int i = 0; i < 250 && old.open(); ++i) old.next(m, 20ms);
    EXPECT_EQ(old.closeReason(), "another version of the game (the host's speaks version 3)");
}

// The host's window title says what the status lines say, and while the
// game waits for a player who has gone, how to go on without them.
TEST(NetTable, TheHostsTitleShowsTheWaitAndTheWayOn) {
    net::HostOptions options;
    options.port = 0;
    options.code = "00112233445566778899";
    net::Host host(options);
    setenv("SDL_VIDEODRIVER", "dummy", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    auto window = platform::makeSdlPlatform("Vardanex - host");
    window->setMode(640, 480);
    testsupport::ScratchDirectory dir;
    net::HostPlatform machine(*window, host, dir.path() + "/game.keys");
    {
        Player anna(host.port(), 1, "Anna", options.code);
        ASSERT_TRUE(anna.until([&] { return anna.screen.seat == 1; }));
    }
    const auto end = std::chrono::steady_clock::now() + 5s;
    while (host.seats()[1].connected && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
    machine.setInputOwner(1);
    SDL_Window* shown = nullptr;
    for (Uint32 id = 1; id < 100; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id)) shown = w;
    ASSERT_NE(shown, nullptr);
    EXPECT_STREQ(SDL_GetWindowTitle(shown),
                 "Vardanex - host - Waiting for Anna to reconnect... Seats: 1 Anna (away) "
                 "F9: give Anna's empire to the computer.");
}

// The record on a disk that fills: said on stderr and in the title, the
// keys kept and written once it can take them, so that it is whole; a
// link where the first netgame-N.keys would go is passed over.
TEST(NetTable, TheRecordSurvivesAFullDiskAndPassesOverALink) {
    net::HostOptions options;
    options.port = 0;
    net::Host host(options);
    platform::HeadlessPlatform inner;
    inner.setMode(640, 480);
    inner.pushKeys({"a", "b", "c", "d"});
    std::string written;
    bool full = true;
    net::HostPlatform machine(inner, host, [&](const char* bytes, std::size_t size) -> long {
        if (full) {
            errno = ENOSPC;
            return -1;
        }
        // A disk with little room: a few bytes at a time.
        const std::size_t n = std::min<std::size_t>(size, 5);
        written.append(bytes, n);
        return long(n);
    }, "game.keys");
    EXPECT_EQ(machine.waitKey().character, 'a');
    EXPECT_EQ(machine.waitKey().character, 'b');
    EXPECT_NE(machine.caption().find("The record is not written: No space left on device."), std::string::npos)
        << machine.caption();
    EXPECT_EQ(written, "");
    full = false;
    EXPECT_EQ(machine.waitKey().character, 'c');
    EXPECT_EQ(machine.caption().find("record"), std::string::npos) << machine.caption();
    EXPECT_EQ(machine.waitKey().character, 'd');
    EXPECT_EQ(platform::parseKeyScript(written), (std::vector<std::string>{"a", "b", "c", "d"}));
    EXPECT_EQ(written.rfind("# A network game of Vardanex", 0), 0u);

    // The real thing: /dev/full.
    const int fd = ::open("/dev/full", O_WRONLY | O_CLOEXEC);
    ASSERT_GE(fd, 0);
    net::HostPlatform onFull(inner, host, net::recordWriter(fd), "/dev/full");
    EXPECT_NE(onFull.caption().find("The record is not written: No space left on device."), std::string::npos)
        << onFull.caption();

    testsupport::ScratchDirectory dir;
    std::filesystem::create_symlink(dir.path() + "/nowhere", dir.path() + "/netgame-1.keys");
    const net::RecordFile file = net::createRecord("", dir.path());
    ::close(file.fd);
    EXPECT_EQ(file.path, dir.path() + "/netgame-2.keys");
    EXPECT_FALSE(std::filesystem::exists(dir.path() + "/nowhere"));
    // Named, it is never overwritten nor followed.
    EXPECT_THROW(net::createRecord(dir.path() + "/netgame-1.keys"), std::runtime_error);
    EXPECT_THROW(net::createRecord(dir.path() + "/netgame-2.keys"), std::runtime_error);
}

}  // namespace
