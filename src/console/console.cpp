// The console: the 80 x 30 text grid over the 640 x 480 surface in the 16
// VGA colours, print zones and number printing, and the clock. Its drawing,
// keys and sound are in console_draw.cpp, console_input.cpp and
// console_sound.cpp.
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

// --- Clock -------------------------------------------------------------------------

double Console::clockSeconds() { return platform_.secondsSinceMidnight(); }

std::string Console::dateString() {
    const platform::Date d = platform_.today();
    char buf[32];
    std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", std::clamp(d.month, 0, 99), std::clamp(d.day, 0, 99),
                  std::clamp(d.year, 0, 9999));
    return buf;
}
