#include "platform/web/web_platform.h"

#include "platform/frame_convert.h"
#include "platform/square_wave.h"

#include <emscripten.h>
#include <sys/stat.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstring>
#include <deque>
#include <stdexcept>
#include <vector>

// --- The page's half ----------------------------------------------------------
// Each is one call into Module.vardanHost; the async ones give the browser
// the control until their promise settles.

EM_JS(double, web_now, (), { return performance.now() / 1000; });
EM_JS(void, web_set_mode, (int w, int h), { Module.vardanHost.setMode(w, h); });
EM_JS(void, web_draw, (const void* rgba, int w, int first, int rows),
      { Module.vardanHost.draw(rgba, w, first, rows); });
// A key event packed as (counts << 24) | (pressed << 16) | (scan << 8) | character,
// or -1 when none is queued. `counts`: a press that types something or is a
// key of its own (no modifier): what a key file's line is. A left click on
// the picture (the game page only) comes as (1 << 30) | (1 << 24) | (x << 10) | y,
// x and y the frame's pixel.
EM_JS(int, web_take_key, (), { return Module.vardanHost.takeKey(); });
EM_ASYNC_JS(void, web_wait_key, (int ms), { await Module.vardanHost.waitKey(ms); });
EM_ASYNC_JS(void, web_pause, (int ms), { await Module.vardanHost.pause(ms); });
EM_ASYNC_JS(void, web_next_frame, (), { await Module.vardanHost.nextFrame(); });
EM_JS(void, web_tone, (const std::int16_t* samples, int count, int rate),
      { Module.vardanHost.tone(samples, count, rate); });
EM_JS(int, web_sample_rate, (), { return Module.vardanHost.sampleRate(); });
EM_JS(double, web_clock_setting, (), { return Module.vardanHost.clockSetting(); });
EM_JS(int, web_date_setting, (), { return Module.vardanHost.dateSetting(); });
EM_JS(double, web_local_seconds, (), {
    const d = new Date();
    return d.getHours() * 3600 + d.getMinutes() * 60 + d.getSeconds() + d.getMilliseconds() / 1000;
});
EM_JS(int, web_local_date, (), {
    const d = new Date();
    return d.getFullYear() * 10000 + (d.getMonth() + 1) * 100 + d.getDate();
});
// The scenario prompt begins (1) or ends (0): a touch screen's keyboard.
EM_JS(void, web_text_input, (int on), { Module.vardanHost.textInput(on !== 0); });
EM_JS(int, web_test_mode, (), { return Module.vardanHost.testMode() ? 1 : 0; });
// Test mode: key n is being taken; whether the test looks at the screen first.
EM_JS(int, web_key_taken, (int n), { return Module.vardanHost.keyTaken(n) ? 1 : 0; });
// The screen is drawn; the test looks at it and lets the key be taken.
EM_ASYNC_JS(void, web_before_key, (), { await Module.vardanHost.beforeKey(); });

namespace platform {

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kPresentSeconds = 1.0 / 70.0;  // the fixed clock's step, as headless
constexpr double kRefreshSeconds = 1.0 / 60.0;

Date fromPacked(int packed) { return {packed / 10000, packed / 100 % 100, packed % 100}; }

int millis(double seconds) { return int(std::clamp(std::ceil(seconds * 1000.0), 0.0, 1e9)); }

class WebPlatform final : public Platform {
public:
    WebPlatform() : testMode_(web_test_mode() != 0) {
        // Emscripten starts with a umask of 0777, so that a file made with
        // mkstemp and given "the mode a plain create would" could not even be
        // read back. A desktop session's mask.
        ::umask(022);
        const double clock = web_clock_setting();
        if (clock >= 0) {
            fixedClock_ = true;
            clock_ = clock;
        }
        const int date = web_date_setting();
        if (date > 0) {
            fixedDate_ = true;
            date_ = fromPacked(date);
        } else if (fixedClock_) {
            fixedDate_ = true;  // a fixed clock carries its day with it
            date_ = fromPacked(web_local_date());
        }
        wave_ = std::make_unique<SquareWave>(std::max(8000, web_sample_rate()));
    }

    // --- Display -----------------------------------------------------------
    void setMode(int width, int height) override {
        if (width <= 0 || height <= 0 || width > 4096 || height > 4096)
            throw std::invalid_argument("setMode: bad size");
        width_ = width;
        height_ = height;
        frame_.assign(std::size_t(width) * height, 0);
        shown_.assign(frame_.size(), 0);
        rgba_.assign(frame_.size(), 0xFF000000u);
        palette_.fill({0, 0, 0});
        lookup_.fill(0xFF000000u);
        web_set_mode(width, height);
        fullDraw_ = true;
        changed_ = true;
    }
    int width() const override { return width_; }
    int height() const override { return height_; }
    std::uint8_t* frame() override { return frame_.data(); }

    void setPalette(int index, std::uint8_t r, std::uint8_t g, std::uint8_t b) override {
        if (index < 0 || index > 255) return;
        palette_[index] = {r, g, b};
        // The canvas takes bytes R, G, B, A: little-endian 0xAABBGGRR.
        const std::uint32_t colour = 0xFF000000u | std::uint32_t(b) << 16 | std::uint32_t(g) << 8 | r;
        if (lookup_[index] == colour) return;
        lookup_[index] = colour;
        fullDraw_ = true;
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
        advance(kPresentSeconds);
        // One picture per display refresh: wait for the browser's next frame
        // when the last one was shown less than a refresh ago. A program that
        // takes longer than a refresh per picture still hands the browser the
        // control once a frame, or the canvas would never reach the screen.
        if (web_now() < lastPresent_ + kRefreshSeconds - 0.002) web_next_frame();
        else yieldIfDue();
        show();
    }

    // --- Keyboard ------------------------------------------------------------
    bool pollKey(KeyEvent& event) override {
        if (changed_ && web_now() >= lastPresent_ + kRefreshSeconds) show();
        if (takeKey(event)) return true;
        // As on the desktop: a loop that does nothing but poll sleeps a little
        // between polls (a key ends the sleep at once); a loop that works
        // between polls only hands the browser the control now and then, so
        // that the page answers and the keys come in.
        const double t = web_now();
        if (t - lastEmptyPoll_ < 0.0005) busyPolls_ = std::min(busyPolls_ + 1, 1000);
        else busyPolls_ = 0;
        if (busyPolls_ > 50) {
            web_wait_key(busyPolls_ > 200 ? 50 : busyPolls_ > 100 ? 20 : 5);
            lastYield_ = web_now();
        } else {
            yieldIfDue();
        }
        lastEmptyPoll_ = web_now();
        return takeKey(event);
    }

    KeyEvent waitKey() override {
        busyPolls_ = 0;
        KeyEvent event;
        for (;;) {
            // At most one picture per display refresh while keys are queued
            // (typed ahead, or a test's keys); before a wait, always the
            // picture as it stands.
            if (changed_ && web_now() >= lastPresent_ + kRefreshSeconds) show();
            if (takeKey(event)) return event;
            if (changed_) show();
            web_wait_key(-1);
            lastYield_ = web_now();
        }
    }

    void textInput(bool on) override { web_text_input(on ? 1 : 0); }

    // --- Sound ---------------------------------------------------------------
    void tone(double frequency, double seconds) override {
        if (!(seconds > 0.0) || !std::isfinite(seconds)) return;
        if (!(frequency > 0.0) || !std::isfinite(frequency)) frequency = 0.0;
        busyPolls_ = 0;
        if (changed_) show();  // what the screen says while the tune plays
        advance(seconds);
        // The same generator as the desktop's: the page schedules the samples
        // back to back, so the notes join without a gap.
        wave_->add(frequency, seconds);
        samples_.resize(std::size_t(wave_->samplesQueued()));
        if (!samples_.empty()) {
            wave_->render(samples_.data(), samples_.size());
            web_tone(samples_.data(), int(samples_.size()), wave_->sampleRate());
        }
        const double start = std::max(web_now(), soundEnd_);
        soundEnd_ = start + seconds;
        // Back a little before the note has sounded, so that the next one is
        // scheduled before this one ends.
        waitUntil(soundEnd_ - kLead);
    }

    void drainSound() override { waitUntil(soundEnd_); }

    // --- Clock ---------------------------------------------------------------
    double secondsSinceMidnight() override { return fixedClock_ ? clock_ : web_local_seconds(); }
    Date today() override { return fixedDate_ ? date_ : fromPacked(web_local_date()); }

    void sleep(double seconds) override {
        busyPolls_ = 0;
        if (changed_) show();
        if (!(seconds > 0.0) || !std::isfinite(seconds)) return;
        advance(seconds);
        waitUntil(web_now() + seconds);
    }

private:
    static constexpr double kLead = 0.03;

    // The fixed clock moves exactly where the headless one does.
    void advance(double seconds) {
        if (!fixedClock_ || !(seconds > 0.0) || !std::isfinite(seconds)) return;
        clock_ += seconds;
        while (clock_ >= kSecondsPerDay) {
            clock_ -= kSecondsPerDay;
            date_ = nextDay(date_);
        }
    }

    void waitUntil(double until) {
        for (;;) {
            const double left = until - web_now();
            if (left <= 0) break;
            web_pause(std::clamp(millis(left), 1, 50));
        }
        lastYield_ = web_now();
    }

    void yieldIfDue() {
        if (web_now() - lastYield_ < 0.015) return;
        web_pause(0);
        lastYield_ = web_now();
    }

    bool takeKey(KeyEvent& event) {
        const int packed = web_take_key();
        if (packed < 0) return false;
        event = KeyEvent{};
        if ((packed >> 30 & 1) != 0) {
            event.click = true;
            event.x = packed >> 10 & 1023;
            event.y = packed & 1023;
        } else {
            event.pressed = (packed >> 16 & 1) != 0;
            event.scanCode = std::uint8_t(packed >> 8);
            event.character = std::uint8_t(packed);
        }
        if (testMode_ && (packed >> 24 & 1) != 0 && web_key_taken(int(++keysTaken_)) != 0) {
            // As vardan-replay --shots: the screen as it stands just before
            // the key is taken.
            show();
            web_before_key();
            lastYield_ = web_now();
        }
        busyPolls_ = 0;
        return true;
    }

    // Converts the band of rows that changed since the last picture and hands
    // it to the canvas.
    void show() {
        changed_ = false;
        lastPresent_ = web_now();
        if (frame_.empty()) return;
        const std::size_t w = std::size_t(width_);
        int first = 0, last = height_ - 1;
        if (!fullDraw_) {
            while (first < height_ && std::memcmp(&frame_[first * w], &shown_[first * w], w) == 0) ++first;
            if (first == height_) return;
            while (last > first && std::memcmp(&frame_[last * w], &shown_[last * w], w) == 0) --last;
        }
        fullDraw_ = false;
        const std::size_t from = std::size_t(first) * w, rows = std::size_t(last - first + 1);
        std::memcpy(&shown_[from], &frame_[from], rows * w);
        convertFrame(&frame_[from], width_, int(rows), lookup_.data(), &rgba_[from], width_ * 4);
        web_draw(&rgba_[from], width_, first, int(rows));
    }

    const bool testMode_;
    bool fixedClock_ = false;
    bool fixedDate_ = false;
    double clock_ = 0.0;
    Date date_;

    int width_ = 0;
    int height_ = 0;
    std::vector<std::uint8_t> frame_;
    std::vector<std::uint8_t> shown_;  // the frame as last drawn
    std::vector<std::uint32_t> rgba_;  // its colours
    std::array<std::array<std::uint8_t, 3>, 256> palette_{};
    std::array<std::uint32_t, 256> lookup_{};
    bool changed_ = false;
    bool fullDraw_ = true;  // palette or mode changed: every row
    double lastPresent_ = -1.0;
    double lastYield_ = 0.0;

    int busyPolls_ = 0;
    double lastEmptyPoll_ = -1.0;
    std::size_t keysTaken_ = 0;

    std::unique_ptr<SquareWave> wave_;
    std::vector<std::int16_t> samples_;
    double soundEnd_ = 0.0;  // when the last tone started has sounded (page clock)
};

}  // namespace

std::unique_ptr<Platform> makeWebPlatform() { return std::make_unique<WebPlatform>(); }

}  // namespace platform
