// The motto, the title picture and the header over the map and every screen.
#include "flow/flow.h"

#include "console/textfile.h"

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
        TextFile f = TextFile::openBinary("vdn.bmp", kMaxPictureSize);
        // A short file draws what it holds; the missing pixels stay black.
        const long available = f.size() - (kPixelDataStart - 1);
        long index = 0;
        if (available > 0) f.seek(kPixelDataStart);
        for (int y = kPictureHeight - 1; y >= 0; --y) {
            for (int x = 0; x < kPictureWidth; x += 2) {
                const int b = index < available ? f.readByte() : 0;
                ++index;
                con.plot(x + 120, y + 90, bitmapColour(b / 16));
                con.plot(x + 121, y + 90, bitmapColour(b % 16));
            }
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
