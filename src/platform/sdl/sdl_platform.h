// The real backend: an SDL2 window, keyboard and audio device.
#pragma once

#include "platform/platform.h"

#include <memory>
#include <string>

namespace platform {

// Opens the SDL window titled `title`; the first setMode() sizes it (twice the
// mode when the desktop fits it). Resizable, whole-multiple scaling with 4:3
// kept, Alt+Enter full screen, F12 writes a PNG screenshot into the working
// directory, closing the window throws ProgramStop{WindowClosed}.
std::unique_ptr<Platform> makeSdlPlatform(const std::string& title);

}  // namespace platform
