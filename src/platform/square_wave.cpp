#include "platform/square_wave.h"

#include <algorithm>
#include <cmath>

namespace platform {

namespace {

// PolyBLEP correction of a unit step at phase 0 (t in periods, dt the phase
// increment per sample): rounds the corners of the naive square wave so that
// its edges carry no energy above the Nyquist frequency worth hearing.
double polyBlep(double t, double dt) {
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

}  // namespace

SquareWave::SquareWave(int sampleRate) : sampleRate_(sampleRate > 0 ? sampleRate : 44100) {}

void SquareWave::add(double frequency, double seconds) {
    if (!(seconds > 0.0) || !std::isfinite(seconds)) return;
    if (!(frequency > 0.0) || !std::isfinite(frequency)) frequency = 0.0;
    scheduledSeconds_ += seconds;
    auto end = static_cast<std::uint64_t>(std::llround(scheduledSeconds_ * sampleRate_));
    std::uint64_t samples = end > scheduledSamples_ ? end - scheduledSamples_ : 0;
    scheduledSamples_ = std::max(end, scheduledSamples_);
    if (samples == 0) return;
    notes_.push_back({frequency, samples});
    queued_ += samples;
}

void SquareWave::clear() {
    notes_.clear();
    queued_ = 0;
    position_ = 0;
    phase_ = 0.0;
}

void SquareWave::render(std::int16_t* out, std::size_t count) {
    std::size_t i = 0;
    const auto ramp = static_cast<std::uint64_t>(kRampSeconds * sampleRate_);
    while (i < count && !notes_.empty()) {
        const Note& note = notes_.front();
        const double nyquist = sampleRate_ / 2.0;
        const bool audible = note.frequency > 0.0 && note.frequency < nyquist;
        const double dt = audible ? note.frequency / sampleRate_ : 0.0;
        // Short notes fade over at most a quarter of their length each way.
        const std::uint64_t edge = std::min<std::uint64_t>(ramp, note.samples / 4);
        for (; i < count && position_ < note.samples; ++i, ++position_, --queued_) {
            if (!audible) {
                out[i] = 0;
                continue;
            }
            double value = phase_ < 0.5 ? 1.0 : -1.0;
            value += polyBlep(phase_, dt);
            double falling = phase_ + 0.5;
            if (falling >= 1.0) falling -= 1.0;
            value -= polyBlep(falling, dt);
            double gain = 1.0;
            if (edge > 0) {
                if (position_ < edge) gain = double(position_) / double(edge);
                std::uint64_t left = note.samples - 1 - position_;
                if (left < edge) gain = std::min(gain, double(left) / double(edge));
            }
            out[i] = static_cast<std::int16_t>(std::lround(value * gain * kLevel));
            phase_ += dt;
            if (phase_ >= 1.0) phase_ -= 1.0;
        }
        if (position_ >= note.samples) {
            notes_.pop_front();
            position_ = 0;
            phase_ = 0.0;
        }
    }
    for (; i < count; ++i) out[i] = 0;
}

}  // namespace platform
