// The one-voice tone generator shared by the SDL audio callback and the
// headless backend's WAV writer, so that what the tests measure is what the
// player hears.
//
// Each note is a band-limited square wave (PolyBLEP edges: no aliasing
// whistle on high notes) at a moderate level, faded in and out over a couple
// of milliseconds so that note boundaries do not click. A frequency of 0 is
// silence. Sample counts are derived from the running sum of durations, so a
// long tune keeps its total length exactly however the notes split it.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>

namespace platform {

class SquareWave {
public:
    explicit SquareWave(int sampleRate);

    int sampleRate() const { return sampleRate_; }
    // Appends a note to the queue.
    void add(double frequency, double seconds);
    // Fills `out` with the next `count` samples; silence once the queue is empty.
    void render(std::int16_t* out, std::size_t count);
    // Samples still queued (the rest of the current note and all later ones).
    std::uint64_t samplesQueued() const { return queued_; }
    bool idle() const { return queued_ == 0; }
    void clear();

    // Peak level of a note (of 32767).
    static constexpr double kLevel = 7000.0;
    // Length of the fade at each end of a note.
    static constexpr double kRampSeconds = 0.002;

private:
    struct Note {
        double frequency;
        std::uint64_t samples;
    };
    int sampleRate_;
    std::deque<Note> notes_;
    std::uint64_t queued_ = 0;
    double scheduledSeconds_ = 0.0;   // sum of all durations added
    std::uint64_t scheduledSamples_ = 0;
    std::uint64_t position_ = 0;      // sample index within the current note
    double phase_ = 0.0;              // 0..1 within the current period
};

}  // namespace platform
