#include "console/console.h"
#include "console/fatal.h"
#include "support/runner.h"
#include "support/screen.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

using testsupport::cellColour;
using testsupport::RunEnd;
using testsupport::screenRow;
using testsupport::screenText;
using testsupport::TestMachine;

namespace {

TEST(ConsoleText, FreshScreenAndPalette) {
    TestMachine m;
    EXPECT_EQ(m.platform.width(), 640);
    EXPECT_EQ(m.platform.height(), 480);
    EXPECT_EQ(m.console.colour(), 15);  // a fresh 640 × 480 screen prints in bright white
    EXPECT_EQ(m.console.row(), 1);
    EXPECT_EQ(m.console.column(), 1);
    std::uint8_t r, g, b;
    m.platform.getPalette(6, r, g, b);  // brown, not dark yellow
    EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{0xAA, 0x55, 0x00}));
    m.platform.getPalette(9, r, g, b);
    EXPECT_EQ((std::array<int, 3>{r, g, b}), (std::array<int, 3>{0x55, 0x55, 0xFF}));
}

TEST(ConsoleText, PrintsInColourAndReadsBack) {
    TestMachine m;
    m.console.locate(3, 10);
    m.console.setColour(14);
    m.console.printText("Kingdom of Ur", End::Stay);
    m.console.setColour(4);
    m.console.printNumber(std::int16_t(5));
    m.console.printNumber(-5.0f, End::NextLine);
    EXPECT_EQ(m.row(3), "         Kingdom of Ur 5 -5");
    EXPECT_EQ(cellColour(m.console, 3, 10), 14);
    EXPECT_EQ(cellColour(m.console, 3, 24), 4);
    EXPECT_EQ(m.console.row(), 4);
    EXPECT_EQ(m.console.column(), 1);
    // Printing blanks erases; the background of a cell is colour 0.
    m.console.locate(3, 10);
    m.console.printText("    ", End::Stay);
    EXPECT_EQ(m.row(3), "             dom of Ur 5 -5");
    // Every glyph of the printable range reads back as itself.
    std::string all;
    for (int c = 32; c < 127; ++c) all += char(c);
    m.console.locate(10, 1);
    m.console.printText(all, End::Stay);
    EXPECT_EQ(screenText(m.console, 10, 1, 80) + screenText(m.console, 11, 1, 15), all);
}

TEST(ConsoleText, WrapAfterColumn80) {
    TestMachine m;
    // 80 characters then a line end leave an empty row: the cursor wrapped at once.
    m.console.printText(std::string(80, 'a'), End::Stay);
    EXPECT_EQ(m.console.row(), 2);
    EXPECT_EQ(m.console.column(), 1);
    m.console.printText("", End::NextLine);
    m.console.printText("next", End::NextLine);
    EXPECT_EQ(m.row(1), std::string(80, 'a'));
    EXPECT_EQ(m.row(2), "");
    EXPECT_EQ(m.row(3), "next");
    // A longer text goes on at column 1 of the next row.
    m.console.locate(10, 75);
    m.console.printText("0123456789", End::Stay);
    EXPECT_EQ(screenText(m.console, 10, 75, 80), "012345");
    EXPECT_EQ(m.row(11), "6789");
    EXPECT_EQ(m.console.column(), 5);
}

TEST(ConsoleText, ScrollingOnRow30) {
    TestMachine m;
    for (int r = 1; r <= 30; ++r) {
        m.console.locate(r, 1);
        m.console.printText("row " + std::to_string(r), End::Stay);
    }
    m.console.drawLine(0, 100, 639, 100, 2);  // graphics scroll with the text
    m.console.locate(30, 7);
    m.console.printText("!", End::NextLine);
    EXPECT_EQ(m.row(1), "row 2");
    EXPECT_EQ(m.row(28), "row 29");
    EXPECT_EQ(m.row(29), "row 30!");
    EXPECT_EQ(m.row(30), "");
    EXPECT_EQ(m.console.pixel(0, 84), 2);
    EXPECT_EQ(m.console.pixel(0, 100), 0);
    EXPECT_EQ(m.console.row(), 30);
    // Wrapping from column 80 of row 30 scrolls too.
    m.console.locate(30, 80);
    m.console.printText("xy", End::Stay);
    EXPECT_EQ(screenText(m.console, 29, 80, 80), "x");
    EXPECT_EQ(m.row(30), "y");
    EXPECT_EQ(m.row(28), "row 30!");
}

TEST(ConsoleText, PrintZones) {
    struct Case {
        int column;
        int row, next;
    };
    // From column c the next zone starts at ((c - 1) div 14 + 1) * 14 + 1;
    // from columns 71..80 it is column 1 of the next row.
    const Case cases[] = {{1, 5, 15}, {2, 5, 15}, {14, 5, 15}, {15, 5, 29}, {56, 5, 57}, {57, 5, 71},
                          {70, 5, 71}, {71, 6, 1}, {80, 6, 1}};
    for (const Case& c : cases) {
        TestMachine m;
        m.console.locate(5, c.column);
        m.console.printText("", End::NextZone);
        EXPECT_EQ(m.console.row(), c.row) << c.column;
        EXPECT_EQ(m.console.column(), c.next) << c.column;
    }
    TestMachine m;
    m.console.printText("xxxxxxxxxxxxxxxxxxxxxxxxxxxxxxxx", End::Stay);
    m.console.locate(1, 1);
    m.console.printText("a", End::NextZone);
    m.console.printNumber(std::int16_t(3), End::NextZone);
    m.console.printText("b", End::Stay);
    // The way to the next zone is printed as blanks.
    EXPECT_EQ(m.row(1), "a              3            bxxx");
}

TEST(ConsoleText, LocateClampsAndColoursMask) {
    TestMachine m;
    m.console.locate(0, 99);
    EXPECT_EQ(m.console.row(), 1);
    EXPECT_EQ(m.console.column(), 80);
    m.console.locate(45, -3);
    EXPECT_EQ(m.console.row(), 30);
    EXPECT_EQ(m.console.column(), 1);
    m.console.setColour(18);
    EXPECT_LE(m.console.colour(), 15);
}

TEST(ConsoleText, PrintUsingAndClearScreen) {
    TestMachine m;
    m.console.printUsing("##.###", 3.14159, End::NextZone);
    m.console.printUsing("##.###", 123.4, End::NextLine);
    EXPECT_EQ(m.row(1), " 3.142        %123.400");
    m.console.clearScreen();
    EXPECT_EQ(m.row(1), "");
    EXPECT_EQ(m.console.row(), 1);
    EXPECT_EQ(m.console.column(), 1);
}

TEST(ConsoleGraphics, LinesBoxesAndClipping) {
    TestMachine m;
    Console& c = m.console;
    c.drawLine(10, 10, 20, 15, 3);
    EXPECT_EQ(c.pixel(10, 10), 3);
    EXPECT_EQ(c.pixel(20, 15), 3);  // both ends
    c.drawLine(100, 100, 103, 102, 5, Shape::Box);
    EXPECT_EQ(c.pixel(100, 100), 5);
    EXPECT_EQ(c.pixel(103, 102), 5);
    EXPECT_EQ(c.pixel(101, 101), 0);  // only the outline
    c.drawLine(203, 202, 200, 200, 6, Shape::FilledBox);  // corners in any order
    EXPECT_EQ(c.pixel(201, 201), 6);
    EXPECT_EQ(c.pixel(204, 201), 0);
    // Clipping: the header's rule runs to x = 640, a frame off the screen.
    c.drawLine(0, 50, 640, 50, 7);
    EXPECT_EQ(c.pixel(639, 50), 7);
    c.drawLine(-100, -100, 5000, 5000, 9, Shape::Box);
    c.drawLine(-100, -100, 700, 600, 1);
    c.drawLine(-5, 470, 3, 490, 12, Shape::FilledBox);
    EXPECT_EQ(c.pixel(0, 479), 12);
    c.plot(-1, 0, 4);
    c.plot(640, 479, 4);
    c.plot(639, 479, 4);
    EXPECT_EQ(c.pixel(639, 479), 4);
    EXPECT_EQ(c.pixel(-1, 0), 0);
    EXPECT_EQ(c.pixel(0, 480), 0);
    // The title picture's frame: the screen's edge.
    c.clearScreen();
    c.drawLine(0, 0, 639, 479, 2, Shape::Box);
    for (auto [x, y] : {std::pair{0, 0}, {639, 0}, {0, 479}, {639, 479}, {320, 0}, {0, 240}, {639, 240}, {320, 479}})
        EXPECT_EQ(c.pixel(x, y), 2) << x << "," << y;
    EXPECT_EQ(c.pixel(1, 1), 0);
}

TEST(ConsoleKeys, KeyStrings) {
    TestMachine m;
    using platform::KeyEvent;
    m.platform.pushEvent(KeyEvent{true, 0x2A, 0});       // Shift alone: no key
    m.platform.pushEvent(KeyEvent{true, 0x1E, 'A'});
    m.platform.pushEvent(KeyEvent{false, 0x1E, 0});      // releases are no keys
    m.platform.pushEvent(KeyEvent{true, 0x48, 0});       // Up
    m.platform.pushEvent(KeyEvent{true, 0x51, 0});       // Page Down
    m.platform.pushEvent(KeyEvent{true, 0x1C, 13});      // Enter
    m.platform.pushEvent(KeyEvent{true, 0x01, 27});      // Escape
    m.platform.pushEvent(KeyEvent{true, 0x48, '8'});     // keypad 8 types its digit
    EXPECT_EQ(m.console.readKey(), "A");
    EXPECT_EQ(m.console.readKey(), std::string("\0H", 2));
    EXPECT_EQ(m.console.readKey(), std::string("\0Q", 2));
    EXPECT_EQ(m.console.readKey(), "\r");
    EXPECT_EQ(m.console.readKey(), "\x1b");
    EXPECT_EQ(m.console.readKey(), "8");
    EXPECT_EQ(m.console.readKey(), "");
}

TEST(ConsoleKeys, WaitsAndReadChar) {
    TestMachine m({"x", std::string("\0K", 2), "q"});
    m.console.waitKey();
    EXPECT_EQ(m.console.readChar(), '\0');
    EXPECT_EQ(m.console.readChar(), 'q');
    EXPECT_EQ(m.run([](Console& c) { c.waitKey(); }).end, RunEnd::KeysRanOut);
}

TEST(ConsoleKeys, InputLine) {
    struct Case {
        std::vector<std::string> keys;
        std::string typed;
        std::string shown;
    };
    const Case cases[] = {
        {{"\r"}, "", "Which scenario do you wish to play?"},
        {{"a", "b", "c", "\r"}, "abc", "Which scenario do you wish to play? abc"},
        {{"a", "b", "\b", "c", "\r"}, "ac", "Which scenario do you wish to play? ac"},
        {{"\b", "\b", "x", "\r"}, "x", "Which scenario do you wish to play? x"},
        {{"s", std::string("\0H", 2), "\x1b", "1", "\r"}, "s1", "Which scenario do you wish to play? s1"},
        {{"m", "y", " ", "f", ".", "s", "c", "n", "\r"}, "my f.scn", "Which scenario do you wish to play? my f.scn"},
    };
    for (const Case& c : cases) {
        TestMachine m(c.keys);
        m.console.locate(6, 1);
        EXPECT_EQ(m.console.inputLine("Which scenario do you wish to play"), c.typed);
        EXPECT_EQ(m.row(6), c.shown);
        EXPECT_EQ(m.console.row(), 7);
        EXPECT_EQ(m.console.column(), 1);
    }
    // A long line wraps, and Backspace goes back across the wrap.
    std::vector<std::string> keys(50, "k");
    keys.insert(keys.end(), 10, "\b");
    keys.push_back("\r");
    TestMachine m(keys);
    m.console.locate(30, 1);
    EXPECT_EQ(m.console.inputLine(std::string(40, '-')), std::string(40, 'k'));
    // Enter on row 30 scrolls once more.
    EXPECT_EQ(m.row(28), std::string(40, '-') + "? " + std::string(38, 'k'));
    EXPECT_EQ(m.row(29), "kk");
    EXPECT_EQ(m.row(30), "");
}

TEST(ConsoleClock, ClockAndDate) {
    TestMachine m({}, 3723.25, {1998, 3, 5});
    EXPECT_DOUBLE_EQ(m.console.clockSeconds(), 3723.25);
    EXPECT_EQ(m.console.dateString(), "03-05-1998");
    TestMachine n({}, 0, {2031, 12, 31});
    EXPECT_EQ(n.console.dateString(), "12-31-2031");
}

TEST(Fatal, ReportWhereTheCursorStands) {
    TestMachine m({"k"});
    m.console.locate(10, 5);
    m.console.setColour(12);
    const auto result = m.run([](Console&) { throw FatalError("Overflow", "default.scn", "value 212"); });
    EXPECT_EQ(result.end, RunEnd::Fatal);
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(m.row(10), "    Overflow");
    EXPECT_EQ(m.row(11), "default.scn: value 212");
    EXPECT_EQ(m.row(12), "Hit any key to return to system");
    EXPECT_EQ(m.console.row(), 12);
    EXPECT_EQ(m.console.column(), 32);
    EXPECT_EQ(cellColour(m.console, 12, 1), 12);
    EXPECT_EQ(m.platform.keysLeft(), 0u);
}

TEST(Fatal, WithoutFileAndWithoutKeys) {
    TestMachine m;  // no key left: still exit status 1
    const auto result = m.run([](Console&) { throw FatalError("Division by zero"); });
    EXPECT_EQ(result.exitStatus, 1);
    EXPECT_EQ(m.row(1), "Division by zero");
    EXPECT_EQ(m.row(2), "Hit any key to return to system");
    EXPECT_EQ(FatalError("File not found", "motto.txt").fileLine(), "motto.txt");
}

}  // namespace

namespace {

TEST(ConsoleKeys, APollingLoopSleepsButAnswersKeys) {
    TestMachine m;
    m.platform.setPollsBeforeStop(100000);
    const double start = m.console.clockSeconds();
    for (int i = 0; i < 50; ++i) EXPECT_EQ(m.console.readKey(), "");
    const double idle = m.console.clockSeconds() - start;
    EXPECT_GT(idle, 0.1);   // it slept between polls...
    EXPECT_LT(idle, 1.0);   // ...never more than 20 ms a poll
    m.platform.pushKey("k");
    EXPECT_EQ(m.console.readKey(), "k");
    // A loop that draws between its polls is working, not waiting.
    // (Its clock moves only by the presents of what it drew.)
    const double busy = m.console.clockSeconds();
    const int presents = m.platform.presentCount();
    for (int i = 0; i < 50; ++i) {
        m.console.printText("x", End::Stay);
        m.console.readKey();
    }
    EXPECT_NEAR(m.console.clockSeconds() - busy, (m.platform.presentCount() - presents) / 70.0, 1e-9);
}

}  // namespace

// --- The drawing's short cuts against a plain pixel-by-pixel model ---------------
//
// drawLine takes a short cut for filled boxes wholly on the surface, picks its
// stores by the row's width, and drawRows copies whole rows; each case is
// drawn over a patterned surface and compared with every pixel of a model
// that decides pixel by pixel (so a store one byte too far shows too).

namespace {

constexpr int kW = Console::kWidth;
constexpr int kH = Console::kHeight;
using Surface = std::vector<std::uint8_t>;

void drawPattern(Console& c, Surface& model) {
    model.assign(std::size_t(kW) * kH, 0);
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int v = (x * 7 + y * 3) & 15;
            c.plot(x, y, v);
            model[std::size_t(y) * kW + std::size_t(x)] = static_cast<std::uint8_t>(v);
        }
}

// The first pixel where the console and the model differ, or "".
std::string firstDifference(const Console& c, const Surface& model) {
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            const int want = model[std::size_t(y) * kW + std::size_t(x)];
            if (c.pixel(x, y) != want)
                return "(" + std::to_string(x) + "," + std::to_string(y) + ") is " + std::to_string(c.pixel(x, y)) +
                       ", not " + std::to_string(want);
        }
    return "";
}

bool between(long long v, long long a, long long b) { return v >= std::min(a, b) && v <= std::max(a, b); }

}  // namespace

TEST(ConsoleGraphics, FilledBoxesBoxesAndStraightLinesMatchThePixelModel) {
    constexpr int kMin = std::numeric_limits<int>::min();
    constexpr int kMax = std::numeric_limits<int>::max();
    struct Case {
        int x1, y1, x2, y2;
    };
    // Widths of 1 to 640 around each choice of stores, corners in any order,
    // the surface's edges and corners, partly and wholly off, huge values.
    const Case cases[] = {
        {10, 10, 10, 10},   {10, 10, 11, 12},   {12, 10, 10, 13},   {10, 20, 13, 20},   {10, 20, 16, 29},
        {17, 29, 10, 20},   {10, 30, 24, 33},   {10, 30, 25, 31},   {40, 30, 70, 50},   {40, 30, 71, 32},
        {40, 30, 72, 33},   {0, 0, 639, 479},   {639, 479, 0, 0},   {0, 100, 511, 103}, {0, 100, 512, 103},
        {633, 470, 639, 479}, {632, 0, 639, 7}, {0, 472, 30, 479},  {-5, 470, 3, 490},  {630, -8, 700, 4},
        {-100, -100, 5000, 5000}, {0, 50, 640, 50}, {640, 0, 700, 100}, {-1, -1, -20, -30}, {100, 480, 120, 500},
        {kMin, kMin, kMax, kMax}, {kMax, 5, kMin, 9}, {3, kMin, 3, kMax}, {kMin, 200, 10, 200}, {300, 300, kMax, 301},
        {150, 100, 450, 400}, {286, 9, 287, 10},
    };
    const int colours[] = {0, 5, 15, 17, -1, 255};
    TestMachine m;
    Surface model;
    drawPattern(m.console, model);
    int k = 0;
    for (const Shape shape : {Shape::FilledBox, Shape::Box, Shape::Line}) {
        for (const Case& t : cases) {
            const bool straight = t.x1 == t.x2 || t.y1 == t.y2;
            if (shape == Shape::Line && !straight) continue;  // only the straight lines are fills
            const int colour = colours[std::size_t(k++) % std::size(colours)];
            m.console.drawLine(t.x1, t.y1, t.x2, t.y2, colour, shape);
            for (long long y = 0; y < kH; ++y)
                for (long long x = 0; x < kW; ++x) {
                    const bool inX = between(x, t.x1, t.x2), inY = between(y, t.y1, t.y2);
                    const bool on = shape == Shape::Box ? (inX && (y == t.y1 || y == t.y2)) || (inY && (x == t.x1 || x == t.x2))
                                                        : inX && inY;
                    if (on) model[std::size_t(y) * kW + std::size_t(x)] = static_cast<std::uint8_t>(colour & 15);
                }
            ASSERT_EQ(firstDifference(m.console, model), "")
                << "shape " << int(shape) << " from " << t.x1 << "," << t.y1 << " to " << t.x2 << "," << t.y2;
        }
    }
}

TEST(ConsoleGraphics, RowsOfColoursMatchThePixelModel) {
    constexpr int kMin = std::numeric_limits<int>::min();
    constexpr int kMax = std::numeric_limits<int>::max();
    struct Case {
        int x, y, count, height;
    };
    const Case cases[] = {
        {0, 0, 640, 1},     {150, 100, 301, 14}, {3, 7, 1, 3},        {-5, 10, 20, 3},    {630, 12, 20, 2},
        {-10, 20, 700, 2},  {100, -3, 10, 5},    {100, 478, 10, 5},   {100, 100, 0, 3},   {100, 100, 10, 0},
        {100, 100, 10, -2}, {640, 5, 10, 1},     {-10, 5, 10, 1},     {kMin, 5, 10, 1},   {kMax, 5, 10, 1},
        {5, kMax, 3, 1},    {5, kMin, 3, kMax},  {5, -100, 3, kMax},  {0, 479, 9, 1},     {631, 0, 9, 480},
    };
    TestMachine m;
    Surface model;
    drawPattern(m.console, model);
    std::vector<std::uint8_t> colours;
    for (const Case& t : cases) {
        // High bits set on purpose: only the low four count.
        colours.resize(std::size_t(t.count));
        for (std::size_t i = 0; i < colours.size(); ++i) colours[i] = static_cast<std::uint8_t>((i * 5 + 3) | 0x30);
        m.console.drawRows(t.x, t.y, colours, t.height);
        for (long long y = 0; y < kH; ++y)
            for (long long x = 0; x < kW; ++x) {
                const long long i = x - t.x, r = y - t.y;
                if (i >= 0 && i < t.count && r >= 0 && r < t.height)
                    model[std::size_t(y) * kW + std::size_t(x)] = colours[std::size_t(i)] & 15;
            }
        ASSERT_EQ(firstDifference(m.console, model), "") << t.x << "," << t.y << " " << t.count << " x " << t.height;
    }
}

TEST(ConsoleText, ALongTextDrawsAsItsCharactersOneByOne) {
    // Blanks (0, 32, 255) among glyphs, from the middle of the last row: the
    // text wraps and scrolls twice on the way.
    std::string text;
    for (int i = 0; i < 200; ++i) text += static_cast<char>(i % 7 == 0 ? ' ' : i % 11 == 0 ? 0 : i % 13 == 0 ? 255 : 33 + i % 90);
    TestMachine whole, single;
    for (TestMachine* m : {&whole, &single}) {
        m->console.printText("x", End::Stay);  // something for the scrolls to move
        m->console.locate(30, 57);
        m->console.setColour(13);
    }
    whole.console.printText(text, End::NextZone);
    for (char ch : text) single.console.printText(std::string(1, ch), End::Stay);
    single.console.printText("", End::NextZone);
    EXPECT_EQ(whole.console.row(), single.console.row());
    EXPECT_EQ(whole.console.column(), single.console.column());
    EXPECT_EQ(0, std::memcmp(whole.console.surface(), single.console.surface(), std::size_t(kW) * kH));
}
