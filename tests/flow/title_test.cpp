// The motto, the title picture and the screen header.
#include "console/fatal.h"
#include "flow/flow.h"
#include "support/runner.h"
#include "support/screen.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using testsupport::ScratchDirectory;
using testsupport::TestMachine;

// A title picture file: the 118-byte header (its contents are never looked
// at) and then `pixels`.
std::string picture(const std::string& pixels) { return std::string(118, 'h') + pixels; }

}  // namespace

TEST(TitlePicture, BitmapColoursSwapRedAndBlue) {
    const int expected[16] = {0, 4, 2, 6, 1, 5, 3, 7, 8, 12, 10, 14, 9, 13, 11, 15};
    for (int n = 0; n < 16; ++n) EXPECT_EQ(bitmapColour(n), expected[n]) << n;
}

TEST(TitlePicture, PixelsBottomRowFirstHighNibbleLeft) {
    ScratchDirectory dir;
    // Every byte 0x1E: index 1 on the left becomes red (4), index 14 on the
    // right light cyan (11). The first byte is the bottom row's left end, the
    // last the top row's right end.
    std::string pixels(60000, '\x1E');
    pixels.front() = '\x90';
    pixels.back() = '\x3C';
    dir.write("vdn.bmp", picture(pixels));
    TestMachine m({"a"});
    Game g(m.console);
    const auto result = m.run([&](Console&) { showTitlePicture(g); });
    ASSERT_EQ(result.end, testsupport::RunEnd::Returned) << result.fatalText;
    EXPECT_EQ(m.platform.keysLeft(), 0u);
    const Console& c = m.console;
    EXPECT_EQ(c.pixel(122, 200), 4);
    EXPECT_EQ(c.pixel(123, 200), 11);
    EXPECT_EQ(c.pixel(120, 90), 4);
    EXPECT_EQ(c.pixel(121, 90), 11);
    EXPECT_EQ(c.pixel(120, 389), 12);  // 0x90: 9 -> 12, 0 -> 0
    EXPECT_EQ(c.pixel(121, 389), 0);
    EXPECT_EQ(c.pixel(518, 90), 6);    // 0x3C: 3 -> 6, 12 -> 9
    EXPECT_EQ(c.pixel(519, 90), 9);
    // Nothing outside x 120..519, y 90..389 but the green frame on the edge.
    EXPECT_EQ(c.pixel(119, 200), 0);
    EXPECT_EQ(c.pixel(520, 200), 0);
    EXPECT_EQ(c.pixel(300, 89), 0);
    EXPECT_EQ(c.pixel(300, 390), 0);
    for (auto [x, y] : {std::pair{0, 0}, {639, 479}, {320, 0}, {0, 240}, {639, 240}, {320, 479}})
        EXPECT_EQ(c.pixel(x, y), 2) << x << "," << y;
}

TEST(TitlePicture, AShortFileDrawsWhatItHolds) {
    ScratchDirectory dir;
    dir.write("vdn.bmp", picture(std::string(200, '\xFF') + "\xFF"));
    TestMachine m({"a"});
    Game g(m.console);
    const auto result = m.run([&](Console&) { showTitlePicture(g); });
    ASSERT_EQ(result.end, testsupport::RunEnd::Returned) << result.fatalText;
    EXPECT_EQ(m.console.pixel(120, 389), 15);
    EXPECT_EQ(m.console.pixel(519, 389), 15);
    EXPECT_EQ(m.console.pixel(120, 388), 15);  // the one byte of the next row
    EXPECT_EQ(m.console.pixel(122, 388), 0);
    EXPECT_EQ(m.console.pixel(300, 200), 0);
    EXPECT_EQ(m.platform.keysLeft(), 0u);

    dir.write("vdn.bmp", "BM");  // not even a header
    TestMachine m2({"a"});
    Game g2(m2.console);
    EXPECT_EQ(m2.run([&](Console&) { showTitlePicture(g2); }).end, testsupport::RunEnd::Returned);
}

TEST(TitleScreens, MissingFilesEndTheProgram) {
    ScratchDirectory dir;
    for (auto [file, show] : {std::pair{"motto.txt", &showMotto}, {"vdn.bmp", &showTitlePicture}}) {
        TestMachine m({"a", "b"});
        Game g(m.console);
        const auto result = m.run([&, show = show](Console&) { show(g); });
        EXPECT_EQ(result.end, testsupport::RunEnd::Fatal);
        EXPECT_EQ(result.fatalText, "File not found");
        EXPECT_EQ(result.fatalFileLine, file);
    }
}

TEST(Motto, LinesFromTheCursorThenAKey) {
    ScratchDirectory dir;
    dir.write("motto.txt", "  Fortune favours, the bold\r\n\r\nlast line without an end");
    TestMachine m({"a"});
    Game g(m.console);
    m.console.locate(3, 1);
    std::string before;
    m.platform.onBeforeKey([&](std::size_t) { before = testsupport::screenDump(m.console); });
    m.run([&](Console&) { showMotto(g); });
    EXPECT_EQ(before, "\n\n  Fortune favours, the bold\n\nlast line without an end" + std::string(26, '\n'));
    EXPECT_EQ(m.platform.keysLeft(), 0u);

    dir.write("motto.txt", "");
    TestMachine empty({"a"});
    Game g2(empty.console);
    empty.run([&](Console&) { showMotto(g2); });
    EXPECT_EQ(testsupport::screenDump(empty.console), std::string(30, '\n'));
    EXPECT_EQ(empty.platform.keysLeft(), 0u);  // still waits for the key
}

TEST(ScreenHeader, TitleLinesRuleAndSmallMap) {
    TestMachine m;
    Game g(m.console);
    initConstants(g.state);
    // Before any scenario the small map is all black.
    drawScreenHeader(g);
    for (int y = 3; y <= 46; ++y)
        for (int x = 283; x <= 326; ++x) ASSERT_EQ(m.console.pixel(x, y), 0) << x << "," << y;

    g.state.cell(1, 1).owner = 2;
    g.state.cell(15, 15).owner = 9;
    g.state.cell(8, 3).owner = 4;
    m.console.clearScreen();
    m.console.setColour(13);
    drawScreenHeader(g);
    const Console& c = m.console;
    EXPECT_EQ(testsupport::screenText(c, 1, 1, 14), "VARDANEX 3.0.e");
    EXPECT_EQ(testsupport::screenText(c, 2, 1, 14), "==============");
    EXPECT_EQ(testsupport::screenText(c, 3, 1, 27), "The Game of the Middle Ages");
    EXPECT_EQ(testsupport::cellColour(c, 1, 1), 4);
    EXPECT_EQ(testsupport::cellColour(c, 2, 1), 15);
    EXPECT_EQ(testsupport::cellColour(c, 3, 1), 2);
    // Credit lines of our own, at columns 44, 55 and 55, none reaching column 80.
    EXPECT_NE(testsupport::screenChar(c, 1, 44), ' ');
    EXPECT_NE(testsupport::screenChar(c, 2, 55), ' ');
    EXPECT_NE(testsupport::screenChar(c, 3, 55), ' ');
    for (int r = 1; r <= 3; ++r) {
        EXPECT_EQ(testsupport::screenText(c, r, 42, 43), "  ");
        EXPECT_EQ(testsupport::screenChar(c, r, 80), ' ');
    }
    // Nothing wrapped into row 4: it holds the rule and nothing else.
    for (int y = 48; y < 64; ++y)
        for (int x = 0; x < 640; ++x)
            if (y != 50) {
                ASSERT_EQ(c.pixel(x, y), 0) << x << "," << y;
            }
    EXPECT_EQ(c.colour(), 7);
    EXPECT_EQ(c.row(), 4);
    EXPECT_EQ(c.pixel(0, 50), 7);
    EXPECT_EQ(c.pixel(639, 50), 7);
    // 2 × 2 squares at x = 3c + 280, y = 3r, in the owners' colours.
    EXPECT_EQ(c.pixel(283, 3), 4);
    EXPECT_EQ(c.pixel(284, 4), 4);
    EXPECT_EQ(c.pixel(285, 3), 0);
    EXPECT_EQ(c.pixel(325, 45), 12);
    EXPECT_EQ(c.pixel(326, 46), 12);
    EXPECT_EQ(c.pixel(289, 24), 14);
    EXPECT_EQ(c.pixel(290, 25), 14);
}
