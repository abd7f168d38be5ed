// The console's sound: notes, pauses and the music strings of playTune.
#include "console/console.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

// --- Sound -----------------------------------------------------------------------

namespace {

// Semitone of each note letter A..G above C.
constexpr int kSemitone[7] = {9, 11, 0, 2, 4, 5, 7};

// Note index 0..83 (octave × 12 + semitone; N1 is index 0): octave 3 begins
// at middle C, so A of octave 3 is 440 Hz.
double noteFrequency(int index) { return 440.0 * std::exp2((index - 45) / 12.0); }

}  // namespace

void Console::playNote(int noteIndex, int length, int dots) {
    // A whole note lasts four beats of 60 / tempo seconds; each dot adds half
    // of what the previous one added.
    double seconds = 240.0 / (double(tempo_) * length);
    double add = seconds / 2;
    for (int i = 0; i < dots; ++i, add /= 2) seconds += add;
    const double sounding = seconds * articulation_ / 8;
    platform_.tone(noteFrequency(std::clamp(noteIndex, 0, 83)), sounding);
    if (seconds > sounding) platform_.tone(0, seconds - sounding);
}

void Console::playPause(int length, int dots) {
    double seconds = 240.0 / (double(tempo_) * length);
    double add = seconds / 2;
    for (int i = 0; i < dots; ++i, add /= 2) seconds += add;
    platform_.tone(0, seconds);
}

void Console::playTune(std::string_view music) {
    std::size_t i = 0;
    const std::size_t n = music.size();
    auto upper = [](char c) { return (c >= 'a' && c <= 'z') ? char(c - 'a' + 'A') : c; };
    auto skipBlanks = [&] {
        while (i < n && (music[i] == ' ' || music[i] == '\t')) ++i;
    };
    // An optional number; -1 when there is none. Large values are capped
    // before they can overflow.
    auto number = [&]() -> int {
        skipBlanks();
        if (i >= n || music[i] < '0' || music[i] > '9') return -1;
        int v = 0;
        while (i < n && music[i] >= '0' && music[i] <= '9') {
            v = std::min(v * 10 + (music[i] - '0'), 100000);
            ++i;
        }
        return v;
    };
    auto countDots = [&]() {
        int dots = 0;
        skipBlanks();
        while (i < n && music[i] == '.') {
            ++dots;
            ++i;
            skipBlanks();
        }
        return dots;
    };
    auto lengthOr = [&](int v) { return v >= 1 && v <= 64 ? v : noteLength_; };

    while (i < n) {
        const char c = upper(music[i++]);
        switch (c) {
        case 'A': case 'B': case 'C': case 'D': case 'E': case 'F': case 'G': {
            int index = octave_ * 12 + kSemitone[c - 'A'];
            skipBlanks();
            if (i < n && (music[i] == '#' || music[i] == '+')) {
                ++index;
                ++i;
            } else if (i < n && music[i] == '-') {
                --index;
                ++i;
            }
            const int length = lengthOr(number());
            playNote(index, length, countDots());
            break;
        }
        case 'N': {
            const int v = number();
            const int dots = countDots();
            if (v == 0) playPause(noteLength_, dots);
            else if (v > 0) playNote(std::min(v, 84) - 1, noteLength_, dots);
            break;
        }
        case 'P': {
            const int length = lengthOr(number());
            playPause(length, countDots());
            break;
        }
        case 'O': {
            const int v = number();
            if (v >= 0) octave_ = std::min(v, 6);
            break;
        }
        case 'L': {
            const int v = number();
            if (v >= 1) noteLength_ = std::min(v, 64);
            break;
        }
        case 'T': {
            const int v = number();
            if (v >= 0) tempo_ = std::clamp(v, 32, 255);
            break;
        }
        case '<': octave_ = std::max(octave_ - 1, 0); break;
        case '>': octave_ = std::min(octave_ + 1, 6); break;
        case 'M': {
            skipBlanks();
            if (i < n) {
                const char m = upper(music[i]);
                if (m == 'N') articulation_ = 7, ++i;
                else if (m == 'L') articulation_ = 8, ++i;
                else if (m == 'S') articulation_ = 6, ++i;
                else if (m == 'F' || m == 'B') ++i;  // foreground/background: always foreground here
            }
            break;
        }
        default: break;  // blanks and anything unknown are passed over
        }
    }
}

void Console::beep() { platform_.tone(800, 0.25); }

void Console::finishSound() { platform_.drainSound(); }
