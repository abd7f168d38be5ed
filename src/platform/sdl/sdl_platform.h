// The real backend: an SDL2 window, keyboard and audio device.
#pragma once

#include "platform/platform.h"

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>

namespace platform {

// What the player changed in the window, for the program to keep: the
// setting named by `changed` (the others are as they stand).
struct WindowSettings {
    enum class Change { FullScreen, Sound, Size };
    Change changed = Change::FullScreen;
    bool fullscreen = false;
    bool sound = true;
    int windowWidth = 0;   // the window's size out of full screen
    int windowHeight = 0;
};

struct SdlOptions {
    // Holds presents to at most one per display refresh. Only the benchmark
    // turns it off, to time one present on its own.
    bool paceToRefresh = true;
    // Draws into the window's own image, never through a renderer, as on an
    // X server without a GPU. For tests of that path.
    bool windowImage = false;

    bool fullscreen = false;   // start in full screen
    // The window's size at start: `scale` times the 4:3 picture when given
    // (1..8); else windowWidth × windowHeight when given; else twice the
    // picture when the desktop fits it.
    int scale = 0;
    int windowWidth = 0;
    int windowHeight = 0;
    bool sound = true;         // false: silent from the start (F8 turns it on)
    int volume = 100;          // percent of the tone generator's level
    // Shows the darkest text colours of the game's palette (dark blue, dark
    // grey) lighter, for players who cannot read them on black. Only what the
    // window shows changes; the frame, getPalette() and screenshots do not.
    bool readableColours = false;
    bool hideCursorInFullScreen = true;
    // The window's class (X11 WM_CLASS, Wayland app id), which desktops match
    // with the desktop entry's StartupWMClass; "" leaves SDL's default.
    std::string windowClass;
    // Left mouse clicks become KeyEvents with `click` set.
    bool reportClicks = false;
    // Called when the player changes a setting in the window: Alt+Enter or
    // F11 (full screen), F8 (sound on/off), and once at the end when the
    // window was resized. Exceptions from it are not passed on.
    std::function<void(const WindowSettings&)> onSettingsChanged;
};

// Thrown when no window can be opened: no display there, or SDL would only
// give an invisible one.
struct NoDisplay : std::runtime_error {
    using std::runtime_error::runtime_error;
};

// Opens the SDL window titled `title`; the first setMode() sizes it (see
// SdlOptions). Resizable, whole-multiple scaling with 4:3 kept, Alt+Enter and
// F11 full screen, F8 sound on/off, F12 writes a PNG screenshot into the
// working directory (its name, or the failure, shows in the title for two
// seconds), closing the window throws ProgramStop{WindowClosed}.
// Throws NoDisplay when no window can be opened: SDL's offscreen and dummy
// drivers are used only when SDL_VIDEODRIVER asks for them. No audio device
// is not an error: tones then keep their timing in silence, said once on
// stderr.
std::unique_ptr<Platform> makeSdlPlatform(const std::string& title, SdlOptions options = {});

// Where a mode of modeWidth × modeHeight is drawn in an output of
// outWidth × outHeight pixels: shown as a 4:3 picture, at a whole multiple of
// its 4:3 size when one fits, else as large as fits; centred, black around.
struct PictureRect {
    int x, y, w, h;
};
PictureRect pictureRect(int outWidth, int outHeight, int modeWidth, int modeHeight);

}  // namespace platform
