// The console's drawing on the 640 x 480 surface: points, lines, boxes and
// picture rows, clipped to the surface.
#include "console/console.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

namespace {

// n bytes of one colour. The map's frames and flags are runs of 1 to 21
// pixels, a thousand of them a redraw: a memset call costs more than the
// stores themselves there, so short runs are a few overlapping word stores.
inline void fillRun(std::uint8_t* p, std::size_t n, std::uint8_t colour) {
    const std::uint64_t word = 0x0101010101010101ull * colour;
    auto store8 = [&](std::uint8_t* at) { std::memcpy(at, &word, 8); };
    if (n >= 512) {
        std::memset(p, colour, n);
    } else if (n >= 32) {
        // Blocks of 32, the last one flush with the end.
        for (std::size_t at = 0; at + 32 < n; at += 32)
            for (int i = 0; i < 32; i += 8) store8(p + at + i);
        for (int i = 0; i < 32; i += 8) store8(p + n - 32 + i);
    } else if (n >= 16) {
        store8(p);
        store8(p + 8);
        store8(p + n - 16);
        store8(p + n - 8);
    } else if (n >= 8) {
        store8(p);
        store8(p + n - 8);
    } else if (n >= 4) {
        std::memcpy(p, &word, 4);
        std::memcpy(p + n - 4, &word, 4);
    } else if (n > 0) {
        p[0] = colour;
        p[n / 2] = colour;
        p[n - 1] = colour;
    }
}

// n bytes copied from one row of the surface to another. A picture row of a
// few hundred bytes is copied a few hundred times a redraw; the compiler's own
// expansion of such a copy (a string move instruction) starts slowly on many
// machines, so the row goes in blocks of 32 bytes, the last one flush with the
// end, like fillRun.
inline void copyRun(std::uint8_t* to, const std::uint8_t* from, std::size_t n) {
    auto copy8 = [&](std::size_t at) {
        std::uint64_t word;
        std::memcpy(&word, from + at, 8);
        std::memcpy(to + at, &word, 8);
    };
    if (n >= 32) {
        for (std::size_t at = 0; at + 32 < n; at += 32)
            for (std::size_t i = 0; i < 32; i += 8) copy8(at + i);
        for (std::size_t i = 0; i < 32; i += 8) copy8(n - 32 + i);
    } else if (n >= 8) {
        for (std::size_t at = 0; at + 8 < n; at += 8) copy8(at);
        copy8(n - 8);
    } else {
        for (std::size_t i = 0; i < n; ++i) to[i] = from[i];
    }
}

}  // namespace

// --- Graphics ----------------------------------------------------------------------

void Console::plot(int x, int y, int c) {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return;
    px_[std::size_t(y) * kWidth + std::size_t(x)] = static_cast<std::uint8_t>(c & 15);
    ++drawings_;
    platform_.markChanged();
}

void Console::plotRow(int x, int y, const std::uint8_t* colours, int n) {
    if (y < 0 || y >= kHeight) return;
    const int from = std::max(0, -x), to = std::min(n, kWidth - x);
    if (from >= to) return;
    std::uint8_t* row = px_ + std::size_t(y) * kWidth;
    for (int i = from; i < to; ++i) row[x + i] = static_cast<std::uint8_t>(colours[i] & 15);
    drawings_ += std::size_t(to - from);
    platform_.markChanged();
}

int Console::pixel(int x, int y) const {
    if (x < 0 || y < 0 || x >= kWidth || y >= kHeight) return 0;
    return px_[std::size_t(y) * kWidth + std::size_t(x)];
}

namespace {

// Rows of 32 pixels or more, `end` just past the last row: kept out of the
// narrow boxes' path so that one stays short.
[[gnu::noinline]] void fillWideRows(std::uint8_t* p, std::uint8_t* end, std::size_t n, std::uint8_t colour) {
    for (; p < end; p += Console::kWidth) fillRun(p, n, colour);
}

}  // namespace

void Console::fillOnSurface(int left, int top, int right, int bottom, std::uint8_t colour) {
    const std::size_t n = std::size_t(right - left + 1);
    std::uint8_t* p = px_ + std::size_t(top) * kWidth + std::size_t(left);
    std::uint8_t* const end = px_ + std::size_t(bottom + 1) * kWidth;
    // The row's stores are chosen once for all rows: the fills of a redraw are
    // mostly narrow (a box's side, the small map's 2 x 2 cells, a chart's
    // bar), where choosing per row would cost more than the stores.
    if (n >= 32) {
        fillWideRows(p, end, n, colour);
        return;
    }
    const std::uint64_t word = 0x0101010101010101ull * colour;
    if (n == 1) {
        for (; end - p >= 8 * kWidth; p += 8 * kWidth)
            for (int r = 0; r < 8; ++r) p[r * kWidth] = colour;
        for (; p < end; p += kWidth) *p = colour;
    } else if (n < 4) {
        const auto word16 = static_cast<std::uint16_t>(word);
        for (; p < end; p += kWidth) {
            std::memcpy(p, &word16, 2);
            p[n - 1] = colour;
        }
    } else if (n < 8) {
        const auto word32 = static_cast<std::uint32_t>(word);
        for (; p < end; p += kWidth) {
            std::memcpy(p, &word32, 4);
            std::memcpy(p + n - 4, &word32, 4);
        }
    } else if (n < 16) {
        for (; p < end; p += kWidth) {
            std::memcpy(p, &word, 8);
            std::memcpy(p + n - 8, &word, 8);
        }
    } else {
        for (; p < end; p += kWidth) {
            std::memcpy(p, &word, 8);
            std::memcpy(p + 8, &word, 8);
            std::memcpy(p + n - 16, &word, 8);
            std::memcpy(p + n - 8, &word, 8);
        }
    }
}

// drawLine's general path: any shape, any coordinates.
void Console::drawClipped(int x1, int y1, int x2, int y2, int c, Shape shape) {
    idlePolls_ = 0;
    ++drawings_;
    const auto colour = static_cast<std::uint8_t>(c & 15);
    auto fill = [&](int xa, int ya, int xb, int yb) {
        // Clipped filled rectangle, corners in any order.
        const int left = std::max(std::min(xa, xb), 0), right = std::min(std::max(xa, xb), kWidth - 1);
        const int top = std::max(std::min(ya, yb), 0), bottom = std::min(std::max(ya, yb), kHeight - 1);
        if (left > right || top > bottom) return;
        fillOnSurface(left, top, right, bottom, colour);
    };
    switch (shape) {
    case Shape::FilledBox: fill(x1, y1, x2, y2); break;
    case Shape::Box:
        if (std::min(x1, x2) >= 0 && std::max(x1, x2) < kWidth && std::min(y1, y2) >= 0 && std::max(y1, y2) < kHeight) {
            // Wholly on the surface (the map's frames): both sides in one pass.
            const int left = std::min(x1, x2), right = std::max(x1, x2);
            const int top = std::min(y1, y2), bottom = std::max(y1, y2);
            const std::size_t n = std::size_t(right - left + 1);
            std::uint8_t* p = px_ + std::size_t(top) * kWidth + std::size_t(left);
            fillRun(p, n, colour);
            fillRun(px_ + std::size_t(bottom) * kWidth + std::size_t(left), n, colour);
            for (int y = top + 1; y < bottom; ++y) {
                p += kWidth;
                p[0] = colour;
                p[n - 1] = colour;
            }
            break;
        }
        fill(x1, y1, x2, y1);
        fill(x1, y2, x2, y2);
        fill(x1, y1, x1, y2);
        fill(x2, y1, x2, y2);
        break;
    case Shape::Line: {
        if (x1 == x2 || y1 == y2) {
            fill(x1, y1, x2, y2);
            break;
        }
        // Bresenham in 64-bit steps, every point clipped; both ends drawn.
        long long x = x1, y = y1;
        const long long dx = std::llabs(static_cast<long long>(x2) - x1), sx = x1 < x2 ? 1 : -1;
        const long long dy = -std::llabs(static_cast<long long>(y2) - y1), sy = y1 < y2 ? 1 : -1;
        long long err = dx + dy;
        for (;;) {
            if (x >= 0 && y >= 0 && x < kWidth && y < kHeight) px_[std::size_t(y) * kWidth + std::size_t(x)] = colour;
            if (x == x2 && y == y2) break;
            const long long e2 = 2 * err;
            if (e2 >= dy) {
                err += dy;
                x += sx;
            }
            if (e2 <= dx) {
                err += dx;
                y += sy;
            }
        }
        break;
    }
    }
    platform_.markChanged();
}

void Console::drawRows(int x, int y, std::span<const std::uint8_t> colours, int height) {
    idlePolls_ = 0;
    ++drawings_;
    // In 64 bits: a row may start far off the surface and be long.
    const long long size = static_cast<long long>(std::min<unsigned long long>(colours.size(), 1ull << 40));
    const long long left = std::max<long long>(x, 0), right = std::min<long long>(x + size - 1, kWidth - 1);
    const long long top = std::max<long long>(y, 0), bottom = std::min<long long>(y + (long long)height - 1, kHeight - 1);
    if (left <= right && top <= bottom) {
        const std::size_t n = std::size_t(right - left + 1);
        const std::uint8_t* from = colours.data() + (left - x);
        std::uint8_t* const first = px_ + std::size_t(top) * kWidth + std::size_t(left);
        for (std::size_t i = 0; i < n; ++i) first[i] = from[i] & 15;
        for (std::uint8_t* p = first + kWidth; p < px_ + std::size_t(bottom + 1) * kWidth; p += kWidth)
            copyRun(p, first, n);
    }
    platform_.markChanged();
}
