/*
 * Paints the icon in code as indices into a sixteen-colour palette. drawIcon() lays its shapes on
 * a local Picture from back to front (sky, hill, castle, banner), and later calls cover earlier
 * ones, so their order matters.
 */
#include "platform/icon.h"

namespace platform {

const std::uint8_t kIconPalette[16][3] = {
    {0, 0, 0},       {0, 0, 170},     {0, 170, 0},     {0, 170, 170}, {170, 0, 0},     {170, 0, 170},
    {170, 85, 0},    {170, 170, 170}, {85, 85, 85},    {85, 85, 255}, {85, 255, 85},   {85, 255, 255},
    {255, 85, 85},   {255, 85, 255},  {255, 255, 85},  {255, 255, 255}};

namespace {

constexpr int N = kIconSize;

enum : std::uint8_t { Black = 0, Blue = 1, Green = 2, Red = 4, Brown = 6, LightGrey = 7, DarkGrey = 8,
                      LightBlue = 9, LightGreen = 10, LightRed = 12, Yellow = 14, White = 15 };

struct Picture {
    IconPicture px{};
    void set(int x, int y, int c) {
        // Points outside the picture are dropped, which lets callers pass coordinates that miss
        // it.
        if (x >= 0 && x < N && y >= 0 && y < N) px[y][x] = static_cast<std::uint8_t>(c);
    }
    void box(int x1, int y1, int x2, int y2, int c) {
        for (int y = y1; y <= y2; ++y)
            for (int x = x1; x <= x2; ++x) set(x, y, c);
    }
};

}  // namespace

IconPicture drawIcon() {
    Picture p;
    // Dusk: dark blue above, blue lower down, a band of light near the horizon.
    p.box(0, 0, N - 1, 13, Blue);
    for (int y = 14; y < 22; ++y)
        for (int x = 0; x < N; ++x) p.set(x, y, (x + y) % 2 ? LightBlue : Blue);
    // Covers the top six rows of the blue laid down before; row 6 then alternates the two colours
    // to soften the edge.
    p.box(0, 0, N - 1, 5, Black);
    for (int x = 0; x < N; ++x) p.set(x, 6, x % 2 ? Blue : Black);
    p.set(5, 3, White);
    p.set(26, 2, White);
    p.set(20, 5, Yellow);
    // The hill.
    for (int x = 0; x < N; ++x) {
        const int d = x - 16;
        // A parabola in integer steps: the top is row 21 at x 16 and sinks to row 27 at x 0, where
        // 256 / 40 gives 6.
        const int top = 21 + d * d / 40;
        for (int y = top; y < N; ++y) p.set(x, y, y == top ? LightGreen : ((x + y) % 3 ? Green : Brown));
    }
    // Curtain wall with battlements, a gate, the keep with its own merlons.
    p.box(7, 16, 24, 23, LightGrey);
    for (int x = 7; x <= 24; x += 2) p.set(x, 15, LightGrey);
    p.box(12, 8, 19, 16, LightGrey);
    for (int x = 12; x <= 19; x += 2) p.set(x, 7, LightGrey);
    for (int y = 8; y <= 23; ++y) {
        // Above row 16 the y of -1 makes set() drop the point, so this edge shades only the wall
        // while the next one also runs up the keep.
        p.set(7, y > 15 ? y : -1, DarkGrey);
        p.set(19, y, DarkGrey);
    }
    p.box(14, 19, 17, 23, Black);
    p.box(15, 18, 16, 18, Black);
    p.set(15, 11, Yellow);
    p.set(9, 18, Yellow);
    p.set(22, 18, Yellow);
    // The banner on its pole.
    p.box(16, 1, 16, 6, DarkGrey);
    p.box(17, 1, 21, 3, Red);
    p.box(17, 2, 19, 2, LightRed);
    return p.px;
}


}  // namespace platform
