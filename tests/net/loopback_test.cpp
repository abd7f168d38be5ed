// The host and its players in one test run, on 127.0.0.1: a two-human game
// played from two connections ends as the same keys at one keyboard do, and
// its record replays it; keys of the wrong seat, and a seat's key meant for
// an earlier turn, count for nothing; the control table says who sits where;
// a player who drops out is waited for, and comes back or is handed over;
// bad connections are closed and change nothing.
#include <utility>  // before Boost 1.74's Asio under C++20

#include "console/console.h"
#include "flow/flow.h"
#include "net/client.h"
#include "net/host.h"
#include "net/host_platform.h"
#include "net_fixture.h"
#include "platform/headless/headless.h"
#include "platform/headless/keyfile.h"
#include "state/scenario.h"
#include "support/play_folder.h"
#include "support/screen.h"

#include <boost/asio.hpp>
#include <boost/beast/core.hpp>
#include <boost/beast/websocket.hpp>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <deque>
#include <memory>
#include <mutex>
#include <optional>
#include <thread>

namespace {

using namespace std::chrono_literals;
using testsupport::PlayFolder;
using nettest::HostedGame;
using nettest::kClock;
using nettest::Player;

// Keys of a test as whose turn takes each: the input owner and how many times
// the game had said whose keys it reads when the key was taken.
struct TakenKey {
    std::uint32_t epoch;
    int owner;
    std::string key;
};

// One keyboard, noting whose turn took each key.
class OwnerTracker : public platform::HeadlessPlatform {
public:
    std::vector<TakenKey> taken;
    void setInputOwner(int empire) override {
        owner_ = empire;
        ++epoch_;
    }
    bool pollKey(platform::KeyEvent& e) override {
        if (!HeadlessPlatform::pollKey(e)) return false;
        note(e);
        return true;
    }
    platform::KeyEvent waitKey() override {
        const auto e = HeadlessPlatform::waitKey();
        note(e);
        return e;
    }

private:
    void note(const platform::KeyEvent& e) {
        const std::string line = net::keyFileLine(e);
        if (!line.empty()) taken.push_back({epoch_, owner_, platform::parseKeyScript(line + "\n")[0]});
    }
    int owner_ = 0;
    std::uint32_t epoch_ = 0;
};

// The state of a game as its save file would hold it.
std::string stateText(const GameState& s, const std::string& folder, const std::string& name) {
    writeScenario(s, folder + "/" + name, true);
    return testsupport::readWholeFile(folder + "/" + name);
}

// Two humans (empire 1 by the scenario, 2 chosen), four rounds of turns whose
// reports take blanks, then the closing question answered at last with "n"
// would end the program; the keys run out before it.
std::vector<std::string> twoHumanGame() {
    std::string script = testsupport::kOpeningKeys + "\\r\n2\n0\n";
    for (int round = 0; round < 4; ++round) script += "\\s\nE\nrepeat 30 \\s\n\\s\nE\nrepeat 30 \\s\n";
    return platform::parseKeyScript(script);
}

struct OneKeyboardRun {
    std::vector<TakenKey> taken;
    std::string finalState;
};

OneKeyboardRun playAtOneKeyboard(const std::vector<std::string>& keys) {
    PlayFolder play;
    OwnerTracker machine;
    machine.pushKeys(keys);
    machine.setClock(kClock);
    machine.setDate({2026, 12, 21});
    Console console(machine);
    Game game(console);
    try {
        runProgram(game);
    } catch (const platform::ProgramStop&) {
    }
    return {machine.taken, stateText(game.state, play.dir.path(), "final.scn")};
}

TEST(NetLoopback, ATwoHumanGameOverTheNetworkIsTheGameAtOneKeyboard) {
    const auto keys = twoHumanGame();
    const OneKeyboardRun local = playAtOneKeyboard(keys);
    ASSERT_GT(local.taken.size(), 200u);

    HostedGame hosted;
    hosted.start();
    Player anna(hosted.host.port(), 1, "Anna", hosted.host.code());
    Player bob(hosted.host.port(), 2, "Bob", hosted.host.code());
    Player watcher(hosted.host.port(), 0, "Eve", hosted.host.code());
    ASSERT_TRUE(anna.until([&] { return anna.screen.seat == 1; }));
    ASSERT_TRUE(bob.until([&] { return bob.screen.seat == 2; }));
    // A second player cannot take a seat that is sat at.
    Player thief(hosted.host.port(), 2, "Mallory", hosted.host.code());
    ASSERT_TRUE(thief.until([&] { return !thief.client->open(); }));
    EXPECT_EQ(thief.client->closeReason(), "seat taken");

    // Bob sits at empire 2 before the control table: his joining types its
    // digit there, which the host's keyboard therefore need not.
    const std::size_t bobsDigit = platform::parseKeyScript(testsupport::kOpeningKeys + "\\r\n").size();
    ASSERT_EQ(local.taken[bobsDigit].key, "2");

    bool sawOtherTurn = false, sawWaiting = false;
    std::size_t k = 0;
    std::uint32_t lastEpoch = 0;
    int bobTurns = 0;
    while (k < local.taken.size()) {
        const TakenKey& first = local.taken[k];
        ASSERT_TRUE(watcher.until([&] { return watcher.screen.status.epoch >= first.epoch; })) << "key " << k;
        ASSERT_EQ(watcher.screen.status.epoch, first.epoch);
        ASSERT_EQ(watcher.screen.status.owner, first.owner);
        const bool newTurn = first.epoch != lastEpoch;
        lastEpoch = first.epoch;
        if (first.owner == 2 && newTurn && ++bobTurns == 2) {
            // Bob drops out at his second turn: the game waits for him, and
            // goes on when he comes back with his code.
            const std::string secret = bob.screen.secret;
            bob.client->close();
            ASSERT_TRUE(watcher.until([&] { return watcher.screen.status.text.rfind("Waiting for Bob to reconnect", 0) == 0; }))
                << watcher.screen.status.text;
            sawWaiting = true;
            bob = Player(hosted.host.port(), 2, "Bob", hosted.host.code(), secret);
            ASSERT_TRUE(bob.until([&] { return bob.screen.seat == 2; }));
        }
        if (first.owner != 0 && newTurn) {
            // Keys of the other seat and of the host's keyboard count for
            // nothing during a seated player's turn.
            Player& other = first.owner == 1 ? bob : anna;
            ASSERT_TRUE(other.until([&] { return other.screen.status.epoch >= first.epoch; }));
            sawOtherTurn = sawOtherTurn || other.screen.status.text.find("Empire " + std::to_string(first.owner) + "'s turn") == 0;
            other.send("Q");
            hosted.keyboard.push("Q");
            // The playing seat presses its keys once its screen says so.
            Player& playing = first.owner == 1 ? anna : bob;
            ASSERT_TRUE(playing.until([&] { return playing.screen.status.epoch >= first.epoch; }));
        }
        for (; k < local.taken.size() && local.taken[k].epoch == first.epoch; ++k) {
            if (first.owner == 0 && k == bobsDigit) continue;
            if (first.owner == 0)
                hosted.keyboard.push(local.taken[k].key);
            else
                (first.owner == 1 ? anna : bob).send(local.taken[k].key);
        }
    }
    EXPECT_TRUE(sawOtherTurn);
    EXPECT_TRUE(sawWaiting);
    // Every key taken, the game waits for the next one.
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (hosted.recordedKeys() < local.taken.size() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(hosted.recordedKeys(), local.taken.size());
    std::this_thread::sleep_for(50ms);
    // The watcher's screen is the host's.
    EXPECT_TRUE(watcher.until([&] {
        return watcher.screen.pixels.size() == 640u * 480 &&
               std::equal(watcher.screen.pixels.begin(), watcher.screen.pixels.end(), hosted.keyboard.frame());
    }));
    hosted.keyboard.stop();
    hosted.thread.join();
    EXPECT_EQ(stateText(hosted.game->state, hosted.play.dir.path(), "final.scn"), local.finalState);

    // The record replays the game byte for byte.
    const std::string record = hosted.play.dir.read("game.keys");
    const auto header = record.find("# vardan-replay --clock ");
    ASSERT_NE(header, std::string::npos);
    const std::string options = record.substr(header + 16, record.find(" THIS-FILE") - header - 16);
    hosted.play.dir.write("replayed.keys", record);
    ASSERT_EQ(hosted.play.replay(hosted.play.dir.read("replayed.keys"), options + " --final-save replayed.scn"), 0)
        << options << hosted.play.dir.read("err.txt");
    EXPECT_EQ(hosted.play.dir.read("replayed.scn"), local.finalState);
}

// A key is pressed under the status its player saw. One that Bob pressed
// during Anna's turn and that reaches the host only once his own turn has
// begun was meant for her turn: it is dropped, not taken by his turn's
// first wait nor written to the record; his next key counts.
TEST(NetLoopback, AKeyOfAnEarlierStatusDoesNotCountInTheNextTurn) {
    HostedGame hosted;
    hosted.start();
    Player anna(hosted.host.port(), 1, "Anna", hosted.host.code());
    Player bob(hosted.host.port(), 2, "Bob", hosted.host.code());
    ASSERT_TRUE(anna.until([&] { return anna.screen.seat == 1; }));
    ASSERT_TRUE(bob.until([&] { return bob.screen.seat == 2; }));
    // Bob's joining makes empire 2 human at the control table.
    for (const auto& key : platform::parseKeyScript(testsupport::kOpeningKeys + "\\r\n0\n")) hosted.keyboard.push(key);

    ASSERT_TRUE(anna.until([&] { return anna.screen.status.owner == 1; })) << anna.screen.status.text;
    ASSERT_TRUE(bob.until([&] { return bob.screen.status.epoch == anna.screen.status.epoch; }));
    const std::uint32_t annasTurn = bob.screen.status.epoch;
    // Anna's turn: past its announcement, "E", its reports (keys to spare
    // are dropped once her turn is over).
    anna.send(" ");
    anna.send("E");
    for (int i = 0; i < 30; ++i) anna.send(" ");
    ASSERT_TRUE(bob.until([&] { return bob.screen.status.owner == 2; })) << bob.screen.status.text;
    ASSERT_NE(bob.screen.status.epoch, annasTurn);
    const std::size_t before = hosted.recordedKeys();

    // Bob's late key of Anna's turn, then his own key of his turn.
    bob.client->sendKey(platform::keyEventFor("x"), annasTurn);
    bob.send("y");
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (hosted.recordedKeys() <= before && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(10ms);
    const auto recorded = platform::parseKeyScript(hosted.play.dir.read("game.keys"));
    ASSERT_GT(recorded.size(), before);
    EXPECT_EQ(recorded[before], "y");
    EXPECT_EQ(std::count(recorded.begin(), recorded.end(), "x"), 0);
}

// At the control selection the host's screen, and so every player's, says
// below the game's table who sits at which empire, and says it again as
// players come and go, with no key pressed. The table itself is the game's
// own, as at one keyboard, and the game's next screen keeps nothing of ours.
TEST(NetLoopback, TheControlTableShowsWhoSitsWhere) {
    const auto opening = platform::parseKeyScript(testsupport::kOpeningKeys + "\\r\n");
    std::vector<std::uint8_t> oneKeyboard;
    {
        PlayFolder play;
        platform::HeadlessPlatform machine;
        machine.pushKeys(opening);
        machine.setClock(kClock);
        Console console(machine);
        Game game(console);
        EXPECT_THROW(runProgram(game), platform::ProgramStop);  // at the control table
        oneKeyboard.assign(machine.frame(), machine.frame() + 640 * 480);
    }

    HostedGame hosted;
    hosted.start();
    Player watcher(hosted.host.port(), 0, "Eve", hosted.host.code());
    for (const auto& key : opening) hosted.keyboard.push(key);
    // Row `row` of the watcher's screen reads `text` (or begins so).
    const auto shows = [&](int row, const std::string& text, bool whole = true) {
        const bool ok = watcher.until([&] {
            if (watcher.screen.pixels.size() != 640u * 480) return false;
            const std::string line = testsupport::frameLine(watcher.screen.pixels.data(), row);
            return whole ? line == text : line.rfind(text, 0) == 0;
        });
        if (!ok) ADD_FAILURE() << "row " << row << " is not \"" << text << "\":\n" << testsupport::frameDump(watcher.screen.pixels.data());
        return ok;
    };
    ASSERT_TRUE(shows(12, "Choose control for the empires."));
    ASSERT_TRUE(shows(27, "At the table: nobody yet."));
    // Eight empires: "Press a number." on row 26, the game's rows all as at one keyboard.
    EXPECT_TRUE(std::equal(oneKeyboard.begin(), oneKeyboard.begin() + 26 * 16 * 640, watcher.screen.pixels.begin()));

    std::optional<Player> anna(std::in_place, hosted.host.port(), 1, "Anna", hosted.host.code());
    ASSERT_TRUE(anna->until([&] { return anna->screen.seat == 1; }));
    const std::string annasSecret = anna->screen.secret;
    ASSERT_TRUE(shows(27, "At the table: 1 Anna"));
    Player bart(hosted.host.port(), 3, "Bartholomew Bold", hosted.host.code());
    ASSERT_TRUE(shows(27, "At the table: 1 Anna                3 Bartholome"));
    anna.reset();
    ASSERT_TRUE(shows(27, "At the table: 1 Anna (away)         3 Bartholome"));
    // The host's own screen says the same.
    EXPECT_EQ(testsupport::frameLine(hosted.keyboard.frame(), 27), "At the table: 1 Anna (away)         3 Bartholome");
    EXPECT_EQ(testsupport::cellColour(watcher.screen.pixels.data(), 27, 17), 15);  // the name in white

    // A digit redraws the game's table; ours stays below it.
    hosted.keyboard.push("2");
    ASSERT_TRUE(shows(16, " 2 - Brevia   / human ", false));
    EXPECT_EQ(testsupport::frameLine(watcher.screen.pixels.data(), 27), "At the table: 1 Anna (away)         3 Bartholome");
    anna.emplace(hosted.host.port(), 1, "Anna", hosted.host.code(), annasSecret);
    ASSERT_TRUE(shows(27, "At the table: 1 Anna                3 Bartholome"));

    // The game begins: its first screen is the game's alone.
    hosted.keyboard.push("0");
    ASSERT_TRUE(shows(3, "     Aldmark's turn!"));
    for (int row = 27; row <= 30; ++row) EXPECT_EQ(testsupport::frameLine(watcher.screen.pixels.data(), row), "") << row;
}

// Anna's keys at her first turn: the host gives her empire to the computer
// at its announcement, her report is answered, and Bob plays on alone.
std::vector<std::string> handedOverGame() {
    std::string script = testsupport::kOpeningKeys + "\\r\n2\n0\nhandover\nrepeat 30 \\s\n";
    for (int turn = 0; turn < 4; ++turn) script += "E\nrepeat 30 \\s\n";
    return platform::parseKeyScript(script);
}

TEST(NetLoopback, ASeatWhosePlayerIsGoneCanBeGivenToTheComputer) {
    const OneKeyboardRun local = playAtOneKeyboard(handedOverGame());
    {
        // At one keyboard the hand-over is taken at Anna's turn, and the
        // computer plays her empire from then on.
        const auto first = std::find_if(local.taken.begin(), local.taken.end(),
                                        [](const TakenKey& t) { return t.key == platform::handOverKey(); });
        ASSERT_NE(first, local.taken.end());
        EXPECT_EQ(first->owner, 1);
        EXPECT_EQ(std::count_if(local.taken.begin(), local.taken.end(), [](const TakenKey& t) { return t.owner == 1; }),
                  std::count_if(first, local.taken.end(), [&](const TakenKey& t) { return t.epoch == first->epoch; }));
    }
    HostedGame hosted;
    hosted.start();
    Player watcher(hosted.host.port(), 0, "Eve", hosted.host.code());
    {
        Player anna(hosted.host.port(), 1, "Anna", hosted.host.code());
        ASSERT_TRUE(anna.until([&] { return anna.screen.seat == 1; }));
    }  // and gone before her first turn
    std::size_t k = 0;
    bool handedOver = false;
    while (k < local.taken.size()) {
        const TakenKey& first = local.taken[k];
        ASSERT_TRUE(watcher.until([&] { return watcher.screen.status.epoch >= first.epoch; }));
        if (first.key == platform::handOverKey()) {
            ASSERT_TRUE(watcher.until([&] { return watcher.screen.status.text.rfind("Waiting for Anna", 0) == 0; }));
            hosted.keyboard.push(std::string("\0C", 2));  // F9: scan code 0x43
            ASSERT_TRUE(watcher.until([&] { return watcher.screen.status.text.find("(the host)") != std::string::npos; }))
                << watcher.screen.status.text;
            handedOver = true;
            ++k;  // the host's F9 is that key
        }
        for (; k < local.taken.size() && local.taken[k].epoch == first.epoch; ++k) hosted.keyboard.push(local.taken[k].key);
    }
    EXPECT_TRUE(handedOver);
    const auto end = std::chrono::steady_clock::now() + 10s;
    while (hosted.recordedKeys() < local.taken.size() && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(10ms);
    ASSERT_EQ(hosted.recordedKeys(), local.taken.size());
    hosted.keyboard.stop();
    hosted.thread.join();
    EXPECT_EQ(hosted.game->state.emp(1).controller, "default.ai");
    EXPECT_EQ(stateText(hosted.game->state, hosted.play.dir.path(), "final.scn"), local.finalState);

    // The record holds the hand-over as its own line and replays the game.
    const std::string record = hosted.play.dir.read("game.keys");
    EXPECT_NE(record.find("\nhandover\n"), std::string::npos);
    const std::size_t header = record.find("vardan-replay ");
    ASSERT_NE(header, std::string::npos);
    const std::string options = record.substr(header + 14, record.find(" THIS-FILE") - header - 14);
    ASSERT_EQ(hosted.play.replay(record, options + " --final-save replayed.scn"), 0)
        << options << hosted.play.dir.read("err.txt");
    EXPECT_EQ(hosted.play.dir.read("replayed.scn"), local.finalState);
}

// Bad connections are closed with their reason; the game and its players
// go on as before.
TEST(NetLoopback, BadConnectionsAreClosedAndChangeNothing) {
    net::HostOptions options;
    options.maxConnections = 4;
    options.maxMessagesPerSecond = 50;
    options.helloTimeout = 300ms;
    HostedGame hosted(options);
    hosted.start();
    Player watcher(hosted.host.port(), 0, "Eve", hosted.host.code());
    ASSERT_TRUE(watcher.until([&] { return watcher.screen.seat == 0 && !watcher.screen.pixels.empty(); }));

    struct Case {
        const char* what;
        std::string first, then;
        const char* reason;
    } cases[] = {
        {"a wrong code", net::helloMessage({1, "00112233445566778898", "Anna"}), "", "wrong code"},
        {"a code cut short", net::helloMessage({1, "0011223344556677889", "Anna"}), "", "wrong code"},
        {"a key before hello", net::keyMessage(platform::keyEventFor("a"), 1), "", "no hello"},
        {"an unknown message", net::helloMessage({1, "00112233445566778899", "Anna"}), "Zzz", "bad message"},
        {"a second hello", net::helloMessage({2, "00112233445566778899", "Anna"}),
         net::helloMessage({2, "00112233445566778899", "Anna"}), "bad message"},
        {"a malformed key", net::helloMessage({4, "00112233445566778899", "Anna"}), std::string("K\x07", 2), "bad message"},
        {"silence", "", "", "no hello"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        net::Client probe("127.0.0.1", hosted.host.port(), c.first);
        if (!c.then.empty()) probe.sendRaw(c.then);
        net::HostMessage m;
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (probe.open() && std::chrono::steady_clock::now() < end) probe.next(m, 20ms);
        EXPECT_FALSE(probe.open());
        EXPECT_EQ(probe.closeReason(), c.reason);
    }
    {
        // A flood of messages.
        Player flood(hosted.host.port(), 3, "Flood", hosted.host.code());
        for (int i = 0; i < 200; ++i) flood.send("a");
        EXPECT_TRUE(flood.until([&] { return !flood.client->open(); }));
        EXPECT_EQ(flood.client->closeReason(), "too many messages");
        // An over-long message: the WebSocket layer refuses it and closes.
        Player longer(hosted.host.port(), 5, "Long", hosted.host.code());
        longer.client->sendRaw(std::string(net::kMaxClientMessage + 1, 'K'));
        EXPECT_TRUE(longer.until([&] { return !longer.client->open(); }));
    }
    // At most four connections: the fifth is told so and closed.
    const auto settle = std::chrono::steady_clock::now() + 5s;
    while (hosted.host.connections() > 1 && std::chrono::steady_clock::now() < settle) std::this_thread::sleep_for(10ms);
    ASSERT_EQ(hosted.host.connections(), 1);
    std::vector<std::unique_ptr<Player>> crowd;
    for (int i = 0; i < 3; ++i) crowd.push_back(std::make_unique<Player>(hosted.host.port(), 0, "Crowd", hosted.host.code()));
    for (auto& p : crowd) ASSERT_TRUE(p->until([&] { return p->screen.seat == 0; }));
    Player late(hosted.host.port(), 0, "Late", hosted.host.code());
    EXPECT_TRUE(late.until([&] { return !late.client->open(); }));
    EXPECT_EQ(late.client->closeReason(), "the game is full");
    // Nothing reached the game and the watcher still sees it. The seats of
    // the players closed after a good hello wait for them to come back.
    EXPECT_TRUE(watcher.client->open());
    EXPECT_EQ(hosted.recordedKeys(), 0u);
    for (const auto& seat : hosted.host.seats()) EXPECT_FALSE(seat.connected) << seat.name;
}

// A player that stops reading while the screen changes again and again: the
// host drops the frames in between for it alone (the game hands each one
// over and goes on), and when it reads again it gets the newest screen.
TEST(NetLoopback, ASlowPlayerGetsTheLatestScreen) {
    namespace beast = boost::beast;
    net::HostOptions options;
    options.port = 0;
    options.code = "00112233445566778899";
    net::Host host(options);
    boost::asio::io_context io;
    beast::websocket::stream<boost::asio::ip::tcp::socket> ws(io);
    ws.next_layer().connect({boost::asio::ip::make_address("127.0.0.1"), host.port()});
    ws.handshake("127.0.0.1", "/");
    ws.binary(true);
    ws.read_message_max(net::kMaxHostMessage);
    ws.write(boost::asio::buffer(net::helloMessage({0, options.code, "Slow"})));
    while (host.connections() < 1) std::this_thread::sleep_for(1ms);

    // Screens of noise, which pack badly: far more than the socket holds.
    constexpr int kFrames = 200;
    std::vector<std::uint8_t> frame(640 * 480);
    std::uint32_t noise = 1;
    net::Palette palette;
    for (int f = 0; f < kFrames; ++f) {
        for (auto& p : frame) p = std::uint8_t((noise = noise * 1664525u + 1013904223u) >> 28);
        host.publishFrame(frame.data(), 640, 480, palette);
    }
    net::Screen screen;
    int frames = 0;
    beast::flat_buffer buffer;
    while (!(screen.pixels.size() == frame.size() && std::equal(frame.begin(), frame.end(), screen.pixels.begin()))) {
        ws.read(buffer);
        const auto m = net::readHostMessage(beast::buffers_to_string(buffer.data()));
        buffer.consume(buffer.size());
        ASSERT_TRUE(m);
        if (m->type == net::HostMessage::Type::Frame) ++frames;
        screen.apply(*m);
    }
    EXPECT_LT(frames, kFrames);
    ws.close(beast::websocket::close_code::normal);
}

}  // namespace
