/*
 * Simulates the machine in memory, with all state in one Impl. The push functions fill an event
 * queue that pollKey() and waitKey() empty through take(), while present(), tone() and sleep()
 * move the clock through advance(). Recorded tones stay in a list until cleared, and writeWav()
 * renders them to a file. setMode() has to come before the frame is drawn on, since the buffer is
 * empty until then. A drained queue ends the program by throwing ProgramStop.
 */
#include "platform/headless/headless.h"
#include "platform/headless/keyfile.h"
#include "platform/keys.h"
#include "platform/square_wave.h"

#include <array>
#include <cmath>
#include <cstdio>
#include <stdexcept>

namespace platform {

namespace {

constexpr double kSecondsPerDay = 86400.0;
constexpr double kPresentSeconds = 1.0 / 70.0;  // one refresh of the old 70 Hz display

struct QueuedEvent {
    KeyEvent event;
    bool scripted;  // from pushKey: counts as a key of the script
};

void putLe(std::FILE* f, std::uint32_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) std::fputc(int((value >> (8 * i)) & 0xFF), f);
}

}  // namespace

KeyEvent keyEventFor(const std::string& key) {
    KeyEvent e;
    e.pressed = true;
    int x = 0, y = 0;
    char end = 0;
    // c_str() + 2 steps over the two NULs, which would end the string for sscanf. "320,200"
    // converts two values and is a click; any character after it makes three and is not.
    if (key.size() > 2 && key[0] == '\0' && key[1] == '\0' &&
        std::sscanf(key.c_str() + 2, "%d,%d%c", &x, &y, &end) == 2) {
        e.click = true;
        e.x = x;
        e.y = y;
        return e;
    }
    if (key == handOverKey()) {
        e.handOver = true;
        return e;
    }
    // "\0H" gives scan code 0x48 and character 0.
    if (key.size() == 2 && key[0] == '\0') {
        e.scanCode = static_cast<std::uint8_t>(key[1]);
        e.character = 0;
        return e;
    }
    if (key.size() == 1 && key[0] != '\0') {
        auto c = static_cast<unsigned char>(key[0]);
        e.character = c;
        e.scanCode = scanCodeForCharacter(c);
        return e;
    }
    throw std::invalid_argument("not a key: a key is one character, or NUL and a scan code");
}

struct HeadlessPlatform::Impl {
    int width = 0;
    int height = 0;
    std::vector<std::uint8_t> frame;
    std::array<std::array<std::uint8_t, 3>, 256> palette{};
    bool changed = false;
    int presents = 0;

    std::deque<QueuedEvent> events;
    // Scripted keys handed out so far; raw events do not count.
    std::size_t scriptedTaken = 0;
    std::function<void(std::size_t)> beforeKey;
    int pollsBeforeStop = 1000;
    // Polls that found nothing since an event was last pushed or taken.
    int emptyPolls = 0;

    // Seconds since midnight, kept from 0 up to but not including 86400.
    double clock = 0.0;
    Date date;
    std::vector<RecordedTone> tones;

    void advance(double seconds) {
        // Written as a negation so that NaN is refused as well.
        if (!(seconds > 0.0) || !std::isfinite(seconds)) return;
        clock += seconds;
        // A loop, because one long step can cross several midnights. From 86390, a step of 20
        // leaves the clock at 10 on the next day.
        while (clock >= kSecondsPerDay) {
            clock -= kSecondsPerDay;
            date = nextDay(date);
        }
    }

    // The queue must not be empty. The hook runs while its key is still queued, so keysLeft()
    // called from it includes that key.
    KeyEvent take() {
        if (events.front().scripted && beforeKey) beforeKey(scriptedTaken + 1);
        QueuedEvent q = events.front();
        events.pop_front();
        if (q.scripted) ++scriptedTaken;
        emptyPolls = 0;
        changed = false;
        return q.event;
    }
};

HeadlessPlatform::HeadlessPlatform() : impl_(std::make_shared<Impl>()) {}

void HeadlessPlatform::pushKeys(const std::vector<std::string>& keys) {
    // If a key is refused with an exception, those before it stay queued.
    for (const auto& k : keys) pushKey(k);
}

void HeadlessPlatform::pushKey(const std::string& key) {
    impl_->events.push_back({keyEventFor(key), true});
    impl_->emptyPolls = 0;
}

void HeadlessPlatform::pushEvent(const KeyEvent& event) {
    impl_->events.push_back({event, false});
    impl_->emptyPolls = 0;
}

// Counts raw events too.
std::size_t HeadlessPlatform::keysLeft() const { return impl_->events.size(); }

void HeadlessPlatform::setClock(double seconds) {
    if (!std::isfinite(seconds)) seconds = 0.0;
    // fmod() keeps the sign, so -3600 needs the day added and becomes 82800. The date does not
    // move, however many days are cut off.
    seconds = std::fmod(seconds, kSecondsPerDay);
    if (seconds < 0) seconds += kSecondsPerDay;
    impl_->clock = seconds;
}

void HeadlessPlatform::setDate(const Date& date) { impl_->date = date; }

void HeadlessPlatform::onBeforeKey(std::function<void(std::size_t)> hook) {
    impl_->beforeKey = std::move(hook);
}

// With 0, the first poll of an empty queue already throws.
void HeadlessPlatform::setPollsBeforeStop(int polls) { impl_->pollsBeforeStop = polls < 0 ? 0 : polls; }

const std::vector<RecordedTone>& HeadlessPlatform::tones() const { return impl_->tones; }
void HeadlessPlatform::clearTones() { impl_->tones.clear(); }
int HeadlessPlatform::presentCount() const { return impl_->presents; }

bool HeadlessPlatform::writeWav(const std::string& path, int sampleRate) const {
    if (sampleRate <= 0) return false;
    SquareWave wave(sampleRate);
    for (const auto& t : impl_->tones) wave.add(t.frequency, t.seconds);
    std::uint64_t total = wave.samplesQueued();
    // Each sample takes two bytes. The limit also leaves room for the 36 added to the size below,
    // which must fit 32 bits.
    if (total * 2 > 0xFFFFFF00u) return false;  // beyond what a WAV header can hold
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (!f) return false;
    const auto dataBytes = static_cast<std::uint32_t>(total * 2);
    std::fputs("RIFF", f);
    // The bytes that follow this field before the samples: 4 for "WAVE", 24 for the format chunk
    // and 8 for the data chunk's header.
    putLe(f, 36 + dataBytes, 4);
    std::fputs("WAVEfmt ", f);
    putLe(f, 16, 4);                                      // format chunk size
    putLe(f, 1, 2);                                       // PCM
    putLe(f, 1, 2);                                       // mono
    putLe(f, static_cast<std::uint32_t>(sampleRate), 4);
    putLe(f, static_cast<std::uint32_t>(sampleRate) * 2, 4);  // bytes per second
    putLe(f, 2, 2);                                       // block align
    putLe(f, 16, 2);                                      // bits per sample
    std::fputs("data", f);
    putLe(f, dataBytes, 4);
    std::vector<std::int16_t> buffer(4096);
    std::uint64_t left = total;
    while (left > 0) {
        // Rendered in blocks to bound the memory used: 10000 samples go as 4096, 4096 and 1808.
        std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(left, buffer.size()));
        wave.render(buffer.data(), n);
        for (std::size_t i = 0; i < n; ++i) putLe(f, static_cast<std::uint16_t>(buffer[i]), 2);
        left -= n;
    }
    // Buffered bytes may fail to reach the disk only at fclose(), so both results count, and an
    // incomplete file is removed.
    bool ok = !std::ferror(f);
    if (std::fclose(f) != 0) ok = false;
    if (!ok) std::remove(path.c_str());
    return ok;
}

void HeadlessPlatform::setMode(int width, int height) {
    // Checked before anything changes, so a refused size leaves the current mode intact.
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096)
        throw std::invalid_argument("setMode: bad size");
    impl_->width = width;
    impl_->height = height;
    // Clears the picture and may move the buffer, so a pointer from an earlier frame() must not be
    // used afterwards.
    impl_->frame.assign(static_cast<std::size_t>(width) * height, 0);
    for (auto& p : impl_->palette) p = {0, 0, 0};
    impl_->changed = true;
}

int HeadlessPlatform::width() const { return impl_->width; }
int HeadlessPlatform::height() const { return impl_->height; }
std::uint8_t* HeadlessPlatform::frame() { return impl_->frame.data(); }

void HeadlessPlatform::setPalette(int index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    if (index < 0 || index > 255) return;
    impl_->palette[index] = {r, g, b};
    impl_->changed = true;
}

void HeadlessPlatform::getPalette(int index, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) const {
    if (index < 0 || index > 255) {
        r = g = b = 0;
        return;
    }
    r = impl_->palette[index][0];
    g = impl_->palette[index][1];
    b = impl_->palette[index][2];
}

void HeadlessPlatform::markChanged() { impl_->changed = true; }

void HeadlessPlatform::present() {
    ++impl_->presents;
    impl_->changed = false;
    // Seventy presents make one simulated second.
    impl_->advance(kPresentSeconds);
}

bool HeadlessPlatform::pollKey(KeyEvent& event) {
    if (!impl_->events.empty()) {
        event = impl_->take();
        return true;
    }
    // With a limit of 3, three polls in a row return false and the fourth throws.
    if (impl_->emptyPolls >= impl_->pollsBeforeStop) throw ProgramStop{ProgramStop::Reason::ScriptEnded};
    ++impl_->emptyPolls;
    return false;
}

KeyEvent HeadlessPlatform::waitKey() {
    // Nothing could arrive during a wait, so an empty queue ends the program at once.
    if (impl_->events.empty()) throw ProgramStop{ProgramStop::Reason::ScriptEnded};
    return impl_->take();
}

void HeadlessPlatform::tone(double frequency, double seconds) {
    if (!(seconds > 0.0) || !std::isfinite(seconds)) return;
    // A frequency that is not a positive finite number is recorded as silence and still takes its
    // time, unlike a bad duration, which drops the tone.
    if (!(frequency > 0.0) || !std::isfinite(frequency)) frequency = 0.0;
    impl_->tones.push_back({frequency, seconds});
    impl_->advance(seconds);
}

void HeadlessPlatform::drainSound() {}

double HeadlessPlatform::secondsSinceMidnight() { return impl_->clock; }
Date HeadlessPlatform::today() { return impl_->date; }
void HeadlessPlatform::sleep(double seconds) { impl_->advance(seconds); }

}  // namespace platform
