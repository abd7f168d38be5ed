// The joined player's program: its loop on the headless machine against a
// host in this process (the host's screen drawn, its tones played, the keys
// counting, the connection's state in the caption, the end on the host's
// bye), and the real `vardan --join` started as a player starts it, with no
// display and no audio device.
#include "net_fixture.h"

#include "net/player.h"
#include "support/play_folder.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <optional>

extern char** environ;

namespace {

using namespace std::chrono_literals;
using nettest::HostedGame;

// A player's machine: keys pushed from the test's thread; what its window
// shows (the picture, the caption) and the tones it played, read from it.
class PlayerMachine : public platform::HeadlessPlatform {
public:
    void push(const std::string& key) {
        std::lock_guard lock(mutex_);
        keys_.push_back(platform::keyEventFor(key));
    }
    bool pollKey(platform::KeyEvent& e) override {
        std::lock_guard lock(mutex_);
        if (keys_.empty()) return false;
        e = keys_.front();
        keys_.pop_front();
        return true;
    }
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
        HeadlessPlatform::tone(frequency, seconds);
        std::lock_guard lock(mutex_);
        played_.push_back({frequency, seconds});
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
    std::deque<platform::KeyEvent> keys_;
    std::vector<std::uint8_t> shown_;
    std::string caption_;
    std::vector<platform::RecordedTone> played_;
};

// playJoined on its own thread, as `vardan --join` runs it.
struct JoinedPlayer {
    PlayerMachine machine;
    net::Client client;
    std::thread thread;
    std::atomic<int> result{-1};
    JoinedPlayer(unsigned short port, int seat, const std::string& name, const std::string& code)
        : client("127.0.0.1", port, net::Hello{seat, code, name}) {
        thread = std::thread([this] { result = net::playJoined(machine, client); });
    }
    ~JoinedPlayer() {
        client.close();
        thread.join();
    }
    template <class F>
    bool until(F done) {
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            std::this_thread::sleep_for(5ms);
        }
        return true;
    }
    bool captionIs(const std::string& text) {
        const bool ok = until([&] { return machine.caption() == text; });
        if (!ok) ADD_FAILURE() << "the caption is \"" << machine.caption() << "\", not \"" << text << "\"";
        return ok;
    }
};

// One human (empire 1, as the scenario has it), whose first key opens the
// treasury screen.
const std::vector<std::string> kOpening = platform::parseKeyScript(testsupport::kOpeningKeys + "\\r\n0\n");

TEST(NetJoined, TheNativeClientShowsTheHostsGameAndPlaysItsSeat) {
    // The same keys at one keyboard: the screen and the tones to expect.
    std::vector<std::uint8_t> treasury;
    std::vector<platform::RecordedTone> tones;
    {
        testsupport::PlayFolder play;
        platform::HeadlessPlatform machine;
        machine.pushKeys(kOpening);
        machine.pushKey("t");
        machine.setClock(nettest::kClock);
        machine.setDate({2026, 12, 21});
        Console console(machine);
        Game game(console);
        EXPECT_THROW(runProgram(game), platform::ProgramStop);
        treasury.assign(machine.frame(), machine.frame() + 640 * 480);
        tones = machine.tones();
    }

    std::optional<HostedGame> hosted(std::in_place);
    hosted->start();
    JoinedPlayer anna(hosted->host.port(), 1, "Anna", hosted->host.code());
    ASSERT_TRUE(anna.captionIs("empire 1: The host's keys play. Seats: 1 Anna"));
    for (const auto& key : kOpening) hosted->keyboard.push(key);
    ASSERT_TRUE(anna.captionIs("empire 1: Your turn (empire 1). Seats: 1 Anna"));

    // Her key counts: the game opens the treasury, and her window shows it.
    anna.machine.push("t");
    EXPECT_TRUE(anna.until([&] { return anna.machine.shown() == treasury; }));
    const auto recorded = platform::parseKeyScript(hosted->play.dir.read("game.keys"));
    ASSERT_EQ(recorded.size(), kOpening.size() + 1);
    EXPECT_EQ(recorded.back(), "t");
    // Every tone of the game from her joining on (the turn's beep among them).
    const auto played = anna.machine.played();
    ASSERT_FALSE(played.empty());
    ASSERT_LE(played.size(), tones.size());
    for (std::size_t i = 0; i < played.size(); ++i) {
        const auto& want = tones[tones.size() - played.size() + i];
        EXPECT_EQ(played[i].frequency, want.frequency) << i;
        EXPECT_EQ(played[i].seconds, want.seconds) << i;
    }

    // The host closes: the program ends with the host's word, as a success.
    hosted.reset();
    EXPECT_TRUE(anna.until([&] { return anna.result != -1; }));
    EXPECT_EQ(anna.result, 0);
    EXPECT_EQ(anna.machine.caption(), "closed by the host: the host has ended the game");
}

TEST(NetJoined, ARefusedPlayerEndsWithTheHostsReason) {
    HostedGame hosted;
    hosted.start();
    JoinedPlayer anna(hosted.host.port(), 1, "Anna", "00112233445566778898");
    EXPECT_TRUE(anna.until([&] { return anna.result != -1; }));
    EXPECT_EQ(anna.result, 1);
    EXPECT_EQ(anna.machine.caption(), "closed by the host: wrong code");
}

// A seated player whose connection is lost without the host's word takes
// its seat back by itself, with the secret the welcome gave (kept in
// memory), and plays on; the host's bye still ends it.
TEST(NetJoined, ALostConnectionTakesTheSeatBackWithItsSecret) {
    std::optional<HostedGame> hosted(std::in_place);
    hosted->start();
    PlayerMachine machine;
    std::atomic<net::Client*> latest{nullptr};
    std::atomic<int> connections{0};
    const net::Connect connect = [&](const net::Hello& hello) {
        auto client = std::make_unique<net::Client>("127.0.0.1", hosted->host.port(), hello);
        latest = client.get();
        ++connections;
        return client;
    };
    const net::Hello hello{1, hosted->host.code(), "Anna"};
    std::atomic<int> result{-1};
    std::thread player([&] { result = net::playJoined(machine, connect(hello), hello, connect, {50, 20ms}); });
    const auto until = [&](auto done) {
        const auto end = std::chrono::steady_clock::now() + 5s;
        while (!done() && std::chrono::steady_clock::now() < end) std::this_thread::sleep_for(5ms);
        return done();
    };
    EXPECT_TRUE(until([&] { return machine.caption().rfind("empire 1: ", 0) == 0; })) << machine.caption();
    latest.load()->close();  // the line goes down
    EXPECT_TRUE(until([&] { return connections == 2 && hosted->host.seats()[1] == net::SeatInfo{"Anna", true}; }));
    EXPECT_TRUE(until([&] { return machine.caption() == "empire 1: The host's keys play. Seats: 1 Anna"; })) << machine.caption();
    hosted.reset();
    EXPECT_TRUE(until([&] { return result != -1; }));
    player.join();
    EXPECT_EQ(result, 0);
    EXPECT_EQ(connections, 2);
}

#ifdef VARDAN_BIN
// The real program, with SDL's dummy video driver and no audio device, as CI
// has it: it takes its seat under its name, stays while the host's screen,
// status and tones come, and ends with status 0 on the host's bye.
TEST(NetJoined, TheRealProgramJoinsAndEndsWithTheHost) {
    testsupport::ScratchDirectory dir;
    std::optional<net::Host> host(std::in_place, [] {
        net::HostOptions o;
        o.port = 0;
        o.code = "00112233445566778899";
        return o;
    }());
    std::vector<std::uint8_t> frame(640 * 480, 1);
    net::Palette palette;
    palette.rgb[3] = 200;
    host->publishFrame(frame.data(), 640, 480, palette);
    host->publishStatus({0, 1, "The host's keys play."});

    const std::string port = std::to_string(host->port()), err = dir.path() + "/stderr.txt";
    std::vector<std::string> args = {VARDAN_BIN, "--join", "127.0.0.1:" + port, "00112233445566778899",
                                     "--seat", "1", "--name", "Smoke", "--nosound"};
    std::vector<std::string> env = {"SDL_VIDEODRIVER=dummy", "SDL_AUDIODRIVER=dummy", "HOME=" + dir.path(),
                                    "XDG_CONFIG_HOME=" + dir.path() + "/config", "XDG_DATA_HOME=" + dir.path() + "/data",
                                    "PATH=/usr/bin:/bin"};
    std::vector<char*> argv, envp;
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto& e : env) envp.push_back(e.data());
    envp.push_back(nullptr);
    posix_spawn_file_actions_t files;
    posix_spawn_file_actions_init(&files);
    posix_spawn_file_actions_addopen(&files, 0, "/dev/null", O_RDONLY, 0);
    posix_spawn_file_actions_addopen(&files, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&files, 2, err.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    pid_t pid = 0;
    ASSERT_EQ(posix_spawn(&pid, VARDAN_BIN, &files, nullptr, argv.data(), envp.data()), 0);
    posix_spawn_file_actions_destroy(&files);
    // Ends the child in any case, and says how it ended: its exit status, or
    // -1 when it had to be killed.
    const auto finish = [&](std::chrono::seconds within) {
        const auto end = std::chrono::steady_clock::now() + within;
        int status = 0;
        while (waitpid(pid, &status, WNOHANG) == 0) {
            if (std::chrono::steady_clock::now() > end) {
                kill(pid, SIGKILL);
                waitpid(pid, &status, 0);
                return -1;
            }
            std::this_thread::sleep_for(10ms);
        }
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    };

    const auto end = std::chrono::steady_clock::now() + 10s;
    while (!(host->seats()[1] == net::SeatInfo{"Smoke", true}) && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(10ms);
    if (!(host->seats()[1] == net::SeatInfo{"Smoke", true})) {
        finish(0s);
        FAIL() << "the program did not take its seat: " << dir.read("stderr.txt");
    }
    host->publishTone(440.0, 0.05);
    frame[0] = 2;
    host->publishFrame(frame.data(), 640, 480, palette);
    std::this_thread::sleep_for(200ms);
    EXPECT_EQ(host->connections(), 1);  // still there
    host.reset();
    EXPECT_EQ(finish(10s), 0) << dir.read("stderr.txt");
    const std::string said = dir.read("stderr.txt");
    EXPECT_NE(said.find("vardan: joined, at the seat of empire 1\n"), std::string::npos) << said;
    EXPECT_NE(said.find("vardan: The host's keys play.\n"), std::string::npos) << said;
    EXPECT_NE(said.find("vardan: the host closed the connection: the host has ended the game\n"), std::string::npos) << said;
}
#endif

}  // namespace
