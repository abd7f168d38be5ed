// The seats as the control screen of a network game lists them below the
// game's table.
#include "net/seat_table.h"
#include "support/screen.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<net::SeatInfo> seats(std::initializer_list<std::pair<int, net::SeatInfo>> taken) {
    std::vector<net::SeatInfo> s(net::kMaxSeat + 1);
    for (const auto& [seat, info] : taken) s[std::size_t(seat)] = info;
    return s;
}

TEST(NetSeatTable, ListsTheSeatedPlayersOfTheGamesEmpires) {
    EXPECT_EQ(net::seatTableLines(8, seats({})), std::vector<std::string>{"At the table: nobody yet."});
    // Only empires of this game: a seat past them has no empire to play.
    EXPECT_EQ(net::seatTableLines(3, seats({{2, {"Bob", true}}, {7, {"Zed", true}}})),
              std::vector<std::string>{"At the table: 2 Bob"});
    EXPECT_EQ(net::seatTableLines(3, seats({{7, {"Zed", true}}})), std::vector<std::string>{"At the table: nobody yet."});
}

// Nine empires leave three rows below the table (28 to 30): nine players of
// sixteen letters, all gone, still fit there, three to a row within 79
// columns.
TEST(NetSeatTable, NineAbsentPlayersOfLongNamesFitTheThreeRowsLeft) {
    std::vector<net::SeatInfo> all(net::kMaxSeat + 1);
    for (int e = 1; e <= 9; ++e) all[std::size_t(e)] = {"Sixteen letters" + std::to_string(e), false};
    const auto lines = net::seatTableLines(9, all);
    ASSERT_EQ(lines.size(), 3u);
    EXPECT_EQ(lines[0], "At the table: 1 Sixteen le (away)   2 Sixteen le (away)   3 Sixteen le (away)");
    for (const auto& line : lines) EXPECT_LE(line.size(), 79u) << line;
    EXPECT_EQ(lines[2].substr(14), "7 Sixteen le (away)   8 Sixteen le (away)   9 Sixteen le (away)");

    std::vector<std::uint8_t> frame(640 * 480, 9);  // whatever stood there
    net::drawSeatTable(frame.data(), 640, 480, 28, 9, all);
    for (int row = 1; row <= 27; ++row) EXPECT_EQ(frame[std::size_t((row - 1) * 16 * 640)], 9) << "row " << row << " untouched";
    for (int row = 28; row <= 30; ++row) EXPECT_EQ(testsupport::frameLine(frame.data(), row), lines[std::size_t(row - 28)]);
    EXPECT_EQ(testsupport::cellColour(frame.data(), 28, 1), 7);
    EXPECT_EQ(testsupport::cellColour(frame.data(), 28, 17), 15);
}

}  // namespace
