// The SDL backend's one class, shared by the files that implement it: the
// window (sdl_window.cpp), presenting (sdl_present.cpp), keys and events
// (sdl_input.cpp), sound (sdl_audio.cpp), screenshots (sdl_screenshot.cpp),
// the clock and start-up (sdl_platform.cpp). Not for use outside this folder.
#pragma once

#include "platform/sdl/sdl_platform.h"
#include "platform/square_wave.h"

#include <SDL.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <deque>
#include <memory>
#include <string>
#include <vector>

namespace platform::sdl_detail {

// Seconds on SDL's performance counter.
double now();

// The libraries below SDL (ALSA, Wayland's client library) print their own
// complaints to stderr when there is no device or no display; the player
// gets one line from us instead. Only stderr's descriptor is turned away,
// around the calls that open a device or a display.
class QuietStderr {
public:
    QuietStderr();
    ~QuietStderr();
    QuietStderr(const QuietStderr&) = delete;
    QuietStderr& operator=(const QuietStderr&) = delete;

private:
    int saved_ = -1;
};

// The X11 window's own shared-memory image (sdl_x11.cpp).
struct X11Image;
struct X11ImageDelete {
    void operator()(X11Image* x) const;
};

class SdlPlatform final : public Platform {
public:
    SdlPlatform(const std::string& title, SdlOptions options);
    ~SdlPlatform() override;

    // --- Display -----------------------------------------------------------
    void setMode(int width, int height) override;
    int width() const override { return width_; }
    int height() const override { return height_; }
    std::uint8_t* frame() override { return frame_.data(); }
    void setPalette(int index, std::uint8_t r, std::uint8_t g, std::uint8_t b) override;
    void getPalette(int index, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) const override;
    void markChanged() override { changed_ = true; }
    void present() override;

    // --- Keyboard ------------------------------------------------------------
    bool pollKey(KeyEvent& event) override;
    KeyEvent waitKey() override;

    // --- Sound ---------------------------------------------------------------
    void tone(double frequency, double seconds) override;
    void drainSound() override;

    // --- Clock ---------------------------------------------------------------
    double secondsSinceMidnight() override;
    Date today() override;
    void sleep(double seconds) override;

    // --- The window's title (sdl_window.cpp) -----------------------------------
    void setCaption(const std::string& text) override;

private:
    // sdl_audio.cpp
    void openAudio();
    void openAudioDevice();
    int closeAudioWhenSilent();
    static void audioCallback(void* self, Uint8* stream, int bytes);
    double queuedSeconds();

    // sdl_window.cpp
    void openWindow();
    void toggleFullScreen();
    // Full screen as SDL has it, or (no window manager) as we make it.
    bool fullScreen() const;
    // The window without its frame over the whole screen; false when the
    // screen's bounds cannot be told.
    bool coverScreen();
    // The colour the window shows for a palette entry (readable colours).
    std::uint32_t shownColour(std::uint8_t r, std::uint8_t g, std::uint8_t b) const;
    // `text` after the title for two seconds.
    void showInTitle(const std::string& text);
    void restoreTitleWhenDue();
    void settingsChanged(WindowSettings::Change change);
    WindowSettings windowSettings(WindowSettings::Change change) const;
    void setIcon();
    void toggleSound();

    // sdl_present.cpp
    // One refresh after the last present, less a little slack so that a
    // vsynced renderer never misses the refresh it is waiting for.
    double nextPresentAt() const { return lastPresent_ + refreshSeconds_ - 0.001; }
    void show();
    void draw();
    void reportFirstFrame();
    bool changedRows(int& first, int& last);
    SDL_Surface* windowSurface();
    void drawSurface(int first, int last, bool all);

    // sdl_x11.cpp
    void openX11();
    bool drawX11(int first, int last, bool all);
    // True when the window is on an X server that no window manager runs:
    // nobody there makes a window full screen when SDL asks.
    bool withoutWindowManager();

    // sdl_input.cpp
    void click(int windowX, int windowY);
    void wait(double seconds);
    void pump();
    bool takeKey(KeyEvent& event);
    void handle(const SDL_Event& e);
    void keyDown(const SDL_KeyboardEvent& k);
    void textInput(const char* text);

    // sdl_screenshot.cpp
    // Writes the screenshot; returns what the title says about it.
    std::string screenshot();

    // sdl_platform.cpp
    void startVideo();

    std::string title_;
    std::string caption_;  // setCaption's, after the title
    std::string shownTitle() const { return caption_.empty() ? title_ : title_ + " - " + caption_; }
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
    std::unique_ptr<X11Image, X11ImageDelete> x11_;  // rows copied by the X server, when it can
    bool fullUpload_ = true;            // palette or texture changed: all rows
    std::array<std::array<std::uint8_t, 3>, 256> palette_{};
    std::array<std::uint32_t, 256> lookup_{};  // ARGB of each entry as the window shows it
    bool changed_ = false;
    bool redraw_ = false;
    double lastPresent_ = -1.0;
    double refreshSeconds_ = 1.0 / 60.0;
    double titleRestoreAt_ = -1.0;  // a message stands in the title until then
    int windowedWidth_ = 0;         // the window's size out of full screen
    int windowedHeight_ = 0;
    bool resized_ = false;          // by the player, since the start
    // Full screen made by hand (see toggleFullScreen), with where the window
    // stood before it.
    bool ownFullScreen_ = false;
    SDL_Rect beforeFullScreen_{0, 0, 0, 0};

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
    bool sound_ = true;      // F8: off keeps the timing in silence
    bool audioFailed_ = false;  // said once on stderr; no more tries
};

}  // namespace platform::sdl_detail
