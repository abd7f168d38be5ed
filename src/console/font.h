// The text font of the game's screen.
#pragma once

#include <array>
#include <cstdint>

// The 8 × 16 font: 256 glyphs in code page 437 order, one byte per row, the
// high bit the leftmost pixel.
const std::array<std::array<std::uint8_t, 16>, 256>& fontGlyphs();
