// A joined player's program: the host's screen and tones on this machine,
// this keyboard's keys to the host.
#pragma once

#include "net/client.h"
#include "platform/platform.h"

namespace net {

// Runs until the connection ends or the window is closed (ProgramStop).
// The window's caption says how the connection stands and whose turn it is,
// and so does stderr, with why the connection ended. Returns 0 when the host
// ended the game, 1 when the connection ended otherwise.
int playJoined(platform::Platform& machine, Client& client);

}  // namespace net
