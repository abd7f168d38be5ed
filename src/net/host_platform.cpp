#include "net/host_platform.h"

#include "net/seat_table.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <memory>
#include <stdexcept>
#include <unistd.h>

namespace net {

std::string keyFileLine(const platform::KeyEvent& e) {
    if (e.handOver) return "handover";
    if (e.click) return "click " + std::to_string(e.x) + " " + std::to_string(e.y);
    if (!e.pressed) return {};
    auto escaped = [](unsigned char c) {
        char text[8];
        std::snprintf(text, sizeof text, "\\x%02X", c);
        return std::string(text);
    };
    if (e.character != 0) {
        const unsigned char c = e.character;
        if (c == '\\') return "\\\\";
        if (c > ' ' && c < 0x7F && c != '#') return std::string(1, char(c));
        return escaped(c);
    }
    // Shift, Ctrl, Alt, the lock keys: the game reads nothing from them.
    switch (e.scanCode) {
    case 0x1D: case 0x2A: case 0x36: case 0x38: case 0x3A: case 0x45: case 0x46: case 0:
        return {};
    }
    return escaped(0) + escaped(e.scanCode);
}

namespace {

std::string errorText(int error) { return std::strerror(error); }

int createNew(const std::string& path) {
    // O_EXCL: never an existing file, nor one a link (dangling too) points to.
    return ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOCTTY, 0644);
}

platform::KeyEvent keyTyping(char c, std::uint8_t scanCode) {
    platform::KeyEvent e;
    e.character = std::uint8_t(c);
    e.scanCode = scanCode;
    return e;
}

}  // namespace

RecordFile createRecord(const std::string& requested, const std::string& folder) {
    if (!requested.empty()) {
        const int fd = createNew(requested);
        if (fd < 0) throw std::runtime_error(requested + ": " + errorText(errno));
        return {fd, requested};
    }
    for (int n = 1; n <= 99999; ++n) {
        const std::string name = "netgame-" + std::to_string(n) + ".keys";
        const std::string path = folder == "." ? name : folder + "/" + name;
        const int fd = createNew(path);
        if (fd >= 0) return {fd, path};
        if (errno != EEXIST) throw std::runtime_error(path + ": " + errorText(errno));
    }
    throw std::runtime_error("every name from netgame-1.keys to netgame-99999.keys is taken");
}

RecordWriter recordWriter(int fd) {
    const auto owned = std::shared_ptr<int>(new int(fd), [](int* p) {
        ::close(*p);
        delete p;
    });
    return [owned](const char* bytes, std::size_t size) -> long { return long(::write(*owned, bytes, size)); };
}

HostPlatform::HostPlatform(platform::Platform& inner, Host& host, const std::string& recordPath)
    : HostPlatform(inner, host, recordWriter(createRecord(recordPath).fd), recordPath) {}

HostPlatform::HostPlatform(platform::Platform& inner, Host& host, RecordWriter writer, std::string recordName)
    : inner_(inner), host_(host), writer_(std::move(writer)), recordName_(std::move(recordName)) {
    // Whole milliseconds: the seed is made of them, and the number written
    // into the file must read back as the very same clock.
    clock_ = std::floor(inner_.secondsSinceMidnight() * 1000) / 1000;
    date_ = inner_.today();
    char header[200];
    std::snprintf(header, sizeof header,
                  "# A network game of Vardanex, as the host's game took its keys.\n"
                  "# vardan-replay --clock %.3f --date %02d-%02d-%04d THIS-FILE\n",
                  clock_, date_.month, date_.day, date_.year);
    writeRecord(header);
    updateStatus();
}

HostPlatform::~HostPlatform() {
    if (!unwritten_.empty()) flushRecord();
    if (!unwritten_.empty())
        std::fprintf(stderr, "vardan: %s: the last %zu bytes of the record could not be written: %s\n",
                     recordName_.c_str(), unwritten_.size(), recordError_.c_str());
}

void HostPlatform::setMode(int width, int height) {
    inner_.setMode(width, height);
    changed_ = true;
}

void HostPlatform::setPalette(int index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    inner_.setPalette(index, r, g, b);
    changed_ = true;
}

void HostPlatform::markChanged() {
    inner_.markChanged();
    changed_ = true;
}

void HostPlatform::present() {
    inner_.present();
    advanceClock(1.0 / 70.0);  // as the replay machine counts a present
    publish(true);
}

void HostPlatform::tone(double frequency, double seconds) {
    publish(true);  // the players see what the tune plays to
    if (seconds > 0.0 && std::isfinite(seconds)) {
        advanceClock(seconds);
        host_.publishTone(frequency, seconds);
    }
    inner_.tone(frequency, seconds);
}

double HostPlatform::secondsSinceMidnight() { return clock_; }

// Step by step as the replay machine adds, so that the sums round alike.
void HostPlatform::advanceClock(double seconds) {
    if (!(seconds > 0.0) || !std::isfinite(seconds)) return;
    clock_ += seconds;
    while (clock_ >= 86400.0) clock_ -= 86400.0;
}

void HostPlatform::setInputOwner(int empire) {
    // A human turn closes the shared screens' open wait: a key pressed for
    // it never counts on a shared screen after that turn. From one computer
    // turn to the next the wait stays open (keys pressed meanwhile answer
    // the next report).
    if (empire != 0) ++wait_;
    owner_ = empire;
    ++epoch_;
    statusSaid_ = false;  // said again, with the new epoch
    updateStatus();
}

void HostPlatform::shareKeys(bool shared) {
    if (shared == shared_) return;
    if (!shared) ++wait_;
    shared_ = shared;
    updateStatus();
}

void HostPlatform::showControlSelection(int empires, int freeRow) {
    if (empires <= 0 && tableEmpires_ > 0) {
        // The game begins: a seat whose empire the computer plays (or that
        // this game has not) is nobody's, so that no one holds seats for
        // the whole game that play nothing.
        const auto seats = host_.seats();
        for (int seat = 1; seat <= kMaxSeat; ++seat) {
            if (seats[std::size_t(seat)].name.empty() || (tableHumans_ & (1u << seat))) continue;
            host_.freeSeat(seat, seat > tableEmpires_ ? "this game has no empire " + std::to_string(seat)
                                                      : "empire " + std::to_string(seat) + " is the computer's in this game");
        }
    }
    tableEmpires_ = empires > 0 ? empires : 0;
    tableFreeRow_ = freeRow;
    tableHumans_ = seatedAtTable_ = madeHuman_ = 0;
    seatsShown_.clear();
}

// The game draws nothing in those rows while its table is shown, and clears
// the screen when it leaves it: what is written there is ours alone.
void HostPlatform::drawSeats() {
    if (tableEmpires_ <= 0) return;
    auto seats = host_.seats();
    if (seats == seatsShown_) return;
    drawSeatTable(inner_.frame(), inner_.width(), inner_.height(), tableFreeRow_, tableEmpires_, seats);
    seatsShown_ = std::move(seats);
    markChanged();
}

bool HostPlatform::followSeats(platform::KeyEvent& event) {
    const auto seats = host_.seats();
    for (int e = 1; e <= tableEmpires_ && e <= kMaxSeat; ++e) {
        const unsigned bit = 1u << e;
        const bool there = !seats[std::size_t(e)].name.empty() && seats[std::size_t(e)].connected;
        if (there == bool(seatedAtTable_ & bit)) continue;
        seatedAtTable_ ^= bit;
        const bool human = tableHumans_ & bit;
        if (there && !human) {
            madeHuman_ |= bit;
        } else if (!there && human && (madeHuman_ & bit)) {
            madeHuman_ &= ~bit;
        } else {
            if (!there) madeHuman_ &= ~bit;
            continue;
        }
        // The digit as the host's keyboard types it: scan codes 2..10.
        event = keyTyping(char('0' + e), std::uint8_t(1 + e));
        return true;
    }
    return false;
}

void HostPlatform::publish(bool now) {
    if (!changed_) return;
    const auto t = std::chrono::steady_clock::now();
    // A screen polling in a loop is shown at most at the display's pace.
    if (!now && t - lastPublish_ < std::chrono::milliseconds(15)) return;
    lastPublish_ = t;
    changed_ = false;
    Palette palette;
    for (int i = 0; i < 256; ++i) inner_.getPalette(i, palette.rgb[3 * i], palette.rgb[3 * i + 1], palette.rgb[3 * i + 2]);
    host_.publishFrame(inner_.frame(), inner_.width(), inner_.height(), palette);
}

void HostPlatform::updateStatus() {
    const auto seats = host_.seats();
    const SeatInfo none;
    const SeatInfo& playing = owner_ > 0 && owner_ <= kMaxSeat ? seats[std::size_t(owner_)] : none;
    const bool waiting = !playing.name.empty() && !playing.connected;
    std::string text, own;
    if (owner_ == 0) {
        text = shared_ ? "The host's and every seat's keys play." : "The host's keys play.";
    } else if (waiting) {
        text = "Waiting for " + playing.name + " to reconnect\xE2\x80\xA6";
    } else {
        text = "Empire " + std::to_string(owner_) + "'s turn (" + (playing.name.empty() ? "the host" : playing.name) + ").";
        if (!playing.name.empty()) own = "Your turn (empire " + std::to_string(owner_) + ").";
    }
    std::string table;
    for (int s = 1; s <= kMaxSeat; ++s) {
        const SeatInfo& seat = seats[std::size_t(s)];
        if (seat.name.empty()) continue;
        table.append(" ").append(std::to_string(s)).append(" ").append(seat.name);
        if (!seat.connected) table.append(" (away)");
    }
    if (!table.empty()) table = " Seats:" + table;
    if (const int watching = host_.watchers(); watching > 0)
        table += (table.empty() ? " " : ", and ") + std::to_string(watching) + " watching.";
    const std::string said = text;  // what stderr says of a wait
    text += table;
    own = own.empty() ? text : own + table;

    std::string caption = plainText(text);
    if (waiting) caption += " F9: give " + playing.name + "'s empire to the computer.";
    if (!recordError_.empty()) caption += " The record is not written: " + recordError_ + ".";
    if (caption != caption_) {
        caption_ = caption;
        inner_.setCaption(caption_);
    }

    const std::uint32_t wait = owner_ == 0 && shared_ ? wait_ : 0;
    if (statusSaid_ && text == status_.text && own == ownText_ && wait == status_.wait) return;
    if (waiting && status_.text.rfind("Waiting", 0) != 0)
        std::fprintf(stderr, "vardan: %s (F9 gives the empire to the computer)\n", said.c_str());
    status_ = {owner_, epoch_, text, wait};
    ownText_ = own;
    statusSaid_ = true;
    host_.publishStatus(status_, ownText_);
}

bool HostPlatform::nextKey(platform::KeyEvent& event, std::chrono::milliseconds wait) {
    drawSeats();
    publish(wait.count() > 0);
    // A record that could not be written is tried again now and then.
    if (!unwritten_.empty() && std::chrono::steady_clock::now() - lastRetry_ >= std::chrono::seconds(1)) flushRecord();
    updateStatus();
    if (tableEmpires_ > 0 && followSeats(event)) return true;
    const auto seats = host_.seats();
    const bool seatTaken = owner_ > 0 && !seats[std::size_t(owner_)].name.empty();
    platform::KeyEvent e;
    while (inner_.pollKey(e)) {
        if (seatTaken && e.pressed && !e.click && e.character == 0 && e.scanCode == kHandOverScanCode &&
            !seats[std::size_t(owner_)].connected) {
            // The seat is freed (the host's keyboard answers the rest of the
            // turn's waits) and the game gives the empire to the computer.
            host_.releaseSeat(owner_);
            updateStatus();
            event = platform::KeyEvent{};
            event.handOver = true;
            return true;
        }
        // The host's keyboard plays the start-up, the closing question, the
        // shared screens and the empires nobody sat down at.
        if (!seatTaken) {
            event = e;
            return true;
        }
    }
    Host::SeatKey k;
    while (host_.takeKey(k, wait)) {
        wait = std::chrono::milliseconds(0);  // a dropped key: see what else is queued
        // A key pressed under an earlier status was meant for what the game
        // read then: a seat's key sent just before its turn begins must not
        // count in that turn.
        if (seatTaken && k.seat == owner_ && k.epoch == epoch_) {
            event = k.key;
            return true;
        }
        // A shared screen: the first key for its wait answers it, and the
        // host's own keys pressed meanwhile were meant for it too. Its
        // number alone tells the wait (the computer turns it spans each
        // have an epoch of their own).
        if (owner_ == 0 && shared_ && k.wait == wait_ && k.key.pressed && !k.key.click && !keyFileLine(k.key).empty()) {
            platform::KeyEvent meanwhile;
            while (inner_.pollKey(meanwhile)) {
            }
            event = k.key;
            return true;
        }
    }
    return false;
}

void HostPlatform::taken(const platform::KeyEvent& event) {
    const std::string line = keyFileLine(event);
    if (line.empty()) return;
    writeRecord(line + "\n");
    if (owner_ == 0 && shared_ && !event.click) {
        ++wait_;
        updateStatus();
    }
}

void HostPlatform::writeRecord(std::string text) {
    unwritten_ += text;
    flushRecord();
}

// What is not written stays, in order, so that the record holds every key
// once space comes back: the file is never left with a hole.
void HostPlatform::flushRecord() {
    lastRetry_ = std::chrono::steady_clock::now();
    const std::string before = recordError_;
    while (!unwritten_.empty()) {
        const long n = writer_ ? writer_(unwritten_.data(), unwritten_.size()) : -1;
        if (n < 0 && errno == EINTR) continue;
        if (n <= 0) {
            const std::string why = n < 0 ? errorText(errno) : "nothing could be written";
            if (recordError_.empty())
                std::fprintf(stderr, "vardan: %s: %s; its keys are kept and written as soon as it can be\n",
                             recordName_.c_str(), why.c_str());
            recordError_ = why.empty() ? "?" : why;
            if (recordError_ != before) updateStatus();  // the title says so
            return;
        }
        unwritten_.erase(0, std::size_t(n));
    }
    if (!recordError_.empty()) {
        std::fprintf(stderr, "vardan: %s: written again, no key lost\n", recordName_.c_str());
        recordError_.clear();
        updateStatus();
    }
}

bool HostPlatform::pollKey(platform::KeyEvent& event) {
    if (!nextKey(event, std::chrono::milliseconds(0))) return false;
    taken(event);
    return true;
}

platform::KeyEvent HostPlatform::waitKey() {
    platform::KeyEvent event;
    while (!nextKey(event, std::chrono::milliseconds(10))) {
    }
    taken(event);
    return event;
}

platform::KeyEvent HostPlatform::waitAnyKey() {
    const auto start = std::chrono::steady_clock::now();
    platform::KeyEvent event;
    while (!nextKey(event, std::chrono::milliseconds(10))) {
        // Nobody at the table answers: the host goes on, as a Space would.
        if (pace_.count() > 0 && owner_ == 0 && shared_ && std::chrono::steady_clock::now() - start >= pace_) {
            event = keyTyping(' ', 0x39);
            break;
        }
    }
    taken(event);
    return event;
}

}  // namespace net
