// What the network tests share: a game hosted in the test's process on
// 127.0.0.1, the host's keyboard driven from the test's thread, and a
// player's connection read into its screen.
#pragma once

#include <utility>  // before Boost 1.74's Asio under C++20

#include "console/console.h"
#include "flow/flow.h"
#include "net/client.h"
#include "net/host.h"
#include "net/host_platform.h"
#include "platform/headless/headless.h"
#include "platform/headless/keyfile.h"
#include "support/play_folder.h"

#include <atomic>
#include <chrono>
#include <deque>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>

namespace nettest {

using namespace std::chrono_literals;

constexpr double kClock = 43210.5;

// The host's own keyboard in a test: keys pushed from the test's thread;
// stop() ends the game as closing its window does.
class HostKeyboard : public platform::HeadlessPlatform {
public:
    void push(const std::string& key) {
        std::lock_guard lock(mutex_);
        keys_.push_back(platform::keyEventFor(key));
    }
    void stop() { stop_ = true; }
    bool pollKey(platform::KeyEvent& e) override {
        if (stop_) throw platform::ProgramStop{platform::ProgramStop::Reason::WindowClosed};
        std::lock_guard lock(mutex_);
        if (keys_.empty()) return false;
        e = keys_.front();
        keys_.pop_front();
        return true;
    }
    platform::KeyEvent waitKey() override { throw std::logic_error("the host platform only polls"); }

private:
    std::mutex mutex_;
    std::deque<platform::KeyEvent> keys_;
    std::atomic<bool> stop_{false};
};

// A player's connection, taking what the host sends into its screen.
struct Player {
    std::unique_ptr<net::Client> client;
    net::Screen screen;
    // `secret`: the one an earlier welcome gave, to take the seat back.
    Player(unsigned short port, int seat, const std::string& name, const std::string& code, const std::string& secret = {})
        : client(std::make_unique<net::Client>("127.0.0.1", port, net::Hello{seat, code, name, secret})) {}
    void drain() {
        net::HostMessage m;
        while (client->next(m, 0ms)) screen.apply(m);
    }
    // Reads until `done` holds or five seconds pass.
    template <class F>
    bool until(F done) {
        const auto end = std::chrono::steady_clock::now() + 5s;
        net::HostMessage m;
        while (!done()) {
            if (std::chrono::steady_clock::now() > end) return false;
            if (client->next(m, 20ms)) screen.apply(m);
        }
        return true;
    }
    // A key as this player presses it: under the last status it has.
    void send(const std::string& key) {
        client->sendKey(platform::keyEventFor(key), screen.status.epoch, screen.status.wait);
    }
};

// A game on a HostPlatform over the test's host keyboard, on its own thread.
struct HostedGame {
    testsupport::PlayFolder play;
    net::Host host;
    HostKeyboard keyboard;
    std::unique_ptr<net::HostPlatform> machine;
    std::unique_ptr<Console> console;
    std::unique_ptr<Game> game;
    std::thread thread;
    explicit HostedGame(net::HostOptions options = {}) : host(withTestPort(std::move(options))) {
        keyboard.setClock(kClock);
        keyboard.setDate({2026, 12, 21});
        machine = std::make_unique<net::HostPlatform>(keyboard, host, play.dir.path() + "/game.keys");
    }
    static net::HostOptions withTestPort(net::HostOptions o) {
        o.port = 0;
        o.code = "00112233445566778899";
        if (o.maxMessagesPerSecond == net::HostOptions{}.maxMessagesPerSecond) o.maxMessagesPerSecond = 5000;
        return o;
    }
    void start() {
        console = std::make_unique<Console>(*machine);
        game = std::make_unique<Game>(*console);
        thread = std::thread([this] {
            try {
                runProgram(*game);
            } catch (const platform::ProgramStop&) {
            }
        });
    }
    std::size_t recordedKeys() {
        return platform::parseKeyScript(play.dir.read("game.keys")).size();
    }
    ~HostedGame() {
        keyboard.stop();
        if (thread.joinable()) thread.join();
    }
};

}  // namespace nettest
