// The display the demos were written for, emulated over the platform: the
// 320 × 200 × 256-colour graphics mode with its palette ports and CRT
// controller, the 80 × 25 colour text mode, the keyboard (the BIOS key buffer,
// or a handler keeping a table of held keys) and the clock.
//
// The demos write the frame buffer and the ports exactly as they would on the
// machine; present() turns the emulated state into the platform's picture once
// per frame. The graphics mode is shown as 400 scan lines (each row is repeated
// by the CRT controller's maximum-scan-line setting), the text mode as 640 × 400
// pixels; the platform stretches either to 4:3.
#pragma once

#include "platform/platform.h"

#include <array>
#include <cstdint>
#include <deque>
#include <optional>
#include <string_view>

namespace vga {

constexpr int screenWidth = 320;
constexpr int screenHeight = 200;
constexpr int frameBytes = screenWidth * screenHeight;
constexpr int scanLines = 400;  // both modes are 400 lines high on the monitor
constexpr int textColumns = 80;
constexpr int textRows = 25;

// Ports.
constexpr std::uint16_t dacReadIndexPort = 0x3C7;   // write: index to read from
constexpr std::uint16_t dacWriteIndexPort = 0x3C8;  // write: index to write to
constexpr std::uint16_t dacDataPort = 0x3C9;        // r, g, b in turn
constexpr std::uint16_t crtcIndexPort = 0x3D4;
constexpr std::uint16_t crtcDataPort = 0x3D5;
constexpr int crtcMaxScanLine = 9;

// Scan codes the demos look at.
constexpr int scanEscape = 0x01;

struct Rgb6 {
    std::uint8_t r = 0, g = 0, b = 0;  // 0..63 each
    bool operator==(const Rgb6&) const = default;
};

// The default palette of the 256-colour mode: the 16 text colours, a grey
// ramp, three bands of 72 hues, black.
const std::array<Rgb6, 256>& defaultPalette();
// 6-bit component to the platform's 8 bits (63 → 255).
constexpr std::uint8_t expand6(std::uint8_t c) {
    return std::uint8_t(((c & 63) << 2) | ((c & 63) >> 4));
}

// The midpoint rasterisation of a circle of radius r >= 0: calls
// octants(x, y) for each step, x falling from r and y rising from 0 while
// x >= y; the eight points (±x, ±y) and (±y, ±x) about the centre are the
// circle. The display's circle and the zoom's rings and discs all step this way.
template <typename Octants>
void midpointCircle(int r, Octants&& octants) {
    int x = r, y = 0, err = 1 - r;
    while (x >= y) {
        octants(x, y);
        ++y;
        if (err < 0) {
            err += 2 * y + 1;
        } else {
            --x;
            err += 2 * (y - x) + 1;
        }
    }
}

class Vga {
public:
    enum class Mode { Text, Graphics };

    // Starts in the 80 × 25 text mode, cleared, as the programs found it.
    explicit Vga(platform::Platform& platform);

    platform::Platform& platform() { return platform_; }
    Mode mode() const { return mode_; }

    // --- Modes -----------------------------------------------------------------
    // 320 × 200 × 256: frame buffer cleared to 0, default palette, each row two
    // scan lines high.
    void setGraphicsMode();
    // 80 × 25 text: cleared to blanks in light grey on black, default palette,
    // cursor at the top left.
    void setTextMode();

    // --- Graphics frame buffer ----------------------------------------------------
    // The pixel at column x, row y is byte x + 320 × y.
    std::uint8_t* frame() { return vram_.data(); }
    const std::uint8_t* frame() const { return vram_.data(); }
    // Pixel access clipped to the screen: outside it writes nothing and reads 0.
    void putPixel(int x, int y, std::uint8_t colour);
    std::uint8_t pixel(int x, int y) const;
    // A circle outline of radius r around (x, y) (midpoint rasterisation).
    void circle(int x, int y, int r, std::uint8_t colour);
    // Fills the area around (x, y) that is bounded by pixels of `border`
    // (4-connected), starting only if (x, y) is not of the border colour.
    void floodFill(int x, int y, std::uint8_t colour, std::uint8_t border);

    // --- Ports -----------------------------------------------------------------------
    // Only the low byte of a value reaches a port. The palette's data port takes
    // 6-bit components (the upper two bits are ignored); a colour is stored when
    // its third component arrives, and the index then moves to the next entry
    // (255 wraps to 0). Reads of the data port work the same way from the read
    // index. The CRT controller's registers are read and written through its
    // index and data ports.
    void out(std::uint16_t port, int value);
    std::uint8_t in(std::uint16_t port);
    // Sends `index` to the palette's write-index port and then r, g and b to its
    // data port.
    void setPaletteEntry(int index, int r, int g, int b);
    Rgb6 paletteEntry(int index) const { return palette_[std::size_t(index & 255)]; }
    std::uint8_t crtcRegister(int index) const { return crtc_[std::size_t(index & 31)]; }
    // How many of the 400 scan lines one frame-buffer row takes (maximum scan
    // line + 1, doubled when the register's double-scan bit is set).
    int scanLinesPerRow() const;

    // --- Text mode --------------------------------------------------------------------
    // Clears the text screen in the current background and homes the cursor.
    void clearText();
    // Foreground 0..15, background 0..15.
    void setTextColour(int foreground, int background = 0);
    // Prints at the cursor in the current colours; the cursor wraps to the next
    // row at once after column 80 and the screen scrolls up below row 25.
    void print(std::string_view text);
    void printLine(std::string_view text = {});
    struct Cell {
        std::uint8_t character = ' ';
        std::uint8_t attribute = 0x07;  // foreground | background << 4
    };
    Cell textCell(int row, int column) const {  // 0-based
        return text_[std::size_t(row * textColumns + column)];
    }
    int cursorRow() const { return cursorRow_; }        // 0-based
    int cursorColumn() const { return cursorColumn_; }  // 0-based

    // --- Showing -------------------------------------------------------------------------
    // Shows the current mode's picture with the current palette, paced to the
    // display's refresh. The demos call it once per frame.
    void present();
    // The picture present() would show (graphics: 320 × 400 scan lines; text:
    // 640 × 400), as colour indices into `out` (renderWidth() × renderHeight()).
    void render(std::uint8_t* out) const;
    int renderWidth() const { return mode_ == Mode::Text ? textColumns * 8 : screenWidth; }
    int renderHeight() const { return scanLines; }

    // --- Keyboard ----------------------------------------------------------------------
    // Takes the next key press from the key buffer without waiting; none while
    // the held-key handler is installed (it replaces the buffer).
    std::optional<platform::KeyEvent> pollKey();
    // Sleeps until a key is pressed and takes it (from the buffer first).
    // Releases and lone shift/control/alt presses do not count.
    platform::KeyEvent waitKey();
    // The held-key handler: while installed, every press sets and every release
    // clears the flag of its scan code, and nothing goes to the key buffer.
    void installKeyHandler();
    void removeKeyHandler();
    bool keyHandlerInstalled() const { return handlerInstalled_; }
    bool keyDown(int scanCode) const { return keyDown_[std::size_t(scanCode & 127)]; }
    // Whether the key went down since the last call for it (held or not by
    // now), and forgets it: a tap between two looks is still seen once.
    bool takePress(int scanCode) {
        const bool was = pressedSince_[std::size_t(scanCode & 127)];
        pressedSince_[std::size_t(scanCode & 127)] = false;
        return was;
    }
    // Takes every event the platform has queued into the buffer or the table.
    void pumpKeys();

    // --- Clock ----------------------------------------------------------------------------
    double clock() { return platform_.secondsSinceMidnight(); }
    void sleep(double seconds) { platform_.sleep(seconds); }

private:
    void takeEvent(const platform::KeyEvent& event);
    void switchPlatformMode();
    void newLine();

    platform::Platform& platform_;
    Mode mode_ = Mode::Text;
    std::array<std::uint8_t, 65536> vram_{};  // the 64 KB window; 64000 bytes show
    std::array<Rgb6, 256> palette_{};
    bool paletteChanged_ = true;
    int dacWriteIndex_ = 0, dacWritePhase_ = 0;
    int dacReadIndex_ = 0, dacReadPhase_ = 0;
    std::array<std::uint8_t, 3> dacLatch_{};
    std::array<std::uint8_t, 32> crtc_{};
    int crtcIndex_ = 0;

    std::array<Cell, textColumns * textRows> text_{};
    int cursorRow_ = 0, cursorColumn_ = 0;
    std::uint8_t attribute_ = 0x07;

    std::deque<platform::KeyEvent> keyBuffer_;
    bool handlerInstalled_ = false;
    std::array<bool, 128> keyDown_{};
    std::array<bool, 128> pressedSince_{};
};

}  // namespace vga
