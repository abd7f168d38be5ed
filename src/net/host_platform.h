// The machine of a networked game's host: the host's own window, keyboard and
// speaker (any Platform), with every player's screen and speaker beside it.
//
// Everything is passed to the inner platform; the frame, palette and tones
// also go to the players. Keys come from the host's keyboard and from the
// seated players; only the keys of whoever the game says it reads from reach
// it (setInputOwner): the seat of the human empire whose turn it is, or the
// host's keyboard for everything else and for the seats nobody claimed.
//
// While the game shows its control selection, the rows it leaves free below
// the table say who sits at which empire, on the host's screen and so on
// every player's, and are written again whenever a player comes or goes.
//
// The game sees a clock that starts with the host's and moves as the replay
// machine's does (with the tones and the explicit presents only), and every
// key it takes is written to a key file, so `vardan-replay --clock S --date D
// FILE` (the first lines of the file say S and D) plays the same game again.
#pragma once

#include "net/host.h"
#include "platform/platform.h"

#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace net {

class HostPlatform : public platform::Platform {
public:
    // F9 on the host's keyboard, while the game waits for a seat's player who
    // has gone: the seat is freed and the game takes a hand-over
    // (KeyEvent::handOver, "handover" in the record): the computer plays
    // that empire from then on.
    static constexpr std::uint8_t kHandOverScanCode = 0x43;

    // `record` is the key file to write (created; an existing file is never
    // overwritten: throws std::runtime_error).
    HostPlatform(platform::Platform& inner, Host& host, const std::string& record);
    ~HostPlatform() override;

    int inputOwner() const { return owner_; }

    void setMode(int width, int height) override;
    int width() const override { return inner_.width(); }
    int height() const override { return inner_.height(); }
    std::uint8_t* frame() override { return inner_.frame(); }
    void setPalette(int index, std::uint8_t r, std::uint8_t g, std::uint8_t b) override;
    void getPalette(int index, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) const override {
        inner_.getPalette(index, r, g, b);
    }
    void markChanged() override;
    void present() override;
    bool pollKey(platform::KeyEvent& event) override;
    platform::KeyEvent waitKey() override;
    void tone(double frequency, double seconds) override;
    void drainSound() override { inner_.drainSound(); }
    double secondsSinceMidnight() override;
    platform::Date today() override { return date_; }
    void sleep(double seconds) override { inner_.sleep(seconds); }
    void setInputOwner(int empire) override;
    void setCaption(const std::string& text) override { inner_.setCaption(text); }
    void showControlSelection(int empires, int freeRow) override;

private:
    // One round over both keyboards: true with a key the game may have.
    bool nextKey(platform::KeyEvent& event, std::chrono::milliseconds wait);
    void publish(bool now);
    void drawSeats();
    void updateStatus();
    void record(const platform::KeyEvent& event);
    void advanceClock(double seconds);

    platform::Platform& inner_;
    Host& host_;
    std::FILE* record_ = nullptr;
    int owner_ = 0;
    std::uint32_t epoch_ = 0;
    std::string statusText_;
    int tableEmpires_ = 0, tableFreeRow_ = 0;  // the control selection on the screen
    std::vector<SeatInfo> seatsShown_;          // as written there; empty: not yet
    bool changed_ = true;
    std::chrono::steady_clock::time_point lastPublish_{};
    double clock_ = 0;
    platform::Date date_;
};

// The line of a key file that stands for a key or click as the game takes it;
// empty for an event the game passes over (a release, a lone shift).
std::string keyFileLine(const platform::KeyEvent& event);

}  // namespace net
