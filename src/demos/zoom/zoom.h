// zumfa: an endless zoom into a disc made of small discs. The disc is sampled
// once from the screen; every frame redraws it from its own points at a larger
// scale into an off-screen buffer, which is then shown whole.
#pragma once

#include "demos/vga/vga.h"

#include <array>
#include <cstdint>
#include <vector>

namespace zoom {

struct Point {
    std::int16_t dx = 0, dy = 0;
    bool operator==(const Point&) const = default;
};

constexpr int maxPoints = 10001;

struct Zoom {
    std::vector<Point> pointList;                      // pointCount = pointList.size()
    std::array<std::uint8_t, vga::frameBytes> frameBuffer2{};
};

// The off-screen buffer's drawing, clipped to 320 × 200: centres far outside
// the picture are fine.
void fillBuffer(Zoom& z, std::uint8_t colour);
void copyBufferToScreen(const Zoom& z, vga::Vga& display);
void drawDisc(Zoom& z, int x, int y, int r, std::uint8_t colour);
void drawRing(Zoom& z, int x, int y, int r, std::uint8_t colour);

// Draws the red disc on the display and collects the offsets of its pixels,
// column by column.
void collectDisc(Zoom& z, vga::Vga& display);
// The zoom parameters 1.3, 1.4 … (single steps of 0.1), the last just below 4.
std::vector<float> zoomSteps();
// Draws the disc of small discs for zoom parameter s into the buffer.
void drawZoomFrame(Zoom& z, float s);
// Waits until more than `seconds` have passed since `start` on the clock of
// seconds since midnight, across midnight too; keys are taken meanwhile.
void waitSince(vga::Vga& display, double start, double seconds);

// The whole program: title page, disc, zoom until Esc.
void runZumfa(vga::Vga& display);

}  // namespace zoom
