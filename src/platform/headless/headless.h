// The test backend: a frame buffer in memory, keys from a script, a clock that
// only moves when told to, tones recorded instead of played. Nothing waits for
// real time, so a whole game runs as fast as the CPU allows and the same script
// always gives the same result.
#pragma once

#include "platform/platform.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace platform {

struct RecordedTone {
    double frequency;  // 0 = silence
    double seconds;
};

class HeadlessPlatform : public Platform {
public:
    HeadlessPlatform();

    // --- Set up by the caller ------------------------------------------------
    // Keys the program will read, in order. Each key is given as the string
    // readKey() returns for it: one character ("a", "\r", "\x1b", "\b"), or NUL
    // plus the scan letter for an extended key ("\0H" Up ... "\0Q" Page Down).
    // Each becomes one press event (keyEventFor); anything else throws
    // std::invalid_argument.
    void pushKeys(const std::vector<std::string>& keys);
    void pushKey(const std::string& key);
    // Raw events, for tests of the demos' held-key table.
    void pushEvent(const KeyEvent& event);
    std::size_t keysLeft() const;
    void setClock(double secondsSinceMidnight);
    void setDate(const Date& date);
    // Called just before each scripted key is handed out, with its 1-based
    // number (vardan-replay's --shots writes a PNG from it).
    void onBeforeKey(std::function<void(std::size_t keyNumber)> hook);

    // When the script is empty, a read that would have to wait throws
    // ProgramStop{ScriptEnded}. pollKey() on an empty script returns false
    // a number of times first (default 1000) so that polling loops
    // that also do other work are not cut short, then throws.
    void setPollsBeforeStop(int polls);

    // --- Read back by tests --------------------------------------------------
    const std::vector<RecordedTone>& tones() const;
    void clearTones();
    int presentCount() const;
    // Writes the recorded tones as a 16-bit mono WAV file (square waves).
    bool writeWav(const std::string& path, int sampleRate = 44100) const;

    // --- Platform --------------------------------------------------------------
    void setMode(int width, int height) override;
    int width() const override;
    int height() const override;
    std::uint8_t* frame() override;
    void setPalette(int index, std::uint8_t r, std::uint8_t g, std::uint8_t b) override;
    void getPalette(int index, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) const override;
    void markChanged() override;
    void present() override;  // counts; advances the clock by 1/70 s
    bool pollKey(KeyEvent& event) override;
    KeyEvent waitKey() override;
    void tone(double frequency, double seconds) override;  // records; advances the clock
    void drainSound() override;
    double secondsSinceMidnight() override;
    Date today() override;
    void sleep(double seconds) override;  // advances the clock

private:
    // implementation chooses its members
    struct Impl;
    std::shared_ptr<Impl> impl_;
};

// Turns a key string as readKey() returns it into the press that types it:
// a character with the PC scan code of its key on a US keyboard, or NUL + a
// scan code as that scan code with no character; clickKey(x, y) (keyfile.h)
// into a click. Throws std::invalid_argument
// for a string that is neither.
KeyEvent keyEventFor(const std::string& key);

}  // namespace platform
