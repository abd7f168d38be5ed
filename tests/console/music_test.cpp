#include "console/console.h"
#include "support/runner.h"

#include <gtest/gtest.h>

#include <cmath>

using platform::RecordedTone;
using testsupport::TestMachine;

namespace {

// A note of the tune: its frequency and how long it sounds, then the silence
// after it (0 for legato notes and for pauses, whose frequency is 0).
struct Note {
    double frequency;
    double seconds;
};

std::vector<Note> play(const std::vector<std::string>& tunes) {
    TestMachine m;
    for (const auto& t : tunes) m.console.playTune(t);
    std::vector<Note> notes;
    for (const RecordedTone& t : m.platform.tones()) notes.push_back({t.frequency, t.seconds});
    return notes;
}

double freq(int octave, int semitone) { return 440.0 * std::exp2((octave * 12 + semitone - 45) / 12.0); }

void expectNotes(const std::vector<Note>& got, const std::vector<Note>& want) {
    ASSERT_EQ(got.size(), want.size());
    for (std::size_t i = 0; i < got.size(); ++i) {
        EXPECT_NEAR(got[i].frequency, want[i].frequency, 1e-9) << "tone " << i;
        EXPECT_NEAR(got[i].seconds, want[i].seconds, 1e-12) << "tone " << i;
    }
}

constexpr int C = 0, D = 2, E = 4, F = 5, G = 7, A = 9, B = 11;

TEST(Music, PitchOfTheOctaves) {
    // A of octave 3 (the octave of middle C) is 440 Hz; each octave doubles.
    const auto notes = play({"MLO3A O4A O0C O6B"});
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_NEAR(notes[0].frequency, 440.0, 1e-9);
    EXPECT_NEAR(notes[1].frequency, 880.0, 1e-9);
    EXPECT_NEAR(notes[2].frequency, 32.70319566, 1e-6);
    EXPECT_NEAR(notes[3].frequency, 3951.06641, 1e-4);
}

TEST(Music, DefaultsLengthsAndArticulation) {
    // Tempo 120, quarter notes, octave 4, normal: 7/8 sounding then 1/8 silence.
    const double q = 0.5;
    expectNotes(play({"C"}), {{freq(4, C), q * 7 / 8}, {0, q / 8}});
    // Length, dots, MS and ML, sharps and flats, letters in either case.
    expectNotes(play({"ML c8 d#4. E-2.. msf+1 L16 g", "a"}),
                {{freq(4, C), q / 2},
                 {freq(4, D + 1), q * 1.5},
                 {freq(4, E - 1), 2 * q * 1.75},
                 {freq(4, F + 1), 4 * q * 3 / 4},
                 {0, 4 * q / 4},
                 {freq(4, G), q / 4 * 3 / 4},
                 {0, q / 4 / 4},
                 {freq(4, A), q / 4 * 3 / 4},  // L16 and MS carry over to the next string
                 {0, q / 4 / 4}});
}

TEST(Music, NotesAcrossOctaveEdgesAndN) {
    expectNotes(play({"ML O2 C- B+ > C < < C N0 N1 N84 N37"}),
                {{freq(1, B), 0.5},
                 {freq(3, C), 0.5},
                 {freq(3, C), 0.5},
                 {freq(1, C), 0.5},
                 {0, 0.5},
                 {freq(0, C), 0.5},
                 {freq(6, B), 0.5},
                 {freq(3, C), 0.5}});
}

TEST(Music, RevolutionTune) {
    // T180: a quarter is 1/3 s; P24 is a pause of a 24th (lengths need not be powers of two).
    const double q = 60.0 / 180;
    const double p2 = q * 2, p8 = q / 2, p24 = q * 4 / 24, e = q / 2, h = q * 2;
    std::vector<Note> want = {{0, p2}, {0, p8}};
    for (int i = 0; i < 3; ++i) {
        want.push_back({freq(2, G), e * 7 / 8});
        want.push_back({0, e / 8});
    }
    want.push_back({freq(2, E - 1), h * 7 / 8});
    want.push_back({0, h / 8});
    want.push_back({0, p24});
    want.push_back({0, p8});
    for (int i = 0; i < 3; ++i) {
        want.push_back({freq(2, F), e * 7 / 8});
        want.push_back({0, e / 8});
    }
    want.push_back({freq(2, D), h * 7 / 8});
    want.push_back({0, h / 8});
    expectNotes(play({"T180 o2 P2 P8 L8 GGG L2 E-", "P24 P8 L8 FFF L2 D"}), want);
}

TEST(Music, DefeatTuneDotsAndPauses) {
    const double w = 240.0 / 200;  // whole note at T200
    const double e = w / 8;
    // "l8t200mlo1c..p16c.p32cp32c.p8e..dp32d.cp32c.o0bo1c..mn", legato throughout
    const std::vector<Note> want = {
        {freq(1, C), e * 1.75}, {0, w / 16},           {freq(1, C), e * 1.5}, {0, w / 32},
        {freq(1, C), e},        {0, w / 32},           {freq(1, C), e * 1.5}, {0, w / 8},
        {freq(1, E), e * 1.75}, {freq(1, D), e},       {0, w / 32},           {freq(1, D), e * 1.5},
        {freq(1, C), e},        {0, w / 32},           {freq(1, C), e * 1.5}, {freq(0, B), e},
        {freq(1, C), e * 1.75},
    };
    expectNotes(play({"l8t200mlo1c..p16c.p32cp32c.p8e..dp32d.cp32c.o0bo1c..mn"}), want);
    // The trailing "mn" restores normal articulation for what follows.
    const auto after = play({"l8t200mlo1c..p16c.p32cp32c.p8e..dp32d.cp32c.o0bo1c..mn", "t120l4c"});
    ASSERT_EQ(after.size(), want.size() + 2);
    EXPECT_NEAR(after[want.size()].seconds, 0.5 * 7 / 8, 1e-12);
}

TEST(Music, FarewellTuneAndVictoryFragments) {
    const double q = 60.0 / 255;
    const auto notes = play({"t255o2l2cl8dd#p8cp8l2f#"});
    expectNotes(notes, {{freq(2, C), 2 * q * 7 / 8}, {0, 2 * q / 8},
                        {freq(2, D), q / 2 * 7 / 8}, {0, q / 2 / 8},
                        {freq(2, D + 1), q / 2 * 7 / 8}, {0, q / 2 / 8},
                        {0, q / 2},
                        {freq(2, C), q / 2 * 7 / 8}, {0, q / 2 / 8},
                        {0, q / 2},
                        {freq(2, F + 1), 2 * q * 7 / 8}, {0, 2 * q / 8}});
    // Victory: "T110ML" sets tempo and legato for the strings after it.
    const double s = 240.0 / 110 / 16;
    expectNotes(play({"T110ML", "O4c16e-16", "o2d-2", "o3c16.p4"}),
                {{freq(4, C), s}, {freq(4, E - 1), s}, {freq(2, D - 1), 240.0 / 110 / 2},
                 {freq(3, C), s * 1.5}, {0, 240.0 / 110 / 4}});
}

TEST(Music, OddStringsDoNotBreakIt) {
    // Out-of-range numbers are held to their limits, unknown letters passed over.
    const auto notes = play({"T999 L0 O9 C99999999999 X; Q Z T1 c"});
    ASSERT_EQ(notes.size(), 4u);
    EXPECT_NEAR(notes[0].frequency, freq(6, C), 1e-9);
    EXPECT_NEAR(notes[0].seconds + notes[1].seconds, 240.0 / 255 / 4, 1e-12);
    EXPECT_NEAR(notes[2].seconds + notes[3].seconds, 240.0 / 32 / 4, 1e-12);
    EXPECT_TRUE(play({"", "   ", "MX", "O", "P"}).size() == 1u);  // "P" alone: a pause of the default length
}

TEST(Music, Beep) {
    const auto notes = [] {
        TestMachine m;
        m.console.beep();
        return m.platform.tones();
    }();
    ASSERT_EQ(notes.size(), 1u);
    EXPECT_GT(notes[0].frequency, 0);
    EXPECT_NEAR(notes[0].seconds, 0.25, 1e-12);
}

}  // namespace

namespace {

// The rendered tune: 16-bit mono samples of the headless backend's WAV.
std::vector<std::int16_t> renderedSamples(const std::string& music, int rate) {
    testsupport::ScratchDirectory dir;
    TestMachine m;
    m.console.playTune(music);
    EXPECT_TRUE(m.platform.writeWav("tune.wav", rate));
    const std::string bytes = dir.read("tune.wav");
    std::vector<std::int16_t> samples;
    for (std::size_t i = 44; i + 1 < bytes.size(); i += 2)
        samples.push_back(std::int16_t(std::uint8_t(bytes[i]) | std::uint8_t(bytes[i + 1]) << 8));
    return samples;
}

// Sign changes between non-silent samples: two per period of a square wave.
int signChanges(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
    int changes = 0, last = 0;
    for (std::size_t i = from; i < to && i < s.size(); ++i) {
        const int sign = s[i] > 0 ? 1 : s[i] < 0 ? -1 : 0;
        if (sign != 0) {
            if (last != 0 && sign != last) ++changes;
            last = sign;
        }
    }
    return changes;
}

TEST(Music, RenderedNotesHaveTheirPitchAndLength) {
    const int rate = 44100;
    // Legato A of octave 3 (440 Hz) for half a second, then MN: C of octave 4
    // for 7/8 of a quarter and its silence.
    const auto s = renderedSamples("T120 ML O3 A4 MN O4 C4", rate);
    ASSERT_NEAR(double(s.size()), rate * 1.0, rate * 0.01);
    EXPECT_NEAR(signChanges(s, 0, rate / 2), 440, 3);
    const double c4 = 440.0 * std::exp2(3 / 12.0);
    EXPECT_NEAR(signChanges(s, rate / 2, rate / 2 + rate * 7 / 16), c4 * 7 / 8, 3);
    // The articulation gap is silent.
    EXPECT_EQ(signChanges(s, rate / 2 + rate * 7 / 16 + 50, s.size()), 0);
}

}  // namespace
