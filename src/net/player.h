// A joined player's program: the host's screen and tones on this machine,
// this keyboard's keys to the host.
#pragma once

#include "net/client.h"
#include "platform/platform.h"

namespace net {

// Runs until the connection ends (returns 1, the host's reason said) or the
// window is closed (ProgramStop). What the connection is doing is said on
// stderr.
int playJoined(platform::Platform& machine, Client& client);

}  // namespace net
