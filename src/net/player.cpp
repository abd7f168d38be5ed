#include "net/player.h"

#include <cstdio>
#include <cstring>
#include <thread>

namespace net {
namespace {

// The host's screen and this keyboard over one connection, until it ends.
void play(platform::Platform& machine, Client& client, Screen& screen) {
    using namespace std::chrono_literals;
    std::string said;
    bool welcomed = false;
    for (;;) {
        HostMessage m;
        bool changed = false;
        // Everything that has come, then show it: a slow machine skips to
        // the newest picture.
        while (client.next(m, changed ? 0ms : 10ms)) {
            if (m.type == HostMessage::Type::Tone) {
                // The connection is read on while a tone plays: once the host
                // has gone, the tones it sent before are not played, so its
                // bye is seen within one tone.
                if (!client.open()) continue;
                if (changed) machine.present();
                changed = false;
                machine.tone(m.frequency, m.seconds);
                continue;
            }
            if (screen.apply(m) && screen.width > 0) {
                if (screen.width != machine.width() || screen.height != machine.height())
                    machine.setMode(screen.width, screen.height);
                if (screen.pixels.size() == std::size_t(machine.width()) * std::size_t(machine.height()))
                    std::memcpy(machine.frame(), screen.pixels.data(), screen.pixels.size());
                for (int i = 0; i < 256; ++i)
                    machine.setPalette(i, screen.palette.rgb[3 * i], screen.palette.rgb[3 * i + 1], screen.palette.rgb[3 * i + 2]);
                machine.markChanged();
                changed = true;
            }
            if (m.type == HostMessage::Type::Welcome) {
                welcomed = true;
                if (!m.note.empty()) std::fprintf(stderr, "vardan: %s\n", plainText(m.note).c_str());
                std::fprintf(stderr, "vardan: joined, %s\n",
                             m.seat ? ("at the seat of empire " + std::to_string(m.seat)).c_str() : "watching");
            }
            if (m.type == HostMessage::Type::Welcome || screen.status.text != said) {
                said = screen.status.text;
                if (!said.empty() && welcomed) std::fprintf(stderr, "vardan: %s\n", said.c_str());
                std::string where = screen.seat > 0 ? "empire " + std::to_string(screen.seat) : "watching";
                if (screen.seat == 0 && !screen.note.empty()) where += " (" + plainText(screen.note) + ")";
                machine.setCaption(said.empty() ? where : where + ": " + plainText(said));
            }
        }
        if (!client.open()) return;
        platform::KeyEvent e;
        // Presses and clicks only: the game reads nothing else. Each goes
        // with the status it was pressed under.
        while (machine.pollKey(e))
            if (e.pressed || e.click) client.sendKey(e, screen.status.epoch, screen.status.wait);
    }
}

int ended(platform::Platform& machine, const Client& client) {
    const std::string why = client.closeReason();
    machine.setCaption(why.empty() ? "connection lost" : "closed by the host: " + why);
    std::fprintf(stderr, "vardan: the host closed the connection%s%s\n", why.empty() ? "" : ": ", why.c_str());
    return why == kByeGameOver ? 0 : 1;
}

}  // namespace

int playJoined(platform::Platform& machine, Client& client) {
    machine.setMode(640, 480);
    machine.setCaption("connecting");
    Screen screen;
    play(machine, client, screen);
    return ended(machine, client);
}

int playJoined(platform::Platform& machine, std::unique_ptr<Client> first, const Hello& hello, const Connect& connect,
               Rejoin rejoin) {
    machine.setMode(640, 480);
    machine.setCaption("connecting");
    std::unique_ptr<Client> client = std::move(first);
    for (;;) {
        Screen screen;
        play(machine, *client, screen);
        // The host said why, or there is no seat to take back: the end.
        if (!client->closeReason().empty() || screen.seat <= 0 || screen.secret.empty()) return ended(machine, *client);
        Hello again = hello;
        again.seat = screen.seat;
        again.secret = screen.secret;
        std::fprintf(stderr, "vardan: the connection was lost; taking the seat of empire %d back\n", screen.seat);
        std::unique_ptr<Client> next;
        for (int attempt = 1; !next && attempt <= rejoin.tries; ++attempt) {
            machine.setCaption("connection lost: taking the seat of empire " + std::to_string(screen.seat) +
                               " back (try " + std::to_string(attempt) + ")");
            // The window stays alive meanwhile: closing it ends the program.
            const auto until = std::chrono::steady_clock::now() + rejoin.every;
            platform::KeyEvent e;
            while (std::chrono::steady_clock::now() < until) {
                while (machine.pollKey(e)) {
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            }
            try {
                next = connect(again);
            } catch (const std::runtime_error&) {
            }
        }
        if (!next) return ended(machine, *client);
        client = std::move(next);
    }
}

}  // namespace net
