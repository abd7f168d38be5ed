// A joined player's program: the host's screen and tones on this machine,
// this keyboard's keys to the host.
#pragma once

#include "net/client.h"
#include "platform/platform.h"

#include <chrono>
#include <functional>
#include <memory>

namespace net {

// Runs until the connection ends or the window is closed (ProgramStop).
// The window's caption says how the connection stands and whose turn it is,
// and so does stderr, with why the connection ended. Returns 0 when the host
// ended the game, 1 when the connection ended otherwise.
int playJoined(platform::Platform& machine, Client& client);

// A new connection saying `hello`; throws std::runtime_error when there is
// none to be had.
using Connect = std::function<std::unique_ptr<Client>(const Hello& hello)>;

// How long a seated player whose connection is lost (without the host's
// word) goes on trying to take its seat back with its secret.
struct Rejoin {
    int tries = 300;
    std::chrono::milliseconds every{1000};
};

// The same over `first`, made with `hello`; with a seat, a connection lost
// without the host's word is made again through `connect` with the seat's
// secret from the welcome, which this program keeps in memory only.
int playJoined(platform::Platform& machine, std::unique_ptr<Client> first, const Hello& hello, const Connect& connect,
               Rejoin rejoin = {});

}  // namespace net
