/*
 * Turns rendered pixels back into text and colours, so that a test can assert on what is visible.
 * A cell is cut out of a frame of one byte per pixel, reduced to a bit pattern and looked up in a
 * table built once from the font; rows and dumps are loops over that lookup. The Console overloads
 * read the console's own surface, the frame ones a buffer of the same layout.
 */
#include "support/screen.h"

#include <array>
#include <cstring>
#include <unordered_map>

namespace testsupport {

namespace {

using Pattern = std::array<std::uint8_t, 16>;

// Mixes the two 8-byte halves of a glyph; memcpy reads them without alignment or aliasing trouble.
// The map still compares all 16 bytes, so a collision costs time and not a wrong character.
struct PatternHash {
    std::size_t operator()(const Pattern& p) const {
        std::uint64_t a, b;
        std::memcpy(&a, p.data(), 8);
        std::memcpy(&b, p.data() + 8, 8);
        return std::hash<std::uint64_t>()(a * 0x9E3779B97F4A7C15ull ^ b);
    }
};

// Pattern -> character. Where glyphs look alike, printable ASCII wins, then
// the lower code.
const std::unordered_map<Pattern, char, PatternHash>& glyphIndex() {
    static const auto index = [] {
        std::unordered_map<Pattern, char, PatternHash> m;
        const auto& glyphs = fontGlyphs();
        // emplace leaves an existing key alone, so the order of these two loops is what settles
        // look-alikes.
        for (int c = 32; c < 127; ++c) m.emplace(glyphs[c], static_cast<char>(c));
        for (int c = 0; c < 256; ++c) m.emplace(glyphs[c], static_cast<char>(c));
        return m;
    }();
    return index;
}

// Row 2, column 3 starts 16 pixel lines down and 16 pixels in. There is no range check here, so
// callers test row and column first.
const std::uint8_t* cellStart(const std::uint8_t* frame, int row, int column) {
    return frame + std::size_t(row - 1) * 16 * Console::kWidth + std::size_t(column - 1) * 8;
}

char frameChar(const std::uint8_t* frame, int row, int column, char unknown) {
    if (row < 1 || row > Console::kRows || column < 1 || column > Console::kColumns) return unknown;
    Pattern p{};
    const std::uint8_t* cell = cellStart(frame, row, column);
    for (int y = 0; y < 16; ++y) {
        // The leftmost pixel goes to the top bit: pixels 0 and 7 lit give 0x81. Any non-zero
        // colour counts as lit.
        std::uint8_t bits = 0;
        for (int x = 0; x < 8; ++x)
            if (cell[std::size_t(y) * Console::kWidth + std::size_t(x)] != 0) bits |= std::uint8_t(0x80u >> x);
        p[y] = bits;
    }
    const auto& index = glyphIndex();
    const auto it = index.find(p);
    return it == index.end() ? unknown : it->second;
}

}  // namespace

char screenChar(const Console& console, int row, int column, char unknown) {
    return frameChar(console.surface(), row, column, unknown);
}

std::string frameLine(const std::uint8_t* frame, int row) {
    std::string s;
    for (int c = 1; c <= Console::kColumns; ++c) s += frameChar(frame, row, c, '?');
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string frameDump(const std::uint8_t* frame) {
    std::string out;
    for (int r = 1; r <= Console::kRows; ++r) out += frameLine(frame, r) + '\n';
    return out;
}

std::string screenText(const Console& console, int row, int first, int last, char unknown) {
    std::string s;
    for (int c = first; c <= last; ++c) s += screenChar(console, row, c, unknown);
    return s;
}

std::string screenRow(const Console& console, int row, char unknown) {
    return screenText(console, row, 1, Console::kColumns, unknown);
}

std::string screenLine(const Console& console, int row) {
    std::string s = screenRow(console, row);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
}

std::string screenDump(const Console& console) {
    std::string out;
    for (int r = 1; r <= Console::kRows; ++r) {
        out += screenLine(console, r);
        out += '\n';
    }
    return out;
}

int cellColour(const Console& console, int row, int column) { return cellColour(console.surface(), row, column); }

// Scans from the top line down, left to right. A cell off the screen gives 0, just like a blank
// one.
int cellColour(const std::uint8_t* frame, int row, int column) {
    if (row < 1 || row > Console::kRows || column < 1 || column > Console::kColumns) return 0;
    const std::uint8_t* cell = cellStart(frame, row, column);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 8; ++x)
            if (const std::uint8_t v = cell[std::size_t(y) * Console::kWidth + std::size_t(x)]) return v;
    return 0;
}

}  // namespace testsupport
