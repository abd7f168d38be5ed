#include "platform/sdl/sdl_platform.h"

#include "platform/frame_convert.h"
#include "platform/keys.h"
#include "platform/png.h"
#include "platform/square_wave.h"

#include <SDL.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <deque>
#include <filesystem>
#include <stdexcept>
#include <vector>

namespace platform {

PictureRect pictureRect(int outWidth, int outHeight, int modeWidth, int modeHeight) {
    if (outWidth <= 0 || outHeight <= 0 || modeWidth <= 0 || modeHeight <= 0) return {0, 0, 0, 0};
    // Every mode is shown as a 4:3 picture, as a CRT showed it: 640 × 480 as
    // it is, 320 × 200 with its rows stretched to 320 × 240.
    const int baseW = modeWidth;
    const int baseH = (modeWidth * 3 + 2) / 4;
    int w, h;
    const int k = std::min(outWidth / baseW, outHeight / baseH);
    if (k >= 1) {
        w = baseW * k;
        h = baseH * k;
    } else if (outWidth * 3 <= outHeight * 4) {
        w = outWidth;
        h = std::max(1, outWidth * 3 / 4);
    } else {
        h = outHeight;
        w = std::max(1, outHeight * 4 / 3);
    }
    return {(outWidth - w) / 2, (outHeight - h) / 2, w, h};
}

namespace {

double now() {
    static const double frequency = double(SDL_GetPerformanceFrequency());
    return double(SDL_GetPerformanceCounter()) / frequency;
}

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

// Whether `renderer` is a GL one whose GL is drawn by the CPU. Called just
// after the renderer was made, while its context is current.
bool drawsWithSoftwareGl(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return false;
    const unsigned char* name = getString(0x1F01);  // GL_RENDERER
    if (!name) return false;
    const char* text = reinterpret_cast<const char*>(name);
    for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
        if (std::strstr(text, soft)) return true;
    return false;
}

// False when the window is on X and this machine has no GPU device for it
// to use; true when it may (or when the choice of renderer was made by hand
// through SDL's hints).
bool gpuMayBeThere() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return true;
    const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (chosen && *chosen) return true;
    std::error_code ec;
    for (const char* device : {"/dev/dri", "/dev/nvidiactl", "/dev/nvidia0"})
        if (std::filesystem::exists(device, ec)) return true;
    return false;
}

bool isModifier(SDL_Scancode s) {
    return (s >= SDL_SCANCODE_LCTRL && s <= SDL_SCANCODE_RGUI) || s == SDL_SCANCODE_CAPSLOCK ||
           s == SDL_SCANCODE_NUMLOCKCLEAR || s == SDL_SCANCODE_SCROLLLOCK;
}

class SdlPlatform final : public Platform {
public:
    SdlPlatform(const std::string& title, SdlOptions options) : title_(title), options_(options) {
        if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0)
            throw std::runtime_error(std::string("cannot start the display: ") + SDL_GetError());
        SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "0");
        openAudio();
        SDL_StartTextInput();
    }

    ~SdlPlatform() override {
        if (audio_ != 0) SDL_CloseAudioDevice(audio_);
        if (audioStarted_) SDL_QuitSubSystem(SDL_INIT_AUDIO);
        if (texture_) SDL_DestroyTexture(texture_);
        if (renderer_) SDL_DestroyRenderer(renderer_);
        if (window_) SDL_DestroyWindow(window_);
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
    }

    // --- Display -----------------------------------------------------------
    void setMode(int width, int height) override {
        if (width <= 0 || height <= 0 || width > 4096 || height > 4096)
            throw std::invalid_argument("setMode: bad size");
        width_ = width;
        height_ = height;
        frame_.assign(std::size_t(width) * height, 0);
        shown_.assign(frame_.size(), 0);
        argb_.assign(frame_.size(), 0xFF000000u);
        fullUpload_ = true;
        palette_.fill({0, 0, 0});
        lookup_.fill(0xFF000000u);
        if (!window_) openWindow();
        changed_ = true;
        if (!renderer_) {  // drawn straight into the window's surface
            redraw_ = true;
            return;
        }
        if (texture_) SDL_DestroyTexture(texture_);
        texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                     width, height);
        if (!texture_) throw std::runtime_error(std::string("cannot create the picture: ") + SDL_GetError());
    }
    int width() const override { return width_; }
    int height() const override { return height_; }
    std::uint8_t* frame() override { return frame_.data(); }

    void setPalette(int index, std::uint8_t r, std::uint8_t g, std::uint8_t b) override {
        if (index < 0 || index > 255) return;
        palette_[index] = {r, g, b};
        std::uint32_t colour = 0xFF000000u | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | b;
        if (lookup_[index] == colour) return;
        lookup_[index] = colour;
        fullUpload_ = true;
        changed_ = true;
    }
    void getPalette(int index, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) const override {
        if (index < 0 || index > 255) {
            r = g = b = 0;
            return;
        }
        r = palette_[index][0];
        g = palette_[index][1];
        b = palette_[index][2];
    }
    void markChanged() override { changed_ = true; }

    void present() override {
        busyPolls_ = 0;
        pump();
        if (options_.paceToRefresh) {
            double wait = nextPresentAt() - now();
            if (wait > 0) SDL_Delay(Uint32(std::ceil(wait * 1000.0)));
        }
        show();
    }

    // --- Keyboard ------------------------------------------------------------
    bool pollKey(KeyEvent& event) override {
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

    KeyEvent waitKey() override {
        busyPolls_ = 0;
        if (changed_) present();
        KeyEvent event;
        for (;;) {
            pump();
            if (takeKey(event)) return event;
            SDL_Event e;
            const int untilPause = closeAudioWhenSilent();
            if (untilPause > 0) {
                if (SDL_WaitEventTimeout(&e, untilPause)) handle(e);
            } else if (SDL_WaitEvent(&e)) {
                handle(e);
            }
        }
    }

    // --- Sound ---------------------------------------------------------------
    void tone(double frequency, double seconds) override {
        if (!(seconds > 0.0) || !std::isfinite(seconds)) return;
        if (!(frequency > 0.0) || !std::isfinite(frequency)) frequency = 0.0;
        busyPolls_ = 0;
        if (changed_) present();  // what the screen says while the tune plays
        if (audio_ == 0 && audioStarted_) openAudioDevice();
        const double start = std::max(now(), soundEnd_);
        soundEnd_ = start + seconds;
        if (audio_ != 0) {
            SDL_LockAudioDevice(audio_);
            wave_->add(frequency, seconds);
            SDL_UnlockAudioDevice(audio_);
        }
        // Return a little before the note has sounded, so that the next one is
        // queued before the device runs dry: no gap, no click between notes.
        // The wall clock bounds the wait both ways, whatever the device does.
        for (;;) {
            pump();
            double t = now();
            bool done;
            if (audio_ != 0)
                done = t >= soundEnd_ - lead_ && (queuedSeconds() <= lead_ || t >= soundEnd_ + 0.25);
            else
                done = t >= soundEnd_;
            if (done) return;
            double left = std::max(0.001, std::min(0.01, soundEnd_ - lead_ - t));
            SDL_Event e;
            if (SDL_WaitEventTimeout(&e, int(std::ceil(left * 1000.0)))) handle(e);
        }
    }

    void drainSound() override {
        for (;;) {
            pump();
            double t = now();
            bool done = audio_ != 0 ? (queuedSeconds() <= 0.0 || t >= soundEnd_ + 0.5) : t >= soundEnd_;
            if (done) break;
            SDL_Event e;
            if (SDL_WaitEventTimeout(&e, 5)) handle(e);
        }
        // The last buffer handed to the device still has to be heard.
        if (audio_ != 0) wait(bufferSeconds_);
    }

    // --- Clock ---------------------------------------------------------------
    double secondsSinceMidnight() override {
        using namespace std::chrono;
        auto t = system_clock::now();
        std::time_t whole = system_clock::to_time_t(t);
        std::tm local{};
        localtime_r(&whole, &local);
        double fraction = duration<double>(t - system_clock::from_time_t(whole)).count();
        if (fraction < 0) fraction = 0;
        return local.tm_hour * 3600.0 + local.tm_min * 60.0 + local.tm_sec + fraction;
    }

    Date today() override {
        std::time_t whole = std::time(nullptr);
        std::tm local{};
        localtime_r(&whole, &local);
        return {local.tm_year + 1900, local.tm_mon + 1, local.tm_mday};
    }

    void sleep(double seconds) override {
        busyPolls_ = 0;
        if (changed_) present();
        if (seconds > 0.0 && std::isfinite(seconds)) wait(seconds);
    }

private:
    void openAudio() {
        if (SDL_InitSubSystem(SDL_INIT_AUDIO) != 0) return;  // no sound: silent, same timing
        audioStarted_ = true;
        openAudioDevice();
        // No device now (none there, or busy): silence, and no retry at
        // every note.
        if (audio_ == 0) {
            SDL_QuitSubSystem(SDL_INIT_AUDIO);
            audioStarted_ = false;
        }
    }

    void openAudioDevice() {
        SDL_AudioSpec want{};
        want.freq = 48000;
        want.format = AUDIO_S16SYS;
        want.channels = 1;
        want.samples = 512;
        want.callback = &SdlPlatform::audioCallback;
        want.userdata = this;
        SDL_AudioSpec have{};
        audio_ = SDL_OpenAudioDevice(nullptr, 0, &want, &have, SDL_AUDIO_ALLOW_FREQUENCY_CHANGE);
        if (audio_ == 0) return;
        wave_ = std::make_unique<SquareWave>(have.freq > 0 ? have.freq : 48000);
        bufferSeconds_ = double(have.samples) / have.freq;
        lead_ = std::max(0.03, 2.0 * bufferSeconds_);
        SDL_PauseAudioDevice(audio_, 0);
    }

    // A waiting program should cost nothing, and an open audio device keeps
    // a thread waking every few milliseconds to play silence (paused or not):
    // close it once the last tune has been heard; the next tone opens it
    // again. Returns the milliseconds until it can be closed, 0 when it is
    // closed (or there is none).
    int closeAudioWhenSilent() {
        if (audio_ == 0) return 0;
        const double heardAt = soundEnd_ + 2.0 * bufferSeconds_ + 0.1;
        const double t = now();
        if (t < heardAt || queuedSeconds() > 0.0) return std::max(1, int(std::ceil((heardAt - t) * 1000.0)));
        SDL_CloseAudioDevice(audio_);
        audio_ = 0;
        wave_.reset();
        return 0;
    }

    static void audioCallback(void* self, Uint8* stream, int bytes) {
        auto* p = static_cast<SdlPlatform*>(self);
        p->wave_->render(reinterpret_cast<std::int16_t*>(stream), std::size_t(bytes) / 2);
    }

    double queuedSeconds() {
        SDL_LockAudioDevice(audio_);
        double s = double(wave_->samplesQueued()) / wave_->sampleRate();
        SDL_UnlockAudioDevice(audio_);
        return s;
    }

    void openWindow() {
        const PictureRect base = pictureRect(width_, (width_ * 3 + 2) / 4, width_, height_);
        int scale = 1;
        SDL_Rect desk;
        if (SDL_GetDisplayUsableBounds(0, &desk) == 0 && desk.w >= 2 * base.w && desk.h >= 2 * base.h + 48)
            scale = 2;
        window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                   base.w * scale, base.h * scale,
                                   SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
        if (!window_) throw std::runtime_error(std::string("cannot open the window: ") + SDL_GetError());
        SDL_SetWindowMinimumSize(window_, std::max(1, base.w / 2), std::max(1, base.h / 2));
        // An X server on a machine without a GPU device (a virtual one, as
        // under Xvfb) can only give GL drawn by the CPU: no renderer then,
        // not even to look; loading GL alone costs 70 MB and 110 ms.
        if (!gpuMayBeThere()) {
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            if (windowSurface()) return;
        }
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
        if (renderer_ && drawsWithSoftwareGl(renderer_)) {
            // A GL renderer without a GPU (Mesa's llvmpipe: a virtual X
            // server, a remote desktop) scales the picture on the CPU through
            // the whole GL pipeline, most of a core for a demo. Scaling by
            // hand into the window's own (shared-memory) image costs a
            // twentieth of that: each source row is converted once at the
            // window's width and copied to the rows it covers.
            SDL_DestroyRenderer(renderer_);
            renderer_ = nullptr;
            SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
            if (windowSurface()) return;
            renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
        }
        if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
        if (!renderer_) throw std::runtime_error(std::string("cannot draw in the window: ") + SDL_GetError());
        SDL_DisplayMode mode;
        int display = SDL_GetWindowDisplayIndex(window_);
        if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0)
            refreshSeconds_ = 1.0 / mode.refresh_rate;
    }

    // One refresh after the last present, less a little slack so that a
    // vsynced renderer never misses the refresh it is waiting for.
    double nextPresentAt() const { return lastPresent_ + refreshSeconds_ - 0.001; }

    // Converts what changed since the last present and shows the frame now.
    // Only the band of rows that differ is converted and uploaded: a screen
    // that changed one line of text costs a twentieth of a full frame.
    void show() {
        changed_ = false;
        lastPresent_ = now();
        if (reportFirstFrame_) reportFirstFrame();
        if (!renderer_) {
            if (redraw_ || fullUpload_) {
                draw();
                return;
            }
            int first = 0, last = 0;
            if (changedRows(first, last)) drawSurface(first, last, false);
            return;
        }
        if (!texture_) return;
        const std::size_t w = std::size_t(width_);
        int first = 0, last = height_ - 1;
        if (!fullUpload_ && !changedRows(first, last)) first = height_;
        if (first < height_) {
            const std::size_t from = std::size_t(first) * w, rows = std::size_t(last - first + 1);
            std::memcpy(&shown_[from], &frame_[from], rows * w);
            convertFrame(&frame_[from], width_, int(rows), lookup_.data(), &argb_[from], width_ * 4);
            SDL_Rect band{0, first, width_, int(rows)};
            SDL_UpdateTexture(texture_, &band, &argb_[from], width_ * 4);
        }
        fullUpload_ = false;
        draw();
    }

    // Puts the texture on the screen as it stands (also after a resize or an
    // expose, without converting again).
    void draw() {
        if (!renderer_) {
            if (frame_.empty()) return;
            std::memcpy(shown_.data(), frame_.data(), frame_.size());
            fullUpload_ = false;
            drawSurface(0, height_ - 1, true);
            redraw_ = false;
            return;
        }
        if (!texture_) return;
        int w = 0, h = 0;
        SDL_GetRendererOutputSize(renderer_, &w, &h);
        PictureRect r = pictureRect(w, h, width_, height_);
        SDL_Rect dest{r.x, r.y, r.w, r.h};
        SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
        SDL_RenderClear(renderer_);
        SDL_RenderCopy(renderer_, texture_, nullptr, &dest);
        SDL_RenderPresent(renderer_);
        redraw_ = false;
    }

    // VARDAN_FIRST_FRAME set: the wall-clock time of the first present goes
    // to stderr, for bench/whole_program.sh (start-up time).
    void reportFirstFrame() {
        reportFirstFrame_ = false;
        timespec t{};
        clock_gettime(CLOCK_REALTIME, &t);
        std::fprintf(stderr, "first frame at %lld.%09ld\n", static_cast<long long>(t.tv_sec), t.tv_nsec);
    }

    // The band of rows that differ from what was last shown (false: none),
    // copied into shown_.
    bool changedRows(int& first, int& last) {
        const std::size_t w = std::size_t(width_);
        first = 0;
        last = height_ - 1;
        while (first < height_ && std::memcmp(&frame_[first * w], &shown_[first * w], w) == 0) ++first;
        if (first == height_) return false;
        while (last > first && std::memcmp(&frame_[last * w], &shown_[last * w], w) == 0) --last;
        std::memcpy(&shown_[first * w], &frame_[first * w], std::size_t(last - first + 1) * w);
        return true;
    }

    // The window's own image, when it is one we can write colours into
    // (32 bits a pixel); null otherwise.
    SDL_Surface* windowSurface() {
        SDL_Surface* surface = SDL_GetWindowSurface(window_);
        if (!surface || surface->format->BytesPerPixel != 4) return nullptr;
        return surface;
    }

    // Draws source rows first..last into the window's image, scaled to the
    // picture's place (nearest pixel), and shows them; `all`: the whole
    // window, black around the picture.
    void drawSurface(int first, int last, bool all) {
        SDL_Surface* surface = windowSurface();
        if (!surface) return;
        const PictureRect r = pictureRect(surface->w, surface->h, width_, height_);
        if (r.w <= 0 || r.h <= 0) return;
        if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
        if (all) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
        std::array<std::uint32_t, 256> colours;
        for (int i = 0; i < 256; ++i)
            colours[i] = SDL_MapRGB(surface->format, palette_[i][0], palette_[i][1], palette_[i][2]);
        if (columns_.size() != std::size_t(r.w) || columnsFor_ != width_) {
            columns_.resize(std::size_t(r.w));
            for (int x = 0; x < r.w; ++x) columns_[std::size_t(x)] = int(std::int64_t(x) * width_ / r.w);
            columnsFor_ = width_;
        }
        // Window rows y with first <= (y * height / r.h) <= last.
        const int top = int((std::int64_t(first) * r.h + height_ - 1) / height_);
        const int bottom = int((std::int64_t(last + 1) * r.h + height_ - 1) / height_) - 1;
        auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
        int convertedFrom = -1;
        std::uint32_t* previous = nullptr;
        for (int y = top; y <= bottom && y < r.h; ++y) {
            const int source = int(std::int64_t(y) * height_ / r.h);
            auto* row = reinterpret_cast<std::uint32_t*>(pixels + std::size_t(r.y + y) * surface->pitch) + r.x;
            if (source == convertedFrom) {
                std::memcpy(row, previous, std::size_t(r.w) * 4);
            } else {
                const std::uint8_t* in = &frame_[std::size_t(source) * std::size_t(width_)];
                for (int x = 0; x < r.w; ++x) row[x] = colours[in[columns_[std::size_t(x)]]];
                convertedFrom = source;
                previous = row;
            }
        }
        if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
        if (all) {
            SDL_UpdateWindowSurface(window_);
        } else if (bottom >= top) {
            SDL_Rect band{r.x, r.y + top, r.w, std::min(bottom, r.h - 1) - top + 1};
            SDL_UpdateWindowSurfaceRects(window_, &band, 1);
        }
    }

    // Sleeps, looking at the event queue at least every 50 ms (keys are
    // queued, the window answers). A plain sleep, not a wait on the queue: the
    // screens poll with short sleeps in between, and SDL's wait costs several
    // times more per call than the sleep itself.
    void wait(double seconds) {
        const double until = now() + seconds;
        closeAudioWhenSilent();
        for (;;) {
            pump();
            double left = until - now();
            if (left <= 0) return;
            SDL_Delay(Uint32(std::clamp(int(std::ceil(left * 1000.0)), 1, 50)));
        }
    }

    void pump() {
        SDL_Event e;
        while (SDL_PollEvent(&e)) handle(e);
        if (redraw_) draw();
    }

    bool takeKey(KeyEvent& event) {
        if (keys_.empty()) return false;
        event = keys_.front();
        keys_.pop_front();
        busyPolls_ = 0;
        return true;
    }

    void handle(const SDL_Event& e) {
        switch (e.type) {
        case SDL_QUIT:
            throw ProgramStop{ProgramStop::Reason::WindowClosed};
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) throw ProgramStop{ProgramStop::Reason::WindowClosed};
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
            if (scan != 0 && e.key.keysym.scancode != SDL_SCANCODE_F12) keys_.push_back({false, scan, 0});
            break;
        }
        case SDL_TEXTINPUT:
            textInput(e.text.text);
            break;
        default:
            break;
        }
    }

    void keyDown(const SDL_KeyboardEvent& k) {
        const SDL_Scancode s = k.keysym.scancode;
        const Uint16 mod = k.keysym.mod;
        pendingScan_ = -1;
        swallowText_ = false;
        if ((s == SDL_SCANCODE_RETURN || s == SDL_SCANCODE_KP_ENTER) && (mod & KMOD_ALT)) {
            if (!k.repeat) toggleFullScreen();
            return;
        }
        if (s == SDL_SCANCODE_F12) {
            if (!k.repeat) screenshot();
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

    void textInput(const char* text) {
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

    void toggleFullScreen() {
        if (!window_) return;
        bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
        SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
        redraw_ = true;
    }

    // vardan-0001.png, vardan-0002.png, ...: the first name not taken, created
    // exclusively and written through that one handle, so that nothing is
    // ever overwritten and nothing can be swapped in between.
    void screenshot() {
        if (frame_.empty()) return;
        std::uint8_t palette[256][3];
        for (int i = 0; i < 256; ++i)
            for (int c = 0; c < 3; ++c) palette[i][c] = palette_[i][c];
        for (int n = 1; n <= 9999; ++n) {
            char name[32];
            std::snprintf(name, sizeof name, "vardan-%04d.png", n);
            if (createPng(name, width_, height_, frame_.data(), palette) != EEXIST) return;
        }
    }

    std::string title_;
    SdlOptions options_;
    bool reportFirstFrame_ = std::getenv("VARDAN_FIRST_FRAME") != nullptr;
    SDL_Window* window_ = nullptr;
    SDL_Renderer* renderer_ = nullptr;
    SDL_Texture* texture_ = nullptr;
    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> frame_;
    std::vector<std::uint8_t> shown_;   // the frame as last uploaded
    std::vector<std::uint32_t> argb_;   // its colours
    std::vector<int> columns_;          // window surface: source column of each picture column
    int columnsFor_ = 0;
    bool fullUpload_ = true;            // palette or texture changed: all rows
    std::array<std::array<std::uint8_t, 3>, 256> palette_{};
    std::array<std::uint32_t, 256> lookup_{};
    bool changed_ = false;
    bool redraw_ = false;
    double lastPresent_ = -1.0;
    double refreshSeconds_ = 1.0 / 60.0;

    std::deque<KeyEvent> keys_;
    int pendingScan_ = -1;      // scan code of a key whose text is still to come
    bool swallowText_ = false;  // the key already typed its character
    int busyPolls_ = 0;
    double lastEmptyPoll_ = -1.0;

    SDL_AudioDeviceID audio_ = 0;
    bool audioStarted_ = false;
    std::unique_ptr<SquareWave> wave_;
    double bufferSeconds_ = 0.0;
    double lead_ = 0.03;
    double soundEnd_ = 0.0;  // when the last tone started has sounded (wall clock)
};

}  // namespace

std::unique_ptr<Platform> makeSdlPlatform(const std::string& title, SdlOptions options) {
    return std::make_unique<SdlPlatform>(title, options);
}

}  // namespace platform
