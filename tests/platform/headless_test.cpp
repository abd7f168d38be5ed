/*
 * Scripts a headless platform through its calls and checks what a program on top of it would see:
 * keys in the order they were pushed, a clock that moves only by presents, tones and sleeps, and a
 * blank frame after a mode change. keyEventFor turns a key string into the kind of event that
 * pollKey and waitKey later hand out. Tones are recorded in order, and writeWav renders that
 * record into samples. The WAV tests write into the current directory, parse the result with
 * readWav and judge pitch by counting sign changes.
 */
#include "platform/headless/headless.h"
#include "platform/headless/keyfile.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace platform;

namespace {

// Takes the length because an extended key starts with a NUL byte, where a plain C string would
// end: S("\0H", 2) keeps both bytes.
std::string S(const char* s, std::size_t n) { return std::string(s, n); }

TEST(KeyEventFor, GivesScanCodeAndCharacter) {
    struct Case {
        std::string key;
        int scan;
        int character;
    };
    // Shifted characters share the scan code of their key: 'A' gives 0x1E like 'a', '!' gives 0x02
    // like '1'. A two-byte key that starts with NUL has its scan code as the second byte ('H' is
    // 0x48) and character 0.
    const std::vector<Case> cases = {
        {"a", 0x1E, 'a'},  {"A", 0x1E, 'A'},  {"z", 0x2C, 'z'},   {"q", 0x10, 'q'},
        {"1", 0x02, '1'},  {"0", 0x0B, '0'},  {"!", 0x02, '!'},   {" ", 0x39, ' '},
        {"\r", 0x1C, 13},  {"\x1b", 0x01, 27}, {"\b", 0x0E, 8},    {",", 0x33, ','},
        {S("\0H", 2), 0x48, 0}, {S("\0P", 2), 0x50, 0}, {S("\0K", 2), 0x4B, 0},
        {S("\0M", 2), 0x4D, 0}, {S("\0I", 2), 0x49, 0}, {S("\0Q", 2), 0x51, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        KeyEvent e = keyEventFor(c.key);
        EXPECT_TRUE(e.pressed);
        EXPECT_EQ(e.scanCode, c.scan);
        EXPECT_EQ(e.character, c.character);
    }
    // Refused: no character, two plain ones, NUL without a scan byte, NUL with two of them, and a
    // hand-over key with something after it.
    for (const std::string& bad : {std::string(), std::string("ab"), S("\0", 1), S("\0HH", 3),
                                   platform::handOverKey() + "s"})
        EXPECT_THROW(keyEventFor(bad), std::invalid_argument);
    // Hand-overs and clicks are told apart by flags of the event, and neither may set the other's.
    const KeyEvent handOver = keyEventFor(platform::handOverKey());
    EXPECT_TRUE(handOver.handOver);
    EXPECT_FALSE(handOver.click);
    EXPECT_FALSE(keyEventFor(platform::clickKey(3, 4)).handOver);
}

TEST(Headless, HandsOutTheScriptInOrderThenStops) {
    HeadlessPlatform p;
    std::vector<std::size_t> hooked;
    p.onBeforeKey([&](std::size_t n) { hooked.push_back(n); });
    p.pushKeys({"x", S("\0H", 2)});
    p.pushEvent({false, 0x48, 0});  // a raw release: not a key of the script
    p.pushKey("\r");
    // Counts queued events, so the raw release is among the four.
    EXPECT_EQ(p.keysLeft(), 4u);

    KeyEvent e;
    ASSERT_TRUE(p.pollKey(e));
    EXPECT_EQ(e.character, 'x');
    e = p.waitKey();
    EXPECT_EQ(e.scanCode, 0x48);
    EXPECT_EQ(e.character, 0);
    e = p.waitKey();
    EXPECT_FALSE(e.pressed);
    e = p.waitKey();
    EXPECT_EQ(e.character, 13);
    // Four events came out but the hook ran three times: the release takes a place in the queue
    // without getting a number.
    EXPECT_EQ(hooked, (std::vector<std::size_t>{1, 2, 3}));

    // With the script used up no key could ever come, so waitKey throws instead of blocking.
    try {
        p.waitKey();
        ADD_FAILURE() << "waitKey on an empty script returned";
    } catch (const ProgramStop& stop) {
        EXPECT_EQ(stop.reason, ProgramStop::Reason::ScriptEnded);
    }
}

TEST(Headless, PollingLoopsGetSomeEmptyPollsBeforeTheStop) {
    HeadlessPlatform p;
    p.setPollsBeforeStop(5);
    KeyEvent e;
    // Five empty polls are allowed, the sixth throws.
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(p.pollKey(e));
    EXPECT_THROW(p.pollKey(e), ProgramStop);
    EXPECT_THROW(p.pollKey(e), ProgramStop);  // and keeps stopping

    // A key pushed later (by a hook, a test) starts the count again.
    p.pushKey("k");
    EXPECT_TRUE(p.pollKey(e));
    for (int i = 0; i < 5; ++i) EXPECT_FALSE(p.pollKey(e));
    EXPECT_THROW(p.pollKey(e), ProgramStop);
}

TEST(Headless, ClockMovesOnlyWithPresentsTonesAndSleeps) {
    HeadlessPlatform p;
    p.setClock(100.0);
    p.setDate({1998, 3, 15});
    EXPECT_DOUBLE_EQ(p.secondsSinceMidnight(), 100.0);
    p.pushKey("a");
    p.waitKey();
    KeyEvent e;
    p.pollKey(e);
    EXPECT_DOUBLE_EQ(p.secondsSinceMidnight(), 100.0);  // reading keys takes no time
    p.present();
    EXPECT_NEAR(p.secondsSinceMidnight(), 100.0 + 1.0 / 70.0, 1e-9);
    EXPECT_EQ(p.presentCount(), 1);
    // A silent tone takes its time too: 0.5 + 0.25 + 2.0 s on top of 100 s and one present of 1/70
    // s.
    p.tone(440, 0.5);
    p.tone(0, 0.25);
    p.sleep(2.0);
    EXPECT_NEAR(p.secondsSinceMidnight(), 102.75 + 1.0 / 70.0, 1e-9);
    EXPECT_EQ(p.today().year, 1998);
    EXPECT_EQ(p.today().month, 3);
    EXPECT_EQ(p.today().day, 15);
    // Nonsense durations change nothing.
    p.sleep(-1.0);
    // NAN fails any comparison with a number, and once added to the clock it would never leave it.
    p.sleep(NAN);
    p.tone(440, -1.0);
    EXPECT_NEAR(p.secondsSinceMidnight(), 102.75 + 1.0 / 70.0, 1e-9);
}

TEST(Headless, ClockRunsPastMidnightIntoTheNextDay) {
    struct Case {
        Date before;
        Date after;
    };
    // An ordinary day, a leap day, the end of February in a common year, and the end of a year.
    const std::vector<Case> cases = {
        {{1998, 3, 15}, {1998, 3, 16}},
        {{2024, 2, 28}, {2024, 2, 29}},
        {{2023, 2, 28}, {2023, 3, 1}},
        {{1999, 12, 31}, {2000, 1, 1}},
    };
    for (const auto& c : cases) {
        HeadlessPlatform p;
        p.setDate(c.before);
        // Half a second before midnight, so one second of sleep must give 0.5 on the next date,
        // not 86400.5.
        p.setClock(86399.5);
        p.sleep(1.0);
        EXPECT_NEAR(p.secondsSinceMidnight(), 0.5, 1e-9);
        Date d = p.today();
        EXPECT_EQ(d.year, c.after.year);
        EXPECT_EQ(d.month, c.after.month);
        EXPECT_EQ(d.day, c.after.day);
    }
}

TEST(Headless, RecordsTones) {
    HeadlessPlatform p;
    p.tone(440, 0.5);
    p.tone(0, 0.125);
    p.tone(-5, 0.125);   // no such pitch: silence
    p.tone(880, 0.0);    // no length: nothing
    // Four calls leave three records. Silences are kept, since they take time in the tune, and a
    // negative pitch is stored as 0.
    ASSERT_EQ(p.tones().size(), 3u);
    EXPECT_EQ(p.tones()[0].frequency, 440);
    EXPECT_EQ(p.tones()[0].seconds, 0.5);
    EXPECT_EQ(p.tones()[1].frequency, 0);
    EXPECT_EQ(p.tones()[2].frequency, 0);
    p.clearTones();
    EXPECT_TRUE(p.tones().empty());
}

TEST(Headless, ModeGivesABlankFrameAndBlackPalette) {
    HeadlessPlatform p;
    p.setMode(320, 200);
    // Leaves a pixel and a palette entry behind for the second setMode to clear.
    p.frame()[5] = 9;
    p.setPalette(9, 1, 2, 3);
    p.setMode(640, 480);
    EXPECT_EQ(p.width(), 640);
    EXPECT_EQ(p.height(), 480);
    std::vector<std::uint8_t> zero(640 * 480, 0);
    EXPECT_EQ(std::memcmp(p.frame(), zero.data(), zero.size()), 0);
    std::uint8_t r, g, b;
    p.getPalette(9, r, g, b);
    EXPECT_EQ(r + g + b, 0);
    p.setPalette(255, 10, 20, 30);
    p.getPalette(255, r, g, b);
    EXPECT_EQ(r, 10);
    EXPECT_EQ(g, 20);
    EXPECT_EQ(b, 30);
    p.setPalette(256, 1, 1, 1);  // out of range: ignored
    // r, g and b still hold 10, 20 and 30 here, so a sum of 0 shows that a read outside the
    // palette writes black.
    p.getPalette(-1, r, g, b);
    EXPECT_EQ(r + g + b, 0);
}

// The WAV file: header, length, and the pitch of each note measured by
// counting sign changes (two per period).
struct Wav {
    // These stay 0 if readWav turns the file down, which then fails the checks in the test.
    int rate = 0, channels = 0, bits = 0;
    std::vector<std::int16_t> samples;
};

// Reads by fixed offsets, which fits only a 44-byte header with the data chunk at byte 36. The
// size is tested first, so that the comparisons and reads of the header stay inside the buffer.
Wav readWav(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    std::vector<unsigned char> b((std::istreambuf_iterator<char>(in)), {});
    Wav w;
    // Little-endian, put together byte by byte so that the host's byte order doesn't matter. The
    // top byte is made unsigned before its shift, as 128 << 24 doesn't fit an int.
    auto u32 = [&](std::size_t at) { return b[at] | b[at + 1] << 8 | b[at + 2] << 16 | uint32_t(b[at + 3]) << 24; };
    auto u16 = [&](std::size_t at) { return b[at] | b[at + 1] << 8; };
    if (b.size() < 44 || std::memcmp(b.data(), "RIFF", 4) != 0 || std::memcmp(b.data() + 8, "WAVE", 4) != 0 ||
        std::memcmp(b.data() + 36, "data", 4) != 0)
        return w;
    // A RIFF size leaves out the first eight bytes, the tag and the size itself.
    EXPECT_EQ(u32(4), b.size() - 8);
    w.channels = u16(22);
    w.rate = int(u32(24));
    w.bits = u16(34);
    std::size_t n = u32(40) / 2;
    EXPECT_EQ(44 + n * 2, b.size());
    // The cast brings back the sign: 65535 becomes -1.
    for (std::size_t i = 0; i < n; ++i) w.samples.push_back(std::int16_t(u16(44 + 2 * i)));
    return w;
}

// Counts sign changes in [from, to), where to may be at most s.size(). Zeros are skipped while
// last is kept, so 5, 0, -5 is one change and 5, 0, 5 is none.
int signChanges(const std::vector<std::int16_t>& s, std::size_t from, std::size_t to) {
    int changes = 0;
    int last = 0;
    for (std::size_t i = from; i < to; ++i) {
        int sign = s[i] > 0 ? 1 : s[i] < 0 ? -1 : 0;
        if (sign != 0) {
            if (last != 0 && sign != last) ++changes;
            last = sign;
        }
    }
    return changes;
}

TEST(Headless, WavHasTheRecordedNotesAtTheirPitch) {
    HeadlessPlatform p;
    p.tone(440, 1.0);
    p.tone(0, 0.25);
    p.tone(1000, 0.5);
    p.tone(262, 0.125);
    const std::string path = "headless_test_tones.wav";
    ASSERT_TRUE(p.writeWav(path, 44100));
    Wav w = readWav(path);
    std::remove(path.c_str());
    EXPECT_EQ(w.rate, 44100);
    EXPECT_EQ(w.channels, 1);
    EXPECT_EQ(w.bits, 16);
    ASSERT_EQ(w.samples.size(), 82688u);  // 1.875 s, rounded to a whole sample

    // 1 s of 440 Hz: 880 half periods; allow one at either end.
    EXPECT_NEAR(signChanges(w.samples, 0, 44100), 880, 2);
    int loudest = 0;
    for (std::size_t i = 0; i < 44100; ++i) loudest = std::max(loudest, std::abs(int(w.samples[i])));
    EXPECT_GT(loudest, 4000);   // clearly audible ...
    EXPECT_LT(loudest, 16000);  // ... at a moderate level
    // The note fades in: no click at its start.
    EXPECT_LT(std::abs(int(w.samples[0])), 500);
    // The last sample of the first note: it fades out as well, so the rest begins without a jump.
    EXPECT_LT(std::abs(int(w.samples[44099])), 500);

    // The rest takes 0.25 s or 11025 samples, and the 1000 Hz note another 22050, which puts the
    // start of the last note at 77175.
    for (std::size_t i = 44100; i < 55125; ++i) ASSERT_EQ(w.samples[i], 0) << i;
    EXPECT_NEAR(signChanges(w.samples, 55125, 77175), 1000, 2);
    // 65 in whole numbers; the exact 65.5 half periods lie within the tolerance.
    EXPECT_NEAR(signChanges(w.samples, 77175, 82688), 2 * 262 / 8, 2);
}

TEST(Headless, WavLengthAddsUpOverManyShortNotes) {
    HeadlessPlatform p;
    // 44100 / 300 is exactly 147, so gaining or losing one sample per note would put the total off
    // by 1000.
    for (int i = 0; i < 1000; ++i) p.tone(500, 1.0 / 300.0);  // 147 samples each
    const std::string path = "headless_test_short.wav";
    ASSERT_TRUE(p.writeWav(path, 44100));
    Wav w = readWav(path);
    std::remove(path.c_str());
    EXPECT_EQ(w.samples.size(), 147000u);
    EXPECT_FALSE(p.writeWav("no-such-dir/x.wav"));
}

}  // namespace
