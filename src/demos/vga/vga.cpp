/*
 * Emulates the display and keyboard in plain arrays and hands the result to the platform. Drawing,
 * port writes and text output change vram_, palette_, crtc_ and text_; present() later turns them
 * into colour indices through render() and sends the palette if paletteChanged_ is set, so code
 * that alters palette_ must see that the flag gets set. Queued key events pass through takeEvent,
 * where handlerInstalled_ decides between the key buffer and the held-key tables.
 */
#include "demos/vga/vga.h"

#include "demos/vga/font.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace vga {

namespace {

constexpr std::uint8_t graphicsMaxScanLine = 0x41;  // line-compare bit 9, two lines per row
constexpr std::uint8_t textMaxScanLine = 0x4F;      // sixteen lines per character row

// Keys that put nothing into the key buffer on their own.
bool isModifier(std::uint8_t scanCode) {
    switch (scanCode) {
    case 0x1D:  // control
    case 0x2A:  // left shift
    case 0x36:  // right shift
    case 0x38:  // alt
    case 0x3A:  // caps lock
    case 0x45:  // num lock
    case 0x46:  // scroll lock
        return true;
    default:
        return false;
    }
}

std::array<Rgb6, 256> makeDefaultPalette() {
    std::array<Rgb6, 256> p{};
    const std::uint8_t ega[16][3] = {{0, 0, 0},    {0, 0, 42},   {0, 42, 0},   {0, 42, 42},
                                     {42, 0, 0},   {42, 0, 42},  {42, 21, 0},  {42, 42, 42},
                                     {21, 21, 21}, {21, 21, 63}, {21, 63, 21}, {21, 63, 63},
                                     {63, 21, 21}, {63, 21, 63}, {63, 63, 21}, {63, 63, 63}};
    for (int i = 0; i < 16; ++i) p[std::size_t(i)] = {ega[i][0], ega[i][1], ega[i][2]};
    const std::uint8_t greys[16] = {0, 5, 8, 11, 14, 17, 20, 24, 28, 32, 36, 40, 45, 50, 56, 63};
    for (int i = 0; i < 16; ++i) p[std::size_t(16 + i)] = {greys[i], greys[i], greys[i]};
    // 24 hues around the colour wheel, as indices into five levels per band.
    const std::uint8_t hue[24][3] = {
        {0, 0, 4}, {1, 0, 4}, {2, 0, 4}, {3, 0, 4}, {4, 0, 4}, {4, 0, 3}, {4, 0, 2}, {4, 0, 1},
        {4, 0, 0}, {4, 1, 0}, {4, 2, 0}, {4, 3, 0}, {4, 4, 0}, {3, 4, 0}, {2, 4, 0}, {1, 4, 0},
        {0, 4, 0}, {0, 4, 1}, {0, 4, 2}, {0, 4, 3}, {0, 4, 4}, {0, 3, 4}, {0, 2, 4}, {0, 1, 4}};
    // Three brightnesses, each with high, medium and low saturation.
    const std::uint8_t levels[9][5] = {{0, 16, 31, 47, 63},  {31, 39, 47, 55, 63},
                                       {45, 49, 54, 58, 63}, {0, 7, 14, 21, 28},
                                       {14, 17, 21, 24, 28}, {20, 22, 24, 26, 28},
                                       {0, 4, 8, 12, 16},    {8, 10, 12, 14, 16},
                                       {11, 12, 13, 15, 16}};
    // The nine bands of 24 hues take entries 32..247. Band 1, hue 8 is entry 32 + 24 + 8 = 64: its
    // level indices 4, 0, 0 select 63, 31, 31, a pale red.
    for (int band = 0; band < 9; ++band)
        for (int h = 0; h < 24; ++h)
            p[std::size_t(32 + 24 * band + h)] = {levels[band][hue[h][0]], levels[band][hue[h][1]],
                                                  levels[band][hue[h][2]]};
    return p;  // 248..255 stay black
}

}  // namespace

const std::array<Rgb6, 256>& defaultPalette() {
    static const std::array<Rgb6, 256> palette = makeDefaultPalette();
    return palette;
}

Vga::Vga(platform::Platform& platform) : platform_(platform) { setTextMode(); }

// mode_ must be set before this call, since renderWidth() depends on it. Raising the flag makes
// the next present() send all 256 colours again.
void Vga::switchPlatformMode() {
    platform_.setMode(renderWidth(), renderHeight());
    paletteChanged_ = true;
}

void Vga::setGraphicsMode() {
    mode_ = Mode::Graphics;
    vram_.fill(0);
    palette_ = defaultPalette();
    crtc_.fill(0);
    crtc_[crtcMaxScanLine] = graphicsMaxScanLine;
    // Drops a colour that was sent or read in part, so the next data-port access starts with red.
    dacWritePhase_ = dacReadPhase_ = 0;
    switchPlatformMode();
}

void Vga::setTextMode() {
    mode_ = Mode::Text;
    palette_ = defaultPalette();
    crtc_.fill(0);
    crtc_[crtcMaxScanLine] = textMaxScanLine;
    dacWritePhase_ = dacReadPhase_ = 0;
    // Has to come before clearText(), which takes the background of the blanks from attribute_.
    attribute_ = 0x07;
    clearText();
    switchPlatformMode();
}

// --- Graphics ---------------------------------------------------------------------

void Vga::putPixel(int x, int y, std::uint8_t colour) {
    if (x < 0 || x >= screenWidth || y < 0 || y >= screenHeight) return;
    vram_[std::size_t(x + screenWidth * y)] = colour;
}

std::uint8_t Vga::pixel(int x, int y) const {
    if (x < 0 || x >= screenWidth || y < 0 || y >= screenHeight) return 0;
    return vram_[std::size_t(x + screenWidth * y)];
}

void Vga::circle(int cx, int cy, int r, std::uint8_t colour) {
    if (r < 0) return;
    // Each step is mirrored into eight points, and putPixel clips them one by one, so a circle may
    // lie partly or wholly off the screen. Points that coincide, as at y = 0, are just written
    // again.
    midpointCircle(r, [&](int x, int y) {
        putPixel(cx + x, cy + y, colour);
        putPixel(cx - x, cy + y, colour);
        putPixel(cx + x, cy - y, colour);
        putPixel(cx - x, cy - y, colour);
        putPixel(cx + y, cy + x, colour);
        putPixel(cx - y, cy + x, colour);
        putPixel(cx + y, cy - x, colour);
        putPixel(cx - y, cy - x, colour);
    });
}

void Vga::floodFill(int x, int y, std::uint8_t colour, std::uint8_t border) {
    // Pixels that already have the fill colour count as closed. This is what ends the fill, as no
    // pixel is filled twice; it also means that a start on the fill colour does nothing and that
    // such pixels act as a border.
    auto open = [&](int px, int py) {
        if (px < 0 || px >= screenWidth || py < 0 || py >= screenHeight) return false;
        const std::uint8_t c = vram_[std::size_t(px + screenWidth * py)];
        return c != border && c != colour;
    };
    if (!open(x, y)) return;
    // Span fill with an explicit stack: no recursion however large the area.
    std::vector<std::pair<int, int>> stack{{x, y}};
    while (!stack.empty()) {
        auto [sx, sy] = stack.back();
        stack.pop_back();
        // A span filled after this seed was pushed may have covered it already.
        if (!open(sx, sy)) continue;
        int left = sx, right = sx;
        while (open(left - 1, sy)) --left;
        while (open(right + 1, sy)) ++right;
        for (int px = left; px <= right; ++px) vram_[std::size_t(px + screenWidth * sy)] = colour;
        // One seed per open run is enough, because the span is widened when the seed is popped:
        // open pixels at 3..5 and 8..9 push 3 and 8. Looking just at left..right keeps the fill
        // from leaking through diagonal gaps.
        for (int ny : {sy - 1, sy + 1}) {
            bool inRun = false;
            for (int px = left; px <= right; ++px) {
                const bool o = open(px, ny);
                if (o && !inRun) stack.emplace_back(px, ny);
                inRun = o;
            }
        }
    }
}

// --- Ports ------------------------------------------------------------------------

void Vga::out(std::uint16_t port, int value) {
    const auto byte = std::uint8_t(value & 0xFF);
    switch (port) {
    case dacWriteIndexPort:
        dacWriteIndex_ = byte;
        dacWritePhase_ = 0;
        break;
    case dacReadIndexPort:
        dacReadIndex_ = byte;
        dacReadPhase_ = 0;
        break;
    case dacDataPort:
        // The latch holds the first two components, so palette_ never contains a half-sent colour.
        // The mask drops the upper bits instead of clamping: 64 is stored as 0.
        dacLatch_[std::size_t(dacWritePhase_)] = byte & 63;
        if (++dacWritePhase_ == 3) {
            palette_[std::size_t(dacWriteIndex_)] = {dacLatch_[0], dacLatch_[1], dacLatch_[2]};
            paletteChanged_ = true;
            dacWriteIndex_ = (dacWriteIndex_ + 1) & 255;
            dacWritePhase_ = 0;
        }
        break;
    case crtcIndexPort:
        crtcIndex_ = byte & 31;
        break;
    case crtcDataPort:
        crtc_[std::size_t(crtcIndex_)] = byte;
        break;
    default:
        break;  // nothing else is wired
    }
}

std::uint8_t Vga::in(std::uint16_t port) {
    switch (port) {
    case dacWriteIndexPort:
        return std::uint8_t(dacWriteIndex_);
    case dacDataPort: {
        // Reads come from palette_ and not from the latch, so a colour still being sent is not
        // seen here.
        const Rgb6& c = palette_[std::size_t(dacReadIndex_)];
        const std::uint8_t v = dacReadPhase_ == 0 ? c.r : dacReadPhase_ == 1 ? c.g : c.b;
        if (++dacReadPhase_ == 3) {
            dacReadIndex_ = (dacReadIndex_ + 1) & 255;
            dacReadPhase_ = 0;
        }
        return v;
    }
    case crtcIndexPort:
        return std::uint8_t(crtcIndex_);
    case crtcDataPort:
        return crtc_[std::size_t(crtcIndex_)];
    default:
        return 0xFF;  // an unwired port reads all ones
    }
}

// Writing the index first restarts the triple, so a colour left unfinished on the data port cannot
// shift these components. Afterwards the write index stands at the following entry, with 255
// wrapping to 0.
void Vga::setPaletteEntry(int index, int r, int g, int b) {
    out(dacWriteIndexPort, index);
    out(dacDataPort, r);
    out(dacDataPort, g);
    out(dacDataPort, b);
}

// The low five bits hold the line count less one: 0x41 gives 1 + 1 = 2, and 0xC1 gives 4 with the
// doubling bit. The result is at least 1, so render() can divide by it.
int Vga::scanLinesPerRow() const {
    const std::uint8_t reg = crtc_[crtcMaxScanLine];
    return ((reg & 31) + 1) * ((reg & 0x80) ? 2 : 1);
}

// --- Text ---------------------------------------------------------------------------

void Vga::clearText() {
    const Cell blank{' ', std::uint8_t((attribute_ & 0xF0) | 0x07)};
    text_.fill(blank);
    cursorRow_ = cursorColumn_ = 0;
}

void Vga::setTextColour(int foreground, int background) {
    attribute_ = std::uint8_t((foreground & 15) | (background & 15) << 4);
}

void Vga::newLine() {
    cursorColumn_ = 0;
    if (++cursorRow_ == textRows) {
        // Rows 1..24 move up over rows 0..23; the ranges overlap, hence memmove. The freed row is
        // blanked in light grey on black whatever the current colours are, and the cursor stays on
        // the last row.
        std::memmove(text_.data(), text_.data() + textColumns,
                     sizeof(Cell) * textColumns * (textRows - 1));
        std::fill(text_.end() - textColumns, text_.end(), Cell{' ', 0x07});
        cursorRow_ = textRows - 1;
    }
}

// The cursor stays inside the grid between characters, which keeps the cell index valid. Filling
// the last cell of the bottom row therefore scrolls at once. Control characters get no special
// treatment: a line feed is stored as a character cell.
void Vga::print(std::string_view s) {
    for (char ch : s) {
        text_[std::size_t(cursorRow_ * textColumns + cursorColumn_)] = {std::uint8_t(ch), attribute_};
        if (++cursorColumn_ == textColumns) newLine();
    }
}

void Vga::printLine(std::string_view s) {
    print(s);
    newLine();
}

// --- Showing ------------------------------------------------------------------------

void Vga::render(std::uint8_t* out) const {
    if (mode_ == Mode::Graphics) {
        const int perRow = scanLinesPerRow();
        for (int line = 0; line < scanLines; ++line) {
            const int row = line / perRow;
            std::uint8_t* dst = out + std::size_t(line) * screenWidth;
            if (row < screenHeight)
                std::memcpy(dst, vram_.data() + std::size_t(row) * screenWidth, screenWidth);
            else
                std::memset(dst, 0, screenWidth);  // past the frame buffer's 200 rows
        }
        return;
    }
    const auto& font = textFont();
    const int width = textColumns * 8;
    for (int row = 0; row < textRows; ++row)
        for (int col = 0; col < textColumns; ++col) {
            const Cell cell = text_[std::size_t(row * textColumns + col)];
            const auto& glyph = font[cell.character];
            const std::uint8_t fg = cell.attribute & 15, bg = cell.attribute >> 4;
            for (int gy = 0; gy < 16; ++gy) {
                // Top scan line gy of the cell, in a picture 640 wide: row 1, column 2, gy 3
                // starts at (16 + 3) * 640 + 16 = 12176.
                std::uint8_t* dst = out + std::size_t(row * 16 + gy) * width + std::size_t(col) * 8;
                const std::uint8_t bits = glyph[std::size_t(gy)];
                for (int gx = 0; gx < 8; ++gx) dst[gx] = (bits & (0x80 >> gx)) ? fg : bg;
            }
        }
}

void Vga::present() {
    // The platform's size may no longer match this mode. It has to be corrected before render()
    // writes, because the frame must have the size render() fills.
    if (platform_.width() != renderWidth() || platform_.height() != renderHeight())
        switchPlatformMode();
    render(platform_.frame());
    if (paletteChanged_) {
        for (int i = 0; i < 256; ++i) {
            const Rgb6& c = palette_[std::size_t(i)];
            platform_.setPalette(i, expand6(c.r), expand6(c.g), expand6(c.b));
        }
        paletteChanged_ = false;
    }
    platform_.markChanged();
    platform_.present();
}

// --- Keyboard -----------------------------------------------------------------------

void Vga::takeEvent(const platform::KeyEvent& event) {
    // A release clears keyDown_ but leaves pressedSince_ set, so takePress() still reports a key
    // that went down and up between two looks. The mask keeps the index within the 128 flags.
    if (handlerInstalled_) {
        keyDown_[std::size_t(event.scanCode & 127)] = event.pressed;
        if (event.pressed) pressedSince_[std::size_t(event.scanCode & 127)] = true;
        return;
    }
    if (event.pressed && !isModifier(event.scanCode)) keyBuffer_.push_back(event);
}

void Vga::pumpKeys() {
    platform::KeyEvent event;
    while (platform_.pollKey(event)) takeEvent(event);
}

std::optional<platform::KeyEvent> Vga::pollKey() {
    pumpKeys();
    if (handlerInstalled_ || keyBuffer_.empty()) return std::nullopt;
    const platform::KeyEvent key = keyBuffer_.front();
    keyBuffer_.pop_front();
    return key;
}

// Presents first, so the latest picture is on show during the wait. With the handler installed,
// releases and modifiers met while waiting still update the tables; without it they are dropped,
// and a counting press is returned directly without entering the buffer.
platform::KeyEvent Vga::waitKey() {
    present();
    for (;;) {
        if (!handlerInstalled_ && !keyBuffer_.empty()) {
            const platform::KeyEvent key = keyBuffer_.front();
            keyBuffer_.pop_front();
            return key;
        }
        const platform::KeyEvent event = platform_.waitKey();
        const bool counts = event.pressed && !isModifier(event.scanCode);
        if (handlerInstalled_) {
            takeEvent(event);
            if (counts) return event;
        } else if (counts) {
            return event;
        }
    }
}

void Vga::installKeyHandler() {
    pumpKeys();  // keys typed before it belong to the buffer
    handlerInstalled_ = true;
    keyDown_.fill(false);
    pressedSince_.fill(false);
}

// Clears both tables because nothing updates them without the handler, and a key held at this
// moment would otherwise read as down. Keys buffered before the handler was installed become
// available to pollKey() again.
void Vga::removeKeyHandler() {
    handlerInstalled_ = false;
    keyDown_.fill(false);
    pressedSince_.fill(false);
}

}  // namespace vga
