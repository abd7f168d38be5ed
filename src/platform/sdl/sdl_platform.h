// The real backend: an SDL2 window, keyboard and audio device.
#pragma once

#include "platform/platform.h"

#include <memory>
#include <string>

namespace platform {

struct SdlOptions {
    // Holds presents to at most one per display refresh. Only the benchmark
    // turns it off, to time one present on its own.
    bool paceToRefresh = true;
    // Draws into the window's own image, never through a renderer, as on an
    // X server without a GPU. For tests of that path.
    bool windowImage = false;
};

// Opens the SDL window titled `title`; the first setMode() sizes it (twice the
// mode when the desktop fits it). Resizable, whole-multiple scaling with 4:3
// kept, Alt+Enter full screen, F12 writes a PNG screenshot into the working
// directory, closing the window throws ProgramStop{WindowClosed}.
// Throws std::runtime_error when SDL's video cannot start. No audio device is
// not an error: tones then keep their timing in silence.
std::unique_ptr<Platform> makeSdlPlatform(const std::string& title, SdlOptions options = {});

// Where a mode of modeWidth × modeHeight is drawn in an output of
// outWidth × outHeight pixels: shown as a 4:3 picture, at a whole multiple of
// its 4:3 size when one fits, else as large as fits; centred, black around.
struct PictureRect {
    int x, y, w, h;
};
PictureRect pictureRect(int outWidth, int outHeight, int modeWidth, int modeHeight);

}  // namespace platform
