/*
 * Samples a filled disc from the screen once, then shows it at growing scales with each sampled
 * pixel redrawn as a small disc. runZumfa drives it: collectDisc fills pointList, then each frame
 * draws those points into frameBuffer2, waits out its time slot, copies the buffer to the display
 * and clears it. After the largest scale the loop starts again at the smallest, until Escape is
 * seen.
 */
#include "demos/zoom/zoom.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace zoom {

namespace {

constexpr int width = vga::screenWidth;
constexpr int height = vga::screenHeight;
constexpr double secondsPerDay = 86400.0;

// In the default rounding mode ties go to the even neighbour: 2.5 gives 2, 3.5 gives 4. The clamp
// must precede the cast, because converting a float outside the int16 range is undefined.
std::int16_t roundEven(float v) {
    const float r = std::nearbyint(v);
    return std::int16_t(std::clamp(r, -32768.0f, 32767.0f));
}

// Both ends are inclusive: x0 = -3, x1 = 4 is clipped to 0 to 4 and sets five bytes. A span wholly
// beside the picture ends with x0 > x1 and writes nothing.
void span(Zoom& z, int x0, int x1, int y, std::uint8_t colour) {
    if (y < 0 || y >= height) return;
    x0 = std::max(x0, 0);
    x1 = std::min(x1, width - 1);
    if (x0 > x1) return;
    std::memset(z.frameBuffer2.data() + y * width + x0, colour, std::size_t(x1 - x0 + 1));
}

void plot(Zoom& z, int x, int y, std::uint8_t colour) {
    if (x < 0 || x >= width || y < 0 || y >= height) return;
    z.frameBuffer2[std::size_t(y * width + x)] = colour;
}

// Tests the bounding box, so a circle just past a corner may get through; span and plot clip
// whatever remains.
bool offScreen(int x, int y, int r) {
    return x + r < 0 || x - r >= width || y + r < 0 || y - r >= height;
}

}  // namespace

void fillBuffer(Zoom& z, std::uint8_t colour) { z.frameBuffer2.fill(colour); }

void copyBufferToScreen(const Zoom& z, vga::Vga& display) {
    std::memcpy(display.frame(), z.frameBuffer2.data(), z.frameBuffer2.size());
}

// Both circles follow the midpoint rasterisation of the display's own circle,
// so a disc covers exactly its ring and what lies inside it.
void drawDisc(Zoom& z, int cx, int cy, int r, std::uint8_t colour) {
    if (r < 0 || offScreen(cx, cy, r)) return;
    vga::midpointCircle(r, [&](int x, int y) {
        span(z, cx - x, cx + x, cy + y, colour);
        span(z, cx - x, cx + x, cy - y, colour);
        span(z, cx - y, cx + y, cy + x, colour);
        span(z, cx - y, cx + y, cy - x, colour);
    });
}

void drawRing(Zoom& z, int cx, int cy, int r, std::uint8_t colour) {
    if (r < 0 || offScreen(cx, cy, r)) return;
    vga::midpointCircle(r, [&](int x, int y) {
        plot(z, cx + x, cy + y, colour);
        plot(z, cx - x, cy + y, colour);
        plot(z, cx + x, cy - y, colour);
        plot(z, cx - x, cy - y, colour);
        plot(z, cx + y, cy + x, colour);
        plot(z, cx - y, cy + x, colour);
        plot(z, cx + y, cy - x, colour);
        plot(z, cx - y, cy - x, colour);
    });
}

void collectDisc(Zoom& z, vga::Vga& display) {
    display.circle(159, 99, 25, 4);
    display.floodFill(159, 99, 4, 4);
    z.pointList.clear();
    // The window reaches 52 columns and 44 rows from the centre, well beyond the radius of 25. Its
    // 105 × 89 = 9345 pixels stay below maxPoints.
    for (int x = 107; x <= 211; ++x)
        for (int y = 55; y <= 143; ++y)
            if (display.pixel(x, y) == 4 && int(z.pointList.size()) < maxPoints)
                z.pointList.push_back({std::int16_t(x - 159), std::int16_t(y - 99)});
}

std::vector<float> zoomSteps() {
    std::vector<float> steps;
    for (float s = 1.3f; s <= 4.0f; s += 0.1f) steps.push_back(s);
    return steps;
}

void drawZoomFrame(Zoom& z, float s) {
    // For s = 3 the scale is 27 and r is 3: a point with dx = 5 lands at x = 5 * 27 + 159 = 294,
    // 27 pixels from its neighbour.
    const float scale = std::pow(s, s);
    const int r = roundEven(scale / 9.0f);
    for (const Point& pt : z.pointList) {
        const int x = roundEven(float(pt.dx) * scale + 159.0f);
        const int y = roundEven(float(pt.dy) * scale + 99.0f);
        drawDisc(z, x, y, r, 2);
        drawRing(z, x, y, r, 2);
        // Centred about one pixel further left, this ring widens the small disc on that side.
        drawRing(z, roundEven(float(pt.dx) * scale + 158.0f), y, r, 2);
    }
}

void waitSince(vga::Vga& display, double start, double seconds) {
    for (;;) {
        display.pumpKeys();
        double elapsed = display.clock() - start;
        // The clock starts again at 0 at midnight; a wait begun just before it
        // ends on time instead of a day later.
        if (elapsed < 0) elapsed += secondsPerDay;
        if (elapsed > seconds) return;
        // Short naps keep pumpKeys running; the extra 0.1 ms helps the last one get past the
        // strict comparison above.
        display.sleep(std::min(seconds - elapsed, 0.005) + 1e-4);
    }
}

void runZumfa(vga::Vga& display) {
    display.clearText();
    display.setTextColour(4);
    display.printLine(" KLOMP WIDGET");
    display.printLine("--------------");
    display.printLine();
    display.setTextColour(15);
    display.printLine("This is a weird program where it zooms into a circle");
    display.printLine("which is made up of many tiny circles until you see that those");
    display.printLine("tiny circles are made up of ultra tiny circles and it goes on forever");
    display.printLine();
    display.setTextColour(2);
    display.printLine("A demo shipped with Vardanex, a new port by the Vardanex team (C++20, SDL2).");
    display.waitKey();

    display.installKeyHandler();
    display.setGraphicsMode();
    Zoom z;
    collectDisc(z, display);
    display.present();

    const std::vector<float> steps = zoomSteps();
    for (;;) {
        for (float s : steps) {
            // Taken before drawing, so the drawing time counts towards the frame's 0.1 s.
            const double t0 = display.clock();
            // A press that came and went since the last frame counts too:
            // a quick tap must not be lost between two looks at the table.
            if (display.takePress(vga::scanEscape) || display.keyDown(vga::scanEscape)) {
                display.removeKeyHandler();
                display.setTextMode();
                display.present();
                return;
            }
            drawZoomFrame(z, s);
            waitSince(display, t0, 0.1);
            copyBufferToScreen(z, display);
            display.present();
            fillBuffer(z, 0);
        }
    }
}

}  // namespace zoom
