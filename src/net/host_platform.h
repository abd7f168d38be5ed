// The machine of a networked game's host: the host's own window, keyboard and
// speaker (any Platform), with every player's screen and speaker beside it.
//
// Everything is passed to the inner platform; the frame, palette and tones
// also go to the players. Keys come from the host's keyboard and from the
// seated players; only the keys of whoever the game says it reads from reach
// it (setInputOwner): the seat of the human empire whose turn it is, or,
// outside a human turn, the host's keyboard, and on the screens the whole
// table shares (shareKeys) every seated player too. There each key wait has
// a number of its own, which a player's key carries: the first key answers
// it, the others pressed for it are dropped.
//
// While the game shows its control selection, the rows it leaves free below
// the table say who sits at which empire, on the host's screen and so on
// every player's, and are written again whenever a player comes or goes. A
// player who sits down there makes that empire human, one who leaves before
// the game begins makes it the computer's again (the host's own digit key,
// fed to the game); a seat whose empire is the computer's when the game
// begins is freed.
//
// The game sees a clock that starts with the host's and moves as the replay
// machine's does (with the tones and the explicit presents only), and every
// key it takes is written to a key file, so `vardan-replay --clock S --date D
// FILE` (the first lines of the file say S and D) plays the same game again.
// What the file does not take (a full disk) is kept and written as soon as
// it can be, said on stderr and in the host's title meanwhile.
#pragma once

#include "net/host.h"
#include "platform/platform.h"

#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

namespace net {

// Writes bytes to the record; returns how many it took, -1 (errno set) on
// failure.
using RecordWriter = std::function<long(const char* bytes, std::size_t size)>;

// A new key file: `requested` when given (never an existing one, nor a link),
// else the first free netgame-N.keys in `folder`. Throws std::runtime_error
// with the reason when it cannot. The descriptor is the caller's.
struct RecordFile {
    int fd = -1;
    std::string path;
};
RecordFile createRecord(const std::string& requested, const std::string& folder = ".");
// Writes to `fd` (and closes it when the last copy goes).
RecordWriter recordWriter(int fd);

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
    // The record written through `writer`; `recordName` names it in messages.
    HostPlatform(platform::Platform& inner, Host& host, RecordWriter writer, std::string recordName);
    ~HostPlatform() override;

    // A shared screen that any key answers and that nobody answers within
    // `pace` is answered by the host itself, with a Space; zero: never.
    void setPace(std::chrono::milliseconds pace) { pace_ = pace; }

    int inputOwner() const { return owner_; }
    // The line the host's window title shows after its name.
    const std::string& caption() const { return caption_; }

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
    platform::KeyEvent waitAnyKey() override;
    void tone(double frequency, double seconds) override;
    void drainSound() override { inner_.drainSound(); }
    double secondsSinceMidnight() override;
    platform::Date today() override { return date_; }
    void sleep(double seconds) override { inner_.sleep(seconds); }
    void setInputOwner(int empire) override;
    void shareKeys(bool shared) override;
    void setCaption(const std::string& text) override { inner_.setCaption(text); }
    void showControlSelection(int empires, int freeRow) override;
    void showControlChoices(unsigned humans) override { tableHumans_ = humans; }

private:
    // One round over both keyboards: true with a key the game may have.
    bool nextKey(platform::KeyEvent& event, std::chrono::milliseconds wait);
    // A player sat down or left at the control table: the digit that makes
    // the empire follow, when one is due.
    bool followSeats(platform::KeyEvent& event);
    void publish(bool now);
    void drawSeats();
    void updateStatus();
    // The game takes `event`: recorded, and a shared wait is answered.
    void taken(const platform::KeyEvent& event);
    void writeRecord(std::string text);
    void flushRecord();
    void advanceClock(double seconds);

    platform::Platform& inner_;
    Host& host_;
    RecordWriter writer_;
    std::string recordName_;
    std::string unwritten_;   // of the record, kept until it can be written
    std::string recordError_;  // why it cannot now; empty: all written
    std::chrono::steady_clock::time_point lastRetry_{};
    int owner_ = 0;
    bool shared_ = false;
    std::uint32_t epoch_ = 0;
    std::uint32_t wait_ = 1;  // the shared screens' key waits, numbered
    std::chrono::milliseconds pace_{0};
    Status status_;
    std::string ownText_, caption_;
    bool statusSaid_ = false;
    int tableEmpires_ = 0, tableFreeRow_ = 0;  // the control selection on the screen
    unsigned tableHumans_ = 0;                 // its human empires, bit e for empire e
    unsigned seatedAtTable_ = 0;               // seats with a player there, as last followed
    unsigned madeHuman_ = 0;                   // empires our digits made human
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
