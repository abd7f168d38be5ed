/*
 * Lays out the list of seated players once, as pieces of text with a column and a colour, and
 * renders it in two ways. seatTableLines() joins the pieces into padded strings, and
 * drawSeatTable() paints them into a frame of palette indices. Both go through layout(), so text
 * and picture agree on positions.
 */
#include "net/seat_table.h"

#include "console/font.h"

#include <cstring>

namespace net {
namespace {

constexpr int kCell = 8, kRow = 16;
constexpr int kGrey = 7, kWhite = 15;
constexpr std::size_t kShownName = 10;
// "At the table:" stands in columns 1..13; the seats in three columns of 22
// from column 15 on, so that nine seats of "9 " + ten letters + " (away)"
// fill the three rows left below a table of nine empires.
constexpr int kFirstColumn = 15, kColumnWidth = 22, kPerLine = 3;
const char* const kLabel = "At the table:";

struct Piece {
    int column;
    std::string text;
    int colour;
};

// The pieces of each line, where they stand and in which colour.
std::vector<std::vector<Piece>> layout(int empires, const std::vector<SeatInfo>& seats) {
    std::vector<std::vector<Piece>> lines(1);
    lines[0].push_back({1, kLabel, kGrey});
    int placed = 0;
    // seats[e] belongs to empire e, so entry 0 is skipped, and a short vector ends the loop early.
    for (int e = 1; e <= empires && e < int(seats.size()); ++e) {
        const SeatInfo& seat = seats[std::size_t(e)];
        if (seat.name.empty()) continue;
        // Tested before a player is placed, so a line starts only when someone will stand in it.
        // The fifth player (`placed` 4) goes to the second line at column 15 + 22 = 37.
        if (placed > 0 && placed % kPerLine == 0) lines.emplace_back();
        const int column = kFirstColumn + kColumnWidth * (placed % kPerLine);
        const std::string number = std::to_string(e) + " ";
        const std::string name = seat.name.substr(0, kShownName);
        auto& line = lines.back();
        line.push_back({column, number, kGrey});
        line.push_back({column + int(number.size()), name, kWhite});
        if (!seat.connected) line.push_back({column + int(number.size() + name.size()) + 1, "(away)", kGrey});
        ++placed;
    }
    if (placed == 0) lines[0].push_back({kFirstColumn, "nobody yet.", kGrey});
    return lines;
}

}  // namespace

std::vector<std::string> seatTableLines(int empires, const std::vector<SeatInfo>& seats) {
    std::vector<std::string> out;
    for (const auto& pieces : layout(empires, seats)) {
        std::string line;
        for (const Piece& p : pieces) {
            // Columns count from 1, so a piece at column 15 starts at index 14. A name follows its
            // number directly and needs no padding.
            if (line.size() < std::size_t(p.column - 1)) line.resize(std::size_t(p.column - 1), ' ');
            line += p.text;
        }
        out.push_back(line);
    }
    return out;
}

void drawSeatTable(std::uint8_t* frame, int width, int height, int firstRow, int empires,
                   const std::vector<SeatInfo>& seats) {
    const int rows = height / kRow, columns = width / kCell;
    if (firstRow < 1 || firstRow > rows) return;
    const std::size_t top = std::size_t(firstRow - 1) * kRow * std::size_t(width);
    // Clears to the end of the frame, including pixel rows below the last whole text row.
    std::memset(frame + top, 0, std::size_t(width) * std::size_t(height) - top);
    const auto& glyphs = fontGlyphs();
    int row = firstRow;
    for (const auto& pieces : layout(empires, seats)) {
        if (row > rows) break;
        for (const Piece& p : pieces) {
            for (std::size_t i = 0; i < p.text.size(); ++i) {
                const int column = p.column + int(i);
                // The rest of a piece that reaches past the right edge is dropped, which keeps the
                // writes within their row.
                if (column > columns) break;
                const auto& glyph = glyphs[static_cast<unsigned char>(p.text[i])];
                std::uint8_t* cell = frame + std::size_t(row - 1) * kRow * std::size_t(width) + std::size_t(column - 1) * kCell;
                // The top bit of a glyph byte is the leftmost pixel. Unset bits write 0, so the
                // cell's background is replaced too.
                for (int y = 0; y < kRow; ++y)
                    for (int x = 0; x < kCell; ++x)
                        cell[std::size_t(y) * std::size_t(width) + std::size_t(x)] =
                            (glyph[std::size_t(y)] & (0x80 >> x)) ? std::uint8_t(p.colour) : 0;
            }
        }
        ++row;
    }
}

}  // namespace net
