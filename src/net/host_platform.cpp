#include "net/host_platform.h"

#include "net/seat_table.h"

#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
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

HostPlatform::HostPlatform(platform::Platform& inner, Host& host, const std::string& recordPath)
    : inner_(inner), host_(host) {
    const int fd = ::open(recordPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    if (fd < 0) throw std::runtime_error(recordPath + ": " + std::strerror(errno));
    record_ = ::fdopen(fd, "w");
    if (!record_) {
        ::close(fd);
        throw std::runtime_error(recordPath + ": " + std::strerror(errno));
    }
    // Whole milliseconds: the seed is made of them, and the number written
    // into the file must read back as the very same clock.
    clock_ = std::floor(inner_.secondsSinceMidnight() * 1000) / 1000;
    date_ = inner_.today();
    std::fprintf(record_,
                 "# A network game of Vardanex, as the host's game took its keys.\n"
                 "# vardan-replay --clock %.3f --date %02d-%02d-%04d THIS-FILE\n",
                 clock_, date_.month, date_.day, date_.year);
    std::fflush(record_);
    updateStatus();
}

HostPlatform::~HostPlatform() {
    if (record_) std::fclose(record_);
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
    owner_ = empire;
    ++epoch_;
    statusText_.clear();  // said again, with the new epoch
    updateStatus();
}

void HostPlatform::showControlSelection(int empires, int freeRow) {
    tableEmpires_ = empires;
    tableFreeRow_ = freeRow;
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
    std::string text;
    if (owner_ == 0) {
        text = "The host's keys play.";
    } else if (!seats[std::size_t(owner_)].name.empty() && !seats[std::size_t(owner_)].connected) {
        text = "Waiting for " + seats[std::size_t(owner_)].name + " to reconnect\xE2\x80\xA6";
    } else {
        const std::string who = seats[std::size_t(owner_)].name.empty() ? "the host" : seats[std::size_t(owner_)].name;
        text = "Empire " + std::to_string(owner_) + "'s turn (" + who + ").";
    }
    std::string table;
    for (int s = 1; s <= kMaxSeat; ++s) {
        const SeatInfo& seat = seats[std::size_t(s)];
        if (seat.name.empty()) continue;
        table.append(" ").append(std::to_string(s)).append(" ").append(seat.name);
        if (!seat.connected) table.append(" (away)");
    }
    if (!table.empty()) text.append(" Seats:").append(table);
    if (text == statusText_) return;
    if (owner_ > 0 && text.rfind("Waiting", 0) == 0 && statusText_.rfind("Waiting", 0) != 0)
        std::fprintf(stderr, "vardan: %s (F9 gives the empire to the computer)\n", text.c_str());
    statusText_ = text;
    host_.publishStatus({owner_, epoch_, text});
}

bool HostPlatform::nextKey(platform::KeyEvent& event, std::chrono::milliseconds wait) {
    drawSeats();
    publish(wait.count() > 0);
    updateStatus();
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
        // spectator mode and the empires nobody sat down at.
        if (!seatTaken) {
            event = e;
            return true;
        }
    }
    int seat = 0;
    std::uint32_t epoch = 0;
    while (host_.takeKey(seat, e, epoch, wait)) {
        // A key pressed under an earlier status was meant for what the game
        // read then: a seat's key sent just before its turn begins must not
        // count in that turn.
        if (seatTaken && seat == owner_ && epoch == epoch_) {
            event = e;
            return true;
        }
        wait = std::chrono::milliseconds(0);  // a dropped key: see what else is queued
    }
    return false;
}

void HostPlatform::record(const platform::KeyEvent& event) {
    const std::string line = keyFileLine(event);
    if (line.empty() || !record_) return;
    std::fprintf(record_, "%s\n", line.c_str());
    std::fflush(record_);
}

bool HostPlatform::pollKey(platform::KeyEvent& event) {
    if (!nextKey(event, std::chrono::milliseconds(0))) return false;
    record(event);
    return true;
}

platform::KeyEvent HostPlatform::waitKey() {
    platform::KeyEvent event;
    while (!nextKey(event, std::chrono::milliseconds(10))) {
    }
    record(event);
    return event;
}

}  // namespace net
