// The SDL backend's events: keys translated into the PC's scan codes and
// characters, the window's events, and the waits that keep the queue served.
#include "platform/sdl/sdl_platform_impl.h"
#include "platform/keys.h"

#include <algorithm>
#include <cmath>

namespace platform::sdl_detail {
namespace {

// SDL's scan codes are positions on a USB keyboard; the game and the demos
// speak PC (set 1) scan codes. 0: a key they have no code for.
std::uint8_t pcScanCode(SDL_Scancode s) {
    static const std::array<std::uint8_t, SDL_NUM_SCANCODES> table = [] {
        std::array<std::uint8_t, SDL_NUM_SCANCODES> t{};
        const std::uint8_t letters[26] = {0x1E, 0x30, 0x2E, 0x20, 0x12, 0x21, 0x22, 0x23, 0x17,
                                          0x24, 0x25, 0x26, 0x32, 0x31, 0x18, 0x19, 0x10, 0x13,
                                          0x1F, 0x14, 0x16, 0x2F, 0x11, 0x2D, 0x15, 0x2C};
        for (int i = 0; i < 26; ++i) t[SDL_SCANCODE_A + i] = letters[i];
        for (int i = 0; i < 10; ++i) t[SDL_SCANCODE_1 + i] = std::uint8_t(0x02 + i);  // 1..9, 0
        t[SDL_SCANCODE_RETURN] = 0x1C;
        t[SDL_SCANCODE_ESCAPE] = 0x01;
        t[SDL_SCANCODE_BACKSPACE] = 0x0E;
        t[SDL_SCANCODE_TAB] = 0x0F;
        t[SDL_SCANCODE_SPACE] = 0x39;
        t[SDL_SCANCODE_MINUS] = 0x0C;
        t[SDL_SCANCODE_EQUALS] = 0x0D;
        t[SDL_SCANCODE_LEFTBRACKET] = 0x1A;
        t[SDL_SCANCODE_RIGHTBRACKET] = 0x1B;
        t[SDL_SCANCODE_BACKSLASH] = 0x2B;
        t[SDL_SCANCODE_NONUSHASH] = 0x2B;
        t[SDL_SCANCODE_SEMICOLON] = 0x27;
        t[SDL_SCANCODE_APOSTROPHE] = 0x28;
        t[SDL_SCANCODE_GRAVE] = 0x29;
        t[SDL_SCANCODE_COMMA] = 0x33;
        t[SDL_SCANCODE_PERIOD] = 0x34;
        t[SDL_SCANCODE_SLASH] = 0x35;
        t[SDL_SCANCODE_NONUSBACKSLASH] = 0x56;
        t[SDL_SCANCODE_CAPSLOCK] = 0x3A;
        for (int i = 0; i < 10; ++i) t[SDL_SCANCODE_F1 + i] = std::uint8_t(0x3B + i);
        t[SDL_SCANCODE_F11] = 0x57;
        t[SDL_SCANCODE_F12] = 0x58;
        t[SDL_SCANCODE_SCROLLLOCK] = 0x46;
        t[SDL_SCANCODE_INSERT] = 0x52;
        t[SDL_SCANCODE_HOME] = 0x47;
        t[SDL_SCANCODE_PAGEUP] = 0x49;
        t[SDL_SCANCODE_DELETE] = 0x53;
        t[SDL_SCANCODE_END] = 0x4F;
        t[SDL_SCANCODE_PAGEDOWN] = 0x51;
        t[SDL_SCANCODE_RIGHT] = 0x4D;
        t[SDL_SCANCODE_LEFT] = 0x4B;
        t[SDL_SCANCODE_DOWN] = 0x50;
        t[SDL_SCANCODE_UP] = 0x48;
        t[SDL_SCANCODE_NUMLOCKCLEAR] = 0x45;
        t[SDL_SCANCODE_KP_DIVIDE] = 0x35;
        t[SDL_SCANCODE_KP_MULTIPLY] = 0x37;
        t[SDL_SCANCODE_KP_MINUS] = 0x4A;
        t[SDL_SCANCODE_KP_PLUS] = 0x4E;
        t[SDL_SCANCODE_KP_ENTER] = 0x1C;
        const std::uint8_t keypad[10] = {0x4F, 0x50, 0x51, 0x4B, 0x4C, 0x4D, 0x47, 0x48, 0x49, 0x52};
        for (int i = 0; i < 10; ++i) t[SDL_SCANCODE_KP_1 + i] = keypad[i];  // 1..9, 0
        t[SDL_SCANCODE_KP_PERIOD] = 0x53;
        t[SDL_SCANCODE_LCTRL] = 0x1D;
        t[SDL_SCANCODE_LSHIFT] = 0x2A;
        t[SDL_SCANCODE_LALT] = 0x38;
        t[SDL_SCANCODE_RCTRL] = 0x1D;
        t[SDL_SCANCODE_RSHIFT] = 0x36;
        t[SDL_SCANCODE_RALT] = 0x38;
        return t;
    }();
    return s >= 0 && s < SDL_NUM_SCANCODES ? table[s] : 0;
}

// Keys whose character comes from the text the keyboard layout types
// (SDL_TEXTINPUT), so that Shift, Caps Lock and the layout are honoured.
bool typesText(SDL_Scancode s) {
    return (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_0) || s == SDL_SCANCODE_SPACE ||
           (s >= SDL_SCANCODE_MINUS && s <= SDL_SCANCODE_SLASH) || s == SDL_SCANCODE_NONUSBACKSLASH ||
           s == SDL_SCANCODE_KP_DIVIDE || s == SDL_SCANCODE_KP_MULTIPLY || s == SDL_SCANCODE_KP_MINUS ||
           s == SDL_SCANCODE_KP_PLUS;
}

// The character of a key that types the same whatever the layout and the
// lock keys say; -1 for a key whose character is left to the text input.
int fixedCharacter(SDL_Scancode s) {
    switch (s) {
    case SDL_SCANCODE_RETURN:
    case SDL_SCANCODE_KP_ENTER: return 13;
    case SDL_SCANCODE_ESCAPE: return 27;
    case SDL_SCANCODE_BACKSPACE: return 8;
    case SDL_SCANCODE_TAB: return 9;
    // Keypad digits are digits whatever NumLock says: the game's players
    // steer with them either way.
    case SDL_SCANCODE_KP_0: return '0';
    case SDL_SCANCODE_KP_PERIOD: return '.';
    default:
        if (s >= SDL_SCANCODE_KP_1 && s <= SDL_SCANCODE_KP_9) return '1' + (s - SDL_SCANCODE_KP_1);
        return -1;
    }
}

bool isModifier(SDL_Scancode s) {
    return (s >= SDL_SCANCODE_LCTRL && s <= SDL_SCANCODE_RGUI) || s == SDL_SCANCODE_CAPSLOCK ||
           s == SDL_SCANCODE_NUMLOCKCLEAR || s == SDL_SCANCODE_SCROLLLOCK;
}

}  // namespace

bool SdlPlatform::pollKey(KeyEvent& event) {
    pump();
    if (changed_ && (!options_.paceToRefresh || now() >= nextPresentAt())) show();
    if (takeKey(event)) return true;
    // A loop that does nothing but poll is waiting for a key the slow way:
    // let it sleep on the event queue, so that it does not burn a core.
    // A key (any event) still wakes it at once; the timeout only paces
    // loops that also watch the clock: finely during the first quarter
    // second, coarsely once the loop has waited for more than a second.
    // Loops that work between polls never sleep here.
    double t = now();
    if (t - lastEmptyPoll_ < 0.0005) busyPolls_ = std::min(busyPolls_ + 1, 1000);
    else busyPolls_ = 0;
    if (busyPolls_ > 50) {
        closeAudioWhenSilent();
        SDL_Event e;
        const int ms = busyPolls_ > 200 ? 50 : busyPolls_ > 100 ? 20 : 5;
        if (SDL_WaitEventTimeout(&e, ms)) handle(e);
        pump();
    }
    lastEmptyPoll_ = now();
    return takeKey(event);
}

KeyEvent SdlPlatform::waitKey() {
    busyPolls_ = 0;
    if (changed_) present();
    KeyEvent event;
    for (;;) {
        pump();
        if (takeKey(event)) return event;
        SDL_Event e;
        int timeout = closeAudioWhenSilent();
        // A message in the title is taken down on time, also while waiting.
        if (titleRestoreAt_ >= 0) {
            const int untilTitle = std::max(1, int(std::ceil((titleRestoreAt_ - now()) * 1000.0)));
            timeout = timeout > 0 ? std::min(timeout, untilTitle) : untilTitle;
        }
        if (timeout > 0) {
            if (SDL_WaitEventTimeout(&e, timeout)) handle(e);
        } else if (SDL_WaitEvent(&e)) {
            handle(e);
        }
    }
}

// Sleeps, looking at the event queue at least every 50 ms (keys are
// queued, the window answers). A plain sleep, not a wait on the queue: the
// screens poll with short sleeps in between, and SDL's wait costs several
// times more per call than the sleep itself.
void SdlPlatform::wait(double seconds) {
    const double until = now() + seconds;
    closeAudioWhenSilent();
    for (;;) {
        pump();
        double left = until - now();
        if (left <= 0) return;
        SDL_Delay(Uint32(std::clamp(int(std::ceil(left * 1000.0)), 1, 50)));
    }
}

void SdlPlatform::pump() {
    SDL_Event e;
    while (SDL_PollEvent(&e)) handle(e);
    if (redraw_) draw();
    restoreTitleWhenDue();
}

bool SdlPlatform::takeKey(KeyEvent& event) {
    if (keys_.empty()) return false;
    event = keys_.front();
    keys_.pop_front();
    busyPolls_ = 0;
    return true;
}

void SdlPlatform::handle(const SDL_Event& e) {
    switch (e.type) {
    case SDL_QUIT:
        throw ProgramStop{ProgramStop::Reason::WindowClosed};
    case SDL_WINDOWEVENT:
        if (e.window.event == SDL_WINDOWEVENT_CLOSE) throw ProgramStop{ProgramStop::Reason::WindowClosed};
        if (e.window.event == SDL_WINDOWEVENT_RESIZED && window_ && !fullScreen() &&
            (SDL_GetWindowFlags(window_) & SDL_WINDOW_MAXIMIZED) == 0 &&
            (e.window.data1 != windowedWidth_ || e.window.data2 != windowedHeight_)) {
            windowedWidth_ = e.window.data1;
            windowedHeight_ = e.window.data2;
            resized_ = true;
        }
        if (e.window.event == SDL_WINDOWEVENT_EXPOSED || e.window.event == SDL_WINDOWEVENT_SIZE_CHANGED ||
            e.window.event == SDL_WINDOWEVENT_RESIZED || e.window.event == SDL_WINDOWEVENT_RESTORED)
            redraw_ = true;
        break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
        changed_ = true;  // the texture's content may be gone: upload it all again
        fullUpload_ = true;
        break;
    case SDL_KEYDOWN:
        keyDown(e.key);
        break;
    case SDL_KEYUP: {
        pendingScan_ = -1;
        std::uint8_t scan = pcScanCode(e.key.keysym.scancode);
        const SDL_Scancode sc = e.key.keysym.scancode;
        if (scan != 0 && sc != SDL_SCANCODE_F12 && sc != SDL_SCANCODE_F11 && sc != SDL_SCANCODE_F8)
            keys_.push_back({false, scan, 0});
        break;
    }
    case SDL_TEXTINPUT:
        textInput(e.text.text);
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (options_.reportClicks && e.button.button == SDL_BUTTON_LEFT && e.button.which != SDL_TOUCH_MOUSEID)
            click(e.button.x, e.button.y);
        break;
    default:
        break;
    }
}

void SdlPlatform::keyDown(const SDL_KeyboardEvent& k) {
    const SDL_Scancode s = k.keysym.scancode;
    const Uint16 mod = k.keysym.mod;
    pendingScan_ = -1;
    swallowText_ = false;
    if ((s == SDL_SCANCODE_RETURN || s == SDL_SCANCODE_KP_ENTER) && (mod & KMOD_ALT)) {
        if (!k.repeat) toggleFullScreen();
        return;
    }
    if (s == SDL_SCANCODE_F11) {
        if (!k.repeat) toggleFullScreen();
        return;
    }
    if (s == SDL_SCANCODE_F8) {
        if (!k.repeat) toggleSound();
        return;
    }
    if (s == SDL_SCANCODE_F12) {
        if (!k.repeat) showInTitle(screenshot());
        return;
    }
    const std::uint8_t scan = pcScanCode(s);
    if (scan == 0) return;
    if (isModifier(s)) {
        if (!k.repeat) keys_.push_back({true, scan, 0});
        return;
    }
    const int fixed = fixedCharacter(s);
    if (fixed >= 0) {
        keys_.push_back({true, scan, std::uint8_t(fixed)});
        swallowText_ = true;  // NumLock on: the keypad also types its digit
        return;
    }
    if (typesText(s)) {
        // Ctrl with Alt is AltGr on some systems: that types text.
        const bool ctrl = (mod & KMOD_CTRL) != 0 && (mod & KMOD_ALT) == 0;
        const bool alt = (mod & KMOD_LALT) != 0 && (mod & KMOD_CTRL) == 0;
        if (ctrl) {
            // Ctrl + letter types the control character, as on the PC.
            int c = 0;
            if (s >= SDL_SCANCODE_A && s <= SDL_SCANCODE_Z) c = 1 + (s - SDL_SCANCODE_A);
            keys_.push_back({true, scan, std::uint8_t(c)});
            swallowText_ = true;
        } else if (alt) {
            keys_.push_back({true, scan, 0});  // Alt + key: an extended key
            swallowText_ = true;
        } else {
            pendingScan_ = scan;  // the character follows as text input
        }
        return;
    }
    keys_.push_back({true, scan, 0});  // arrows, page keys, function keys...
}

// A click at a point of the window, in window coordinates: the pixel of the
// frame under it, when it is on the picture.
void SdlPlatform::click(int windowX, int windowY) {
    if (!window_ || width_ <= 0 || height_ <= 0) return;
    int ww = 0, wh = 0, ow = 0, oh = 0;
    SDL_GetWindowSize(window_, &ww, &wh);
    if (renderer_) {
        SDL_GetRendererOutputSize(renderer_, &ow, &oh);
    } else if (SDL_Surface* surface = windowSurface()) {
        ow = surface->w;
        oh = surface->h;
    }
    if (ww <= 0 || wh <= 0 || ow <= 0 || oh <= 0) return;
    // On a high-density screen the picture is drawn in more pixels than the
    // window has points.
    const long px = long(windowX) * ow / ww, py = long(windowY) * oh / wh;
    const PictureRect r = pictureRect(ow, oh, width_, height_);
    if (r.w <= 0 || r.h <= 0 || px < r.x || py < r.y || px >= r.x + r.w || py >= r.y + r.h) return;
    KeyEvent event;
    event.click = true;
    event.x = int((px - r.x) * width_ / r.w);
    event.y = int((py - r.y) * height_ / r.h);
    keys_.push_back(event);
}

void SdlPlatform::textInput(const char* text) {
    if (swallowText_) {
        swallowText_ = false;
        pendingScan_ = -1;
        return;
    }
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; ++p) {
        // The game's character set is ASCII; other characters (and the
        // bytes of their UTF-8 forms) type nothing.
        if (*p < 0x20 || *p > 0x7E) continue;
        std::uint8_t scan = pendingScan_ >= 0 ? std::uint8_t(pendingScan_) : scanCodeForCharacter(*p);
        pendingScan_ = -1;
        keys_.push_back({true, scan, *p});
    }
    pendingScan_ = -1;
}

}  // namespace platform::sdl_detail
