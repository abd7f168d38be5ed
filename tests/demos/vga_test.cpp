// The emulated display: palette ports, the CRT controller's row repeat, the
// text mode and its font, the keyboard and the drawing the zoom needs.
#include "demo_machine.h"
#include "demos/vga/font.h"
#include "demos/vga/vga.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using demotest::DemoMachine;
using vga::Rgb6;
using vga::Vga;

// GoogleTest builds a fresh fixture for each test, so palette, cursor and key state don't carry
// over. The order of the two members matters: display is constructed from machine, so machine must
// be declared first and is destroyed last.
struct VgaTest : ::testing::Test {
    DemoMachine machine;
    Vga display{machine};
};

TEST_F(VgaTest, PaletteDataPortStoresOnTheThirdComponentAndMovesToTheNextEntry) {
    display.setGraphicsMode();
    // Kept as a copy, because entry 10 is compared again after two of its three components have
    // been written.
    const Rgb6 before = display.paletteEntry(10);
    display.out(vga::dacWriteIndexPort, 10);
    display.out(vga::dacDataPort, 1);
    display.out(vga::dacDataPort, 2);
    EXPECT_EQ(display.paletteEntry(10), before) << "two components do not make a colour";
    display.out(vga::dacDataPort, 3);
    EXPECT_EQ(display.paletteEntry(10), (Rgb6{1, 2, 3}));
    // No new index: the next three components go to entry 11.
    display.out(vga::dacDataPort, 4);
    display.out(vga::dacDataPort, 5);
    display.out(vga::dacDataPort, 6);
    EXPECT_EQ(display.paletteEntry(11), (Rgb6{4, 5, 6}));
    // Six components complete entries 10 and 11, so the index port reads back the entry that the
    // next colour would go to.
    EXPECT_EQ(display.in(vga::dacWriteIndexPort), 12);

    // After entry 255 comes entry 0.
    display.out(vga::dacWriteIndexPort, 255);
    for (int c : {7, 8, 9, 10, 11, 12}) display.out(vga::dacDataPort, c);
    EXPECT_EQ(display.paletteEntry(255), (Rgb6{7, 8, 9}));
    EXPECT_EQ(display.paletteEntry(0), (Rgb6{10, 11, 12}));

    // A new write index starts a new colour even after a partial one.
    display.out(vga::dacWriteIndexPort, 20);
    display.out(vga::dacDataPort, 33);
    // If the 33 were kept as a first component, entry 21 would come out as 33, 40, 41 and the 42
    // would be left over.
    display.out(vga::dacWriteIndexPort, 21);
    for (int c : {40, 41, 42}) display.out(vga::dacDataPort, c);
    EXPECT_EQ(display.paletteEntry(21), (Rgb6{40, 41, 42}));
}

TEST_F(VgaTest, PaletteTakesSixBitComponentsAndLowBytesOnly) {
    // index is what the caller passes and storedIndex is where the colour lands: 256 + 7 keeps the
    // low byte 7, and −1 becomes 255.
    struct Case {
        int index, r, g, b;
        int storedIndex;
        Rgb6 stored;
    };
    // Components are cut to a byte and then to six bits: 0x140 gives 0x40 and then 0, 0x13F gives
    // 0x3F or 63, and −1 gives 0xFF and then 63.
    const Case cases[] = {
        {5, 63, 0, 31, 5, {63, 0, 31}},
        {6, 64, 65, 127, 6, {0, 1, 63}},         // the top two bits of a component are ignored
        {256 + 7, 0x140, 0x13F, -1, 7, {0, 63, 63}},  // 16-bit values: only the low byte is sent
        {-1, 1, 2, 3, 255, {1, 2, 3}},
    };
    display.setGraphicsMode();
    for (const Case& c : cases) {
        display.setPaletteEntry(c.index, c.r, c.g, c.b);
        EXPECT_EQ(display.paletteEntry(c.storedIndex), c.stored) << "index " << c.index;
    }
}

TEST_F(VgaTest, PaletteReadsBackThroughTheReadIndexWithAutoIncrement) {
    display.setGraphicsMode();
    display.setPaletteEntry(40, 1, 2, 3);
    display.setPaletteEntry(41, 4, 5, 6);
    display.out(vga::dacReadIndexPort, 40);
    std::string read;
    // The read index was set once, so the six reads must cross from entry 40 to 41 by themselves.
    // Joining them into one string checks values and order together.
    for (int i = 0; i < 6; ++i) read += std::to_string(display.in(vga::dacDataPort)) + " ";
    EXPECT_EQ(read, "1 2 3 4 5 6 ");
}

TEST_F(VgaTest, PresentedPaletteExpandsSixBitsToEight) {
    display.setGraphicsMode();
    display.setPaletteEntry(1, 63, 32, 0);
    display.present();
    std::uint8_t r, g, b;
    machine.getPalette(1, r, g, b);
    // A plain shift by two would give 252 and 128. Adding the top two bits of the component again
    // at the bottom gives 252 + 3 = 255 and 128 + 2 = 130, so full intensity stays full.
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 130);
    EXPECT_EQ(b, 0);
}

TEST_F(VgaTest, GraphicsModeStartsClearWithTheDefaultPalette) {
    display.setGraphicsMode();
    display.frame()[123] = 9;
    // The mode is already graphics here, so this shows that setting it again still clears the
    // pixel written just before.
    display.setGraphicsMode();
    EXPECT_EQ(display.frame()[123], 0);
    EXPECT_EQ(display.paletteEntry(0), (Rgb6{0, 0, 0}));
    EXPECT_EQ(display.paletteEntry(2), (Rgb6{0, 42, 0}));  // green
    EXPECT_EQ(display.paletteEntry(4), (Rgb6{42, 0, 0}));  // red
    EXPECT_EQ(display.paletteEntry(15), (Rgb6{63, 63, 63}));
    for (int i = 248; i < 256; ++i) EXPECT_EQ(display.paletteEntry(i), (Rgb6{0, 0, 0})) << i;
    EXPECT_EQ(display.scanLinesPerRow(), 2);
    display.present();
    EXPECT_EQ(machine.width(), 320);
    EXPECT_EQ(machine.height(), 400);
}

// The picture shown for a frame buffer whose row y holds the value y.
std::vector<int> shownRows(DemoMachine& machine, Vga& display) {
    // Rows run to 199, which fits in a byte, so each row has its own value and a shown line can be
    // traced back to its row.
    for (int y = 0; y < vga::screenHeight; ++y)
        for (int x = 0; x < vga::screenWidth; ++x) display.frame()[x + 320 * y] = std::uint8_t(y);
    display.present();
    std::vector<int> rows;
    for (int line = 0; line < machine.height(); ++line) {
        const std::uint8_t* l = machine.frame() + line * 320;
        // Every pixel must equal the first one, which lets a single byte stand for the whole line
        // in the result.
        for (int x = 1; x < 320; ++x) EXPECT_EQ(l[x], l[0]) << "line " << line;
        rows.push_back(l[0]);
    }
    return rows;
}

TEST_F(VgaTest, MaximumScanLineRegisterSetsHowManyLinesEachRowIsShown) {
    display.setGraphicsMode();
    std::vector<int> rows = shownRows(machine, display);
    // An assertion rather than an expectation, because the loop after it indexes up to 399.
    ASSERT_EQ(rows.size(), 400u);
    for (int line = 0; line < 400; ++line) EXPECT_EQ(rows[std::size_t(line)], line / 2);

    // Register 9 = 3: four lines per row, rows 0..99 over the whole height.
    display.out(vga::crtcIndexPort, 9);
    display.out(vga::crtcDataPort, 3);
    EXPECT_EQ(display.crtcRegister(9), 3);
    EXPECT_EQ(display.in(vga::crtcDataPort), 3);
    rows = shownRows(machine, display);
    for (int line = 0; line < 400; ++line) EXPECT_EQ(rows[std::size_t(line)], line / 4) << line;

    // One line per row: the 200 rows fill the top half, below the buffer is black.
    display.out(vga::crtcDataPort, 0);
    // The index port still selects register 9, so writing the data port alone was enough to change
    // the repeat.
    rows = shownRows(machine, display);
    for (int line = 0; line < 200; ++line) EXPECT_EQ(rows[std::size_t(line)], line);
    for (int line = 200; line < 400; ++line) EXPECT_EQ(rows[std::size_t(line)], 0);

    // Other registers leave the picture alone; the mode switch restores two lines.
    display.out(vga::crtcIndexPort, 10);
    display.out(vga::crtcDataPort, 7);
    display.setGraphicsMode();
    EXPECT_EQ(display.scanLinesPerRow(), 2);
}

TEST_F(VgaTest, TextModePrintsInColoursAndRendersTheFont) {
    display.setTextMode();
    display.setTextColour(14, 1);
    display.print("Ab");
    // With the background left out it goes back to 0 instead of keeping the 1 set earlier, so the
    // cell of 'c' has the attribute 7 and not 7 | 1 << 4.
    display.setTextColour(7);
    display.printLine("c");
    display.printLine("second");
    EXPECT_EQ(display.textCell(0, 0).character, 'A');
    EXPECT_EQ(display.textCell(0, 0).attribute, 14 | 1 << 4);
    EXPECT_EQ(display.textCell(0, 2).character, 'c');
    EXPECT_EQ(display.textCell(0, 2).attribute, 7);
    EXPECT_EQ(display.textCell(1, 0).character, 's');
    EXPECT_EQ(display.cursorRow(), 2);

    display.present();
    ASSERT_EQ(machine.width(), 640);
    ASSERT_EQ(machine.height(), 400);
    const auto& glyph = vga::textFont()['A'];
    int lit = 0;
    for (int gy = 0; gy < 16; ++gy)
        for (int gx = 0; gx < 8; ++gx) {
            // Each glyph row is one byte with its leftmost pixel in bit 0x80. The cell at row 0,
            // column 0 starts at the frame's first byte, so gy * 640 + gx addresses it directly.
            const bool on = glyph[std::size_t(gy)] & (0x80 >> gx);
            lit += on;
            EXPECT_EQ(machine.frame()[gy * 640 + gx], on ? 14 : 1);
        }
    // An empty glyph would pass the pixel comparison as plain background, so the lit pixels are
    // counted as well.
    EXPECT_GT(lit, 10) << "the font has a real glyph for A";
    std::uint8_t r, g, b;
    machine.getPalette(14, r, g, b);
    EXPECT_EQ(r, 255);
    EXPECT_EQ(g, 255);
    EXPECT_EQ(b, 85);  // yellow
}

TEST_F(VgaTest, TextWrapsAtOnceAfterColumnEightyAndScrollsBelowRowTwentyFive) {
    display.setTextMode();
    display.printLine(std::string(80, 'x'));
    // The 80th character already moves the cursor to row 1, and the line end then moves it to row
    // 2.
    EXPECT_EQ(display.cursorRow(), 2) << "a full row then a line end leaves an empty row";
    display.clearText();
    // 'Y' lands on row 24 and its line end scrolls once; 'Z' follows on row 24 and scrolls again.
    // Two scrolls drop 'A' and 'B', leaving 'C' on top and the last row blank.
    for (int i = 0; i < 26; ++i) display.printLine(std::string(1, char('A' + i)));
    EXPECT_EQ(display.textCell(0, 0).character, 'C');
    EXPECT_EQ(display.textCell(23, 0).character, 'Z');
    EXPECT_EQ(display.textCell(24, 0).character, ' ');
    EXPECT_EQ(display.cursorRow(), 24);
}

TEST_F(VgaTest, PollingTakesPressesWithoutWaitingAndIgnoresReleasesAndShift) {
    EXPECT_FALSE(display.pollKey());
    machine.pressAfter(0, 0x2A);           // shift
    machine.pressAfter(0, 0x1E, 'a');
    machine.releaseAfter(0, 0x1E);
    machine.releaseAfter(0, 0x2A);
    machine.pressAfter(0, 0x48, 0);        // Up: a key without a character
    auto k = display.pollKey();
    ASSERT_TRUE(k);
    EXPECT_EQ(k->character, 'a');
    // Up carries character 0, so the result must be tested for presence and told apart by its scan
    // code, not by its character.
    k = display.pollKey();
    ASSERT_TRUE(k);
    EXPECT_EQ(k->scanCode, 0x48);
    EXPECT_FALSE(display.pollKey());
}

TEST_F(VgaTest, WaitKeyEndsOnAPressNotOnAReleaseAndEndsTheScriptWhenNoneIsLeft) {
    // The release is queued first, so a wait that ended on it would not return the space.
    machine.releaseAfter(0, 0x1C);
    machine.pressAfter(0, 0x39, ' ');
    EXPECT_EQ(display.waitKey().character, ' ');
    EXPECT_THROW(display.waitKey(), platform::ProgramStop);
}

TEST_F(VgaTest, KeyHandlerKeepsHeldKeysAndReplacesTheBuffer) {
    machine.pressAfter(0, 0x1E, 'a');  // typed before the handler: stays in the buffer
    // Pumping before the handler goes in takes the press into the buffer while the buffer still
    // receives keys.
    display.pumpKeys();
    display.installKeyHandler();
    machine.pressAfter(0, vga::scanEscape, 27);
    machine.pressAfter(0, 0x48, 0);
    display.pumpKeys();
    EXPECT_TRUE(display.keyDown(vga::scanEscape));
    EXPECT_TRUE(display.keyDown(0x48));
    // The earlier 'a' is still waiting at this point, yet polling reports nothing until the
    // handler is removed.
    EXPECT_FALSE(display.pollKey()) << "nothing reaches the buffer while the handler is in";
    machine.releaseAfter(0, vga::scanEscape);
    display.pumpKeys();
    EXPECT_FALSE(display.keyDown(vga::scanEscape));
    EXPECT_TRUE(display.keyDown(0x48));
    display.removeKeyHandler();
    // Up was not released, so this shows that removing the handler also forgets the held keys.
    EXPECT_FALSE(display.keyDown(0x48));
    auto k = display.pollKey();
    ASSERT_TRUE(k);
    EXPECT_EQ(k->character, 'a');
}

TEST_F(VgaTest, CircleFloodFillAndPixelReadStayInsideTheOutlineAndTheScreen) {
    display.setGraphicsMode();
    display.circle(10, 10, 5, 4);
    // Fill and border are the same colour, so the fill stops at the outline just drawn and the
    // disc becomes one solid colour.
    display.floodFill(10, 10, 4, 4);
    EXPECT_EQ(display.pixel(10, 10), 4);
    EXPECT_EQ(display.pixel(15, 10), 4);
    EXPECT_EQ(display.pixel(16, 10), 0);
    // (14, 14) lies 4 across and 4 down from the centre, a distance of about 5.7 against a radius
    // of 5.
    EXPECT_EQ(display.pixel(14, 14), 0) << "the corner outside the circle stays empty";
    display.putPixel(-1, 0, 9);
    // Unclipped, this would be offset 199 * 320 + 320 = 64000, one past the frame and the same
    // offset as pixel (0, 200), which is read below.
    display.putPixel(320, 199, 9);
    EXPECT_EQ(display.pixel(-1, 0), 0);
    EXPECT_EQ(display.pixel(0, 200), 0);
    // A circle cut by the screen edge still fills only its inside.
    display.circle(0, 100, 20, 5);
    // The centre is on column 0, so the left half of the outline is off the screen and the screen
    // edge has to bound the fill there.
    display.floodFill(1, 100, 5, 5);
    EXPECT_EQ(display.pixel(0, 100), 5);
    EXPECT_EQ(display.pixel(19, 100), 5);
    EXPECT_EQ(display.pixel(21, 100), 0);
    // Half a disc of radius 20 is about 628 pixels, so 700 leaves room for the outline, while a
    // fill that leaked out would cover far more.
    int filled = 0;
    for (int i = 0; i < vga::frameBytes; ++i) filled += display.frame()[i] == 5;
    EXPECT_LT(filled, 700);  // about half of a disc of radius 20
}

}  // namespace
