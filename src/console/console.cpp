#include "console/console.h"

#include "console/numbers.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

using Palette = std::array<std::array<std::uint8_t, 3>, 16>;

constexpr Palette kVgaPalette = {{
    {0x00, 0x00, 0x00}, {0x00, 0x00, 0xAA}, {0x00, 0xAA, 0x00}, {0x00, 0xAA, 0xAA},
    {0xAA, 0x00, 0x00}, {0xAA, 0x00, 0xAA}, {0xAA, 0x55, 0x00}, {0xAA, 0xAA, 0xAA},
    {0x55, 0x55, 0x55}, {0x55, 0x55, 0xFF}, {0x55, 0xFF, 0x55}, {0x55, 0xFF, 0xFF},
    {0xFF, 0x55, 0x55}, {0xFF, 0x55, 0xFF}, {0xFF, 0xFF, 0x55}, {0xFF, 0xFF, 0xFF},
}};

// A glyph row byte (high bit leftmost) spread to eight pixel bytes of 0xFF
// or 0x00, in memory order; AND-ed with the colour repeated eight times it
// gives the cell's row in one store.
constexpr std::array<std::uint64_t, 256> makeSpread() {
    std::array<std::uint64_t, 256> t{};
    for (unsigned b = 0; b < 256; ++b) {
        std::uint64_t v = 0;
        for (unsigned i = 0; i < 8; ++i)
            if (b & (0x80u >> i)) v |= std::uint64_t(0xFF) << (8 * i);
        t[b] = v;
    }
    return t;
}
constexpr auto kSpread = makeSpread();

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 16;

// Scan codes of keys that type nothing and are no key of their own.
bool isModifierScan(std::uint8_t scan) {
    switch (scan) {
    case 0x00:
    case 0x1D:  // Ctrl
    case 0x2A:  // left Shift
    case 0x36:  // right Shift
    case 0x38:  // Alt
    case 0x3A:  // Caps Lock
    case 0x45:  // Num Lock
    case 0x46:  // Scroll Lock
    case 0x5B:  // left "Windows" key
    case 0x5C:
    case 0x5D:
        return true;
    default: return false;
    }
}

std::string keyString(const platform::KeyEvent& ev) {
    if (!ev.pressed || ev.click) return {};
    if (ev.character != 0) return std::string(1, static_cast<char>(ev.character));
    if (isModifierScan(ev.scanCode)) return {};
    return std::string{'\0', static_cast<char>(ev.scanCode)};
}

// n bytes of one colour. The map's frames and flags are runs of 1 to 21
// pixels, a thousand of them a redraw: a memset call costs more than the
// stores themselves there, so short runs are a few overlapping word stores.
inline void fillRun(std::uint8_t* p, std::size_t n, std::uint8_t colour) {
    const std::uint64_t word = 0x0101010101010101ull * colour;
    auto store8 = [&](std::uint8_t* at) { std::memcpy(at, &word, 8); };
    if (n >= 512) {
        std::memset(p, colour, n);
    } else if (n >= 32) {
        // Blocks of 32, the last one flush with the end.
        for (std::size_t at = 0; at + 32 < n; at += 32)
            for (int i = 0; i < 32; i += 8) store8(p + at + i);
        for (int i = 0; i < 32; i += 8) store8(p + n - 32 + i);
    } else if (n >= 16) {
        store8(p);
        store8(p + 8);
        store8(p + n - 16);
        store8(p + n - 8);
    } else if (n >= 8) {
        store8(p);
        store8(p + n - 8);
    } else if (n >= 4) {
        std::memcpy(p, &word, 4);
        std::memcpy(p + n - 4, &word, 4);
    } else if (n > 0) {
        p[0] = colour;
        p[n / 2] = colour;
        p[n - 1] = colour;
    }
}

// n bytes copied from one row of the surface to another. A picture row of a
// few hundred bytes is copied a few hundred times a redraw; the compiler's own
// expansion of such a copy (a string move instruction) starts slowly on many
// machines, so the row goes in blocks of 32 bytes, the last one flush with the
// end, like fillRun.
inline void copyRun(std::uint8_t* to, const std::uint8_t* from, std::size_t n) {
    auto copy8 = [&](std::size_t at) {
        std::uint64_t word;
        std::memcpy(&word, from + at, 8);
        std::memcpy(to + at, &word, 8);
    };
    if (n >= 32) {
        for (std::size_t at = 0; at + 32 < n; at += 32)
            for (std::size_t i = 0; i < 32; i += 8) copy8(at + i);
        for (std::size_t i = 0; i < 32; i += 8) copy8(n - 32 + i);
    } else if (n >= 8) {
        for (std::size_t at = 0; at + 8 < n; at += 8) copy8(at);
        copy8(n - 8);
    } else {
        for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
    }
}

}  // namespace

const std::array<std::array<std::uint8_t, 3>, 16>& Console::palette() { return kVgaPalette; }

Console::Console(platform::Platform& platform) : platform_(platform) { openScreen(); }

void Console::openScreen() {
    platform_.setMode(kWidth, kHeight);
    for (int i = 0; i < 16; ++i) platform_.setPalette(i, kVgaPalette[i][0], kVgaPalette[i][1], kVgaPalette[i][2]);
    px_ = platform_.frame();
    colour_ = kDefaultColour;
    clearScreen();
}

const std::uint8_t* Console::surface() const { return px_; }

// --- Text ------------------------------------------------------------------------

void Console::clearScreen() {
    idlePolls_ = 0;
    ++drawings_;
    std::memset(px_, 0, std::size_t(kWidth) * kHeight);
    row_ = 1;
    column_ = 1;
    platform_.markChanged();
}

void Console::locate(int row, int col) {
    row_ = std::clamp(row, 1, kRows);
    column_ = std::clamp(col, 1, kColumns);
}

void Console::setColour(int c) { colour_ = c & 15; }

namespace {

// One character cell: each glyph row in one word store, ink on colour 0.
inline void drawGlyph(std::uint8_t* p, const std::array<std::uint8_t, 16>& glyph, std::uint64_t ink) {
    std::uint64_t upper, lower;
    std::memcpy(&upper, glyph.data(), 8);
    std::memcpy(&lower, glyph.data() + 8, 8);
    if ((upper | lower) == 0) {
        // A blank (half the characters of a padded line): no look-ups.
        const std::uint64_t none = 0;
        for (int r = 0; r < kCellHeight; ++r, p += Console::kWidth) std::memcpy(p, &none, sizeof none);
        return;
    }
    for (int r = 0; r < kCellHeight; ++r, p += Console::kWidth) {
        const std::uint64_t v = kSpread[glyph[std::size_t(r)]] & ink;
        std::memcpy(p, &v, sizeof v);
    }
}

inline std::uint64_t inkOf(int colour) { return 0x0101010101010101ull * static_cast<std::uint8_t>(colour); }

}  // namespace

std::uint8_t* Console::cell(int row, int column) const {
    return px_ + std::size_t(row - 1) * kCellHeight * kWidth + std::size_t(column - 1) * kCellWidth;
}

void Console::putChar(unsigned char ch) {
    drawGlyph(cell(row_, column_), fontGlyphs()[ch], inkOf(colour_));
    // The cursor wraps at once: a character in column 80 leaves it at column 1
    // of the next row.
    if (++column_ > kColumns) newLine();
}

void Console::scrollUp() {
    const std::size_t rowBytes = std::size_t(kWidth) * kCellHeight;
    std::memmove(px_, px_ + rowBytes, rowBytes * (kRows - 1));
    std::memset(px_ + rowBytes * (kRows - 1), 0, rowBytes);
    ++scrolls_;
}

void Console::newLine() {
    column_ = 1;
    if (row_ < kRows) ++row_;
    else scrollUp();
}

void Console::nextZone() {
    // Zones start at columns 1, 15, 29, 43, 57, 71; past 71 the next one is
    // the start of the next row. The way there is printed as blanks.
    if (column_ >= 71) {
        newLine();
        return;
    }
    const int next = ((column_ - 1) / 14 + 1) * 14 + 1;
    while (column_ < next) putChar(' ');
}

void Console::printText(std::string_view s, End end) {
    idlePolls_ = 0;
    ++drawings_;
    const auto& glyphs = fontGlyphs();
    const std::uint64_t ink = inkOf(colour_);
    // What fits on the cursor's row is drawn cell after cell; a row filled to
    // column 80 wraps (and may scroll) before the rest, as putChar does.
    while (!s.empty()) {
        const std::size_t run = std::min(s.size(), std::size_t(kColumns - column_ + 1));
        std::uint8_t* p = cell(row_, column_);
        for (std::size_t i = 0; i < run; ++i, p += kCellWidth) drawGlyph(p, glyphs[static_cast<unsigned char>(s[i])], ink);
        s.remove_prefix(run);
        column_ += static_cast<int>(run);
        if (column_ > kColumns) newLine();
    }
    switch (end) {
    case End::Stay: break;
    case End::NextLine: newLine(); break;
    case End::NextZone: nextZone(); break;
    }
    platform_.markChanged();
}

void Console::printNumber(std::int16_t x, End end) { printText(formatNumber(x) + ' ', end); }
void Console::printNumber(std::int32_t x, End end) { printText(formatNumber(x) + ' ', end); }
void Console::printNumber(std::int64_t x, End end) { printText(formatNumber(x) + ' ', end); }
void Console::printNumber(float x, End end) { printText(formatNumber(x) + ' ', end); }
void Console::printNumber(double x, End end) { printText(formatNumber(x) + ' ', end); }

void Console::printUsing(std::string_view format, double x, End end) { printText(formatUsing(format, x), end); }

// --- Graphics ----------------------------------------------------------------------

void Console::plot(int x, int y, int c) {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
    px_[std::size_t(y) * kWidth + std::size_t(x)] = static_cast<std::uint8_t>(c & 15);
    ++drawings_;
    platform_.markChanged();
}

int Console::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return 0;
    return px_[std::size_t(y) * kWidth + std::size_t(x)];
}

namespace {

// Rows of 32 pixels or more, `end` just past the last row: kept out of the
// narrow boxes' path so that one stays short.
[[gnu::noinline]] void fillWideRows(std::uint8_t* p, std::uint8_t* end, std::size_t n, std::uint8_t colour) {
    for (; p < end; p += Console::kWidth) fillRun(p, n, colour);
}

}  // namespace

void Console::fillOnSurface(int left, int top, int right, int bottom, std::uint8_t colour) {
    const std::size_t n = std::size_t(right - left + 1);
    std::uint8_t* p = px_ + std::size_t(top) * kWidth + std::size_t(left);
    std::uint8_t* const end = px_ + std::size_t(bottom + 1) * kWidth;
    // The row's stores are chosen once for all rows: the fills of a redraw are
    // mostly narrow (a box's side, the small map's 2 x 2 cells, a chart's
    // bar), where choosing per row would cost more than the stores.
    if (n >= 32) {
        fillWideRows(p, end, n, colour);
        return;
    }
    const std::uint64_t word = 0x0101010101010101ull * colour;
    if (n == 1) {
        for (; end - p >= 8 * kWidth; p += 8 * kWidth)
            for (int r = 0; r < 8; ++r) p[r * kWidth] = colour;
        for (; p < end; p += kWidth) *p = colour;
    } else if (n < 4) {
        const auto word16 = static_cast<std::uint16_t>(word);
        for (; p < end; p += kWidth) {
            std::memcpy(p, &word16, 2);
            p[n - 1] = colour;
        }
    } else if (n < 8) {
        const auto word32 = static_cast<std::uint32_t>(word);
        for (; p < end; p += kWidth) {
            std::memcpy(p, &word32, 4);
            std::memcpy(p + n - 4, &word32, 4);
        }
    } else if (n < 16) {
        for (; p < end; p += kWidth) {
            std::memcpy(p, &word, 8);
            std::memcpy(p + n - 8, &word, 8);
        }
    } else {
        for (; p < end; p += kWidth) {
            std::memcpy(p, &word, 8);
            std::memcpy(p + 8, &word, 8);
            std::memcpy(p + n - 16, &word, 8);
            std::memcpy(p + n - 8, &word, 8);
        }
    }
}

// drawLine's general path: any shape, any coordinates.
void Console::drawClipped(int x1, int y1, int x2, int y2, int c, Shape shape) {
    idlePolls_ = 0;
    ++drawings_;
    const auto colour = static_cast<std::uint8_t>(c & 15);
    auto fill = [&](int xa, int ya, int xb, int yb) {
        // Clipped filled rectangle, corners in any order.
        const int left = std::max(std::min(xa, xb), 0), right = std::min(std::max(xa, xb), kWidth - 1);
        const int top = std::max(std::min(ya, yb), 0), bottom = std::min(std::max(ya, yb), kHeight - 1);
        if (left > right || top > bottom) return;
        fillOnSurface(left, top, right, bottom, colour);
    };
    switch (shape) {
    case Shape::FilledBox: fill(x1, y1, x2, y2); break;
    case Shape::Box:
        if (std::min(x1, x2) >= 0 && std::max(x1, x2) < kWidth && std::min(y1, y2) >= 0 && std::max(y1, y2) < kHeight) {
            // Wholly on the surface (the map's frames): both sides in one pass.
            const int left = std::min(x1, x2), right = std::max(x1, x2);
            const int top = std::min(y1, y2), bottom = std::max(y1, y2);
            const std::size_t n = std::size_t(right - left + 1);
            std::uint8_t* p = px_ + std::size_t(top) * kWidth + std::size_t(left);
            fillRun(p, n, colour);
            fillRun(px_ + std::size_t(bottom) * kWidth + std::size_t(left), n, colour);
            for (int y = top + 1; y < bottom; ++y) {
                p += kWidth;
                p[0] = colour;
                p[n - 1] = colour;
            }
            break;
        }
        fill(x1, y1, x2, y1);
        fill(x1, y2, x2, y2);
        fill(x1, y1, x1, y2);
        fill(x2, y1, x2, y2);
        break;
    case Shape::Line: {
        if (x1 == x2 || y1 == y2) {
            fill(x1, y1, x2, y2);
            break;
        }
        // Bresenham in 64-bit steps, every point clipped; both ends drawn.
        long long x = x1, y = y1;
        const long long dx = std::llabs(static_cast<long long>(x2) - x1), sx = x1 < x2 ? 1 : -1;
        const long long dy = -std::llabs(static_cast<long long>(y2) - y1), sy = y1 < y2 ? 1 : -1;
        long long err = dx + dy;
        for (;;) {
            if (x >= 0 && y >= 0 && x < kWidth && y < kHeight) px_[std::size_t(y) * kWidth + std::size_t(x)] = colour;
            if (x == x2 && y == y2) break;
            const long long e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y += sy;
            }
        }
        break;
    }
    }
    platform_.markChanged();
}

void Console::drawRows(int x, int y, std::span<const std::uint8_t> colours, int height) {
    idlePolls_ = 0;
    ++drawings_;
    // In 64 bits: a row may start far off the surface and be long.
    const long long size = static_cast<long long>(std::min<unsigned long long>(colours.size(), 1ull << 40));
    const long long left = std::max<long long>(x, 0), right = std::min<long long>(x + size - 1, kWidth - 1);
    const long long top = std::max<long long>(y, 0), bottom = std::min<long long>(y + (long long)height - 1, kHeight - 1);
    if (left <= right && top <= bottom) {
        const std::size_t n = std::size_t(right - left + 1);
        const std::uint8_t* from = colours.data() + (left - x);
        std::uint8_t* const first = px_ + std::size_t(top) * kWidth + std::size_t(left);
        for (std::size_t i = 0; i < n; ++i) first[i] = from[i] & 15;
        for (std::uint8_t* p = first + kWidth; p < px_ + std::size_t(bottom + 1) * kWidth; p += kWidth)
            copyRun(p, first, n);
    }
    platform_.markChanged();
}

// --- Keys ----------------------------------------------------------------------

Console::Input Console::readInput() {
    platform::KeyEvent ev;
    while (platform_.pollKey(ev)) {
        if (ev.click) {
            idlePolls_ = 0;
            return {{}, true, ev.x, ev.y};
        }
        std::string s = keyString(ev);
        if (!s.empty()) {
            idlePolls_ = 0;
            return {s, false, 0, 0};
        }
    }
    // The screens wait for keys by polling. A loop that polls again and again
    // without drawing anything is waiting: let it sleep a little longer each
    // time, up to 20 ms, so a waiting program stays near zero CPU while keys
    // still answer at once to the eye.
    if (idlePolls_ < 1000) ++idlePolls_;
    if (idlePolls_ > 2) platform_.sleep(std::min(0.020, 0.001 * (idlePolls_ - 2)));
    return {};
}

std::string Console::waitKeyString() {
    // Sleeps on the event queue instead of spinning on readKey().
    idlePolls_ = 0;
    for (;;) {
        std::string s = keyString(platform_.waitKey());
        if (!s.empty()) return s;
    }
}

void Console::waitKey() { waitKeyString(); }

std::string Console::awaitKey() { return waitKeyString(); }

Console::Input Console::awaitInput() {
    idlePolls_ = 0;
    for (;;) {
        const platform::KeyEvent ev = platform_.waitKey();
        if (ev.click) return {{}, true, ev.x, ev.y};
        std::string s = keyString(ev);
        if (!s.empty()) return {s, false, 0, 0};
    }
}

char Console::readChar() { return waitKeyString()[0]; }

std::string Console::inputLine(std::string_view prompt) {
    printText(std::string(prompt) + "? ", End::Stay);
    std::string line;
    struct Cell {
        int row, column;
        long scrolls;
    };
    std::vector<Cell> cells;  // where each typed character stands
    for (;;) {
        const std::string key = waitKeyString();
        const unsigned char c = static_cast<unsigned char>(key[0]);
        if (key.size() != 1) continue;  // arrows and the like do nothing here
        if (c == '\r') break;
        if (c == '\b') {
            if (line.empty()) continue;
            line.pop_back();
            const Cell cell = cells.back();
            cells.pop_back();
            const long row = cell.row - (scrolls_ - cell.scrolls);
            if (row >= 1) {
                row_ = static_cast<int>(row);
                column_ = cell.column;
                printText(" ", End::Stay);
                row_ = static_cast<int>(row);
                column_ = cell.column;
            }
            continue;
        }
        if (c < 32 || c == 127) continue;  // not printable
        cells.push_back({row_, column_, scrolls_});
        line += static_cast<char>(c);
        printText(key, End::Stay);
    }
    printText("", End::NextLine);
    return line;
}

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

// --- Clock -------------------------------------------------------------------------

double Console::clockSeconds() { return platform_.secondsSinceMidnight(); }

std::string Console::dateString() {
    const platform::Date d = platform_.today();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", std::clamp(d.month, 0, 99), std::clamp(d.day, 0, 99),
                  std::clamp(d.year, 0, 9999));
    return buf;
}
