// A headless machine for the demos whose key events arrive at chosen moments:
// an event is handed out only once the program has presented a given number of
// frames, so a test can press a key "during frame 10".
#pragma once

#include "platform/headless/headless.h"

#include <deque>
#include <functional>

namespace demotest {

class DemoMachine : public platform::Platform {
public:
    platform::HeadlessPlatform headless;
    // Called after every present, with the number of presents so far.
    std::function<void(int)> onPresent;

    DemoMachine() { headless.setPollsBeforeStop(1 << 30); }

    // The event becomes readable after `presents` frames have been shown.
    void pushEventAfter(int presents, platform::KeyEvent event) {
        timed_.push_back({presents, event});
    }
    void pressAfter(int presents, std::uint8_t scanCode, std::uint8_t character = 0) {
        pushEventAfter(presents, {true, scanCode, character});
    }
    void releaseAfter(int presents, std::uint8_t scanCode) {
        pushEventAfter(presents, {false, scanCode, 0});
    }
    // A key the program can read at once (title pages, final waits).
    void tapKey(std::uint8_t character = 'x', std::uint8_t scanCode = 0x2D) {
        pressAfter(0, scanCode, character);
        releaseAfter(0, scanCode);
    }
    int presents() const { return headless.presentCount(); }

    void setMode(int w, int h) override { headless.setMode(w, h); }
    int width() const override { return headless.width(); }
    int height() const override { return headless.height(); }
    std::uint8_t* frame() override { return headless.frame(); }
    void setPalette(int i, std::uint8_t r, std::uint8_t g, std::uint8_t b) override {
        headless.setPalette(i, r, g, b);
    }
    void getPalette(int i, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) const override {
        headless.getPalette(i, r, g, b);
    }
    void markChanged() override { headless.markChanged(); }
    void present() override {
        headless.present();
        if (onPresent) onPresent(headless.presentCount());
    }
    bool pollKey(platform::KeyEvent& event) override {
        if (!timed_.empty() && timed_.front().presents <= headless.presentCount()) {
            event = timed_.front().event;
            timed_.pop_front();
            return true;
        }
        return headless.pollKey(event);
    }
    // Sleeping until the next event: the next timed event comes, whenever it is due.
    platform::KeyEvent waitKey() override {
        if (!timed_.empty()) {
            const platform::KeyEvent e = timed_.front().event;
            timed_.pop_front();
            return e;
        }
        return headless.waitKey();
    }
    void tone(double f, double s) override { headless.tone(f, s); }
    void drainSound() override {}
    double secondsSinceMidnight() override { return headless.secondsSinceMidnight(); }
    platform::Date today() override { return headless.today(); }
    void sleep(double s) override { headless.sleep(s); }

private:
    struct Timed {
        int presents;
        platform::KeyEvent event;
    };
    std::deque<Timed> timed_;
};

}  // namespace demotest
