// platform-idle: a window that waits for Escape, for bench/idle_cpu.sh.
//   platform-idle          waits in Console::waitKey()
//   platform-idle --poll   spins on Console::readKey(), as the game's screens do
#include "console/console.h"
#include "platform/sdl/sdl_platform.h"

#include <cstdio>
#include <cstring>
#include <exception>

// Opens a window and prints the code of each key until Escape or the closing of the window ends it
// with status 0. With --poll it loops on readKey() without a pause; otherwise it blocks in
// readChar(). Other exceptions give status 1.
int main(int argc, char** argv) {
    const bool poll = argc > 1 && std::strcmp(argv[1], "--poll") == 0;
    try {
        auto machine = platform::makeSdlPlatform("platform-idle");
        Console console(*machine);
        console.setColour(14);
        console.printText(poll ? "Polling for a key (Esc ends)" : "Waiting for a key (Esc ends)");
        for (;;) {
            std::string key;
            if (poll) {
                while ((key = console.readKey()).empty()) {
                }
            } else {
                key = std::string(1, console.readChar());
            }
            if (key == "\x1b") return 0;
            console.printText("key ", End::Stay);
            // Prints the last byte of the key; the unsigned cast makes byte 0x80 show as 128, not
            // -128.
            console.printNumber(std::int16_t(static_cast<unsigned char>(key.back())), End::NextLine);
        }
    } catch (const platform::ProgramStop&) {
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "platform-idle: %s\n", e.what());
        return 1;
    }
}
