// Draws the desktop icon (platform/icon.h) as a PNG, scaled up by whole
// pixels so it stays crisp.
//
// Usage: make-icon OUTPUT.png SIZE      (SIZE a multiple of 32: 32, 64, 128 ...)
#include "platform/icon.h"
#include "platform/png.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <vector>

int main(int argc, char** argv) {
    const int N = platform::kIconSize;
    const int size = argc == 3 ? std::atoi(argv[2]) : 0;
    if (size < N || size % N != 0) {
        std::fprintf(stderr, "usage: make-icon OUTPUT.png SIZE (a multiple of 32)\n");
        return 2;
    }
    const platform::IconPicture p = platform::drawIcon();
    const int k = size / N;
    std::vector<std::uint8_t> pixels(static_cast<std::size_t>(size) * static_cast<std::size_t>(size));
    for (int y = 0; y < size; ++y)
        for (int x = 0; x < size; ++x)
            pixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(size) + static_cast<std::size_t>(x)] =
                p[y / k][x / k];
    std::uint8_t palette[256][3] = {};
    for (int c = 0; c < 16; ++c)
        for (int i = 0; i < 3; ++i) palette[c][i] = platform::kIconPalette[c][i];
    if (!platform::writePng(argv[1], size, size, pixels.data(), palette)) {
        std::fprintf(stderr, "make-icon: cannot write %s\n", argv[1]);
        return 1;
    }
    return 0;
}
