// The motto, the title picture and the header over the map and every screen.
#include "flow/flow.h"

#include "console/textfile.h"

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace {

constexpr int kPictureWidth = 400;
constexpr int kPictureHeight = 300;
constexpr long kPixelDataStart = 119;  // just after the 118-byte header
// Limits far above the real files: a motto of a few lines, a picture of
// 60 KB; anything larger is refused rather than read at length.
constexpr std::size_t kMaxMottoSize = std::size_t(64) << 10;
constexpr std::size_t kMaxPictureSize = std::size_t(1) << 20;

// The credit part of each header line starts at a fixed column; the texts are
// short enough that no line reaches column 80 (which would wrap into a blank row).
const char* const kCredit1 = "A new port by the Vardanex team";
const char* const kCredit2 = "Written in C++20 and SDL2";
const char* const kCredit3 = "Press h on the map: help";

std::string headerLine(std::string_view left, std::string_view credit, int creditColumn) {
    // Drawn with every redraw of a screen: one allocation.
    std::string line;
    line.reserve(static_cast<std::size_t>(creditColumn - 1) + credit.size());
    line.append(left);
    line.resize(static_cast<std::size_t>(creditColumn - 1), ' ');
    line.append(credit);
    return line;
}

}  // namespace

int bitmapColour(int n) {
    // A bitmap's palette order has red and blue the other way round: swap bits 0 and 2.
    n &= 15;
    return (n & 0b1010) | ((n & 1) << 2) | ((n >> 2) & 1);
}

void showMotto(Game& game) {
    Console& con = game.console;
    {
        TextFile f = TextFile::openRead("motto.txt", kMaxMottoSize);
        while (!f.atEnd()) con.printText(f.readLine(), End::NextLine);
    }
    con.waitKey();
}

void showTitlePicture(Game& game) {
    Console& con = game.console;
    {
        const TextFile f = TextFile::openBinary("vdn.bmp", kMaxPictureSize);
        // A short file draws what it holds; the missing pixels stay black.
        const std::string& bytes = f.text();
        std::size_t index = std::size_t(kPixelDataStart - 1);
        // Each byte holds two pixels, the left one in its upper half.
        static const auto pixelsOf = [] {
            std::array<std::array<std::uint8_t, 2>, 256> table;
            for (int b = 0; b < 256; ++b)
                table[std::size_t(b)] = {static_cast<std::uint8_t>(bitmapColour(b / 16)),
                                         static_cast<std::uint8_t>(bitmapColour(b % 16))};
            return table;
        }();
        std::array<std::uint8_t, kPictureWidth> row;
        for (int y = kPictureHeight - 1; y >= 0; --y) {
            for (std::size_t x = 0; x < row.size(); x += 2) {
                const auto b = index < bytes.size() ? static_cast<std::uint8_t>(bytes[index]) : std::uint8_t(0);
                ++index;
                row[x] = pixelsOf[b][0];
                row[x + 1] = pixelsOf[b][1];
            }
            con.plotRow(120, y + 90, row.data(), kPictureWidth);
        }
    }
    con.drawLine(0, 0, 639, 479, 2, Shape::Box);
    con.readChar();
}

void drawScreenHeader(Game& game) {
    Console& con = game.console;
    con.setColour(4);
    con.printText(headerLine("VARDANEX 3.0.e", kCredit1, 44), End::NextLine);
    con.setColour(15);
    con.printText(headerLine("==============", kCredit2, 55), End::NextLine);
    con.setColour(2);
    con.printText(headerLine("The Game of the Middle Ages", kCredit3, 55), End::NextLine);
    con.setColour(7);
    con.drawLine(0, 50, 640, 50, 7, Shape::Line);
    for (int r = 1; r <= kMapSize; ++r)
        for (int c = 1; c <= kMapSize; ++c) drawSmallMapCell(game, r, c);
}
