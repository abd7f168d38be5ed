#include "net/player.h"

#include <cstdio>
#include <cstring>

namespace net {

int playJoined(platform::Platform& machine, Client& client) {
    using namespace std::chrono_literals;
    machine.setMode(640, 480);
    Screen screen;
    std::string said;
    for (;;) {
        HostMessage m;
        bool changed = false;
        // Everything that has come, then show it: a slow machine skips to
        // the newest picture.
        while (client.next(m, changed ? 0ms : 10ms)) {
            if (m.type == HostMessage::Type::Tone) {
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
            if (m.type == HostMessage::Type::Welcome)
                std::fprintf(stderr, "vardan: joined, %s\n",
                             m.seat ? ("at the seat of empire " + std::to_string(m.seat)).c_str() : "watching");
            if (screen.status.text != said) {
                said = screen.status.text;
                std::fprintf(stderr, "vardan: %s\n", said.c_str());
            }
        }
        if (!client.open()) {
            const std::string why = client.closeReason();
            std::fprintf(stderr, "vardan: the host closed the connection%s%s\n", why.empty() ? "" : ": ", why.c_str());
            return 1;
        }
        platform::KeyEvent e;
        // Presses and clicks only: the game reads nothing else.
        while (machine.pollKey(e))
            if (e.pressed || e.click) client.sendKey(e, screen.status.epoch);
    }
}

}  // namespace net
