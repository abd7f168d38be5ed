// The text mode's 8 × 16 font: 256 glyphs in code page 437 order, one byte per
// row, the high bit the leftmost pixel (generated from GNU Unifont at build time).
#pragma once

#include <array>
#include <cstdint>

namespace vga {

const std::array<std::array<std::uint8_t, 16>, 256>& textFont();

}  // namespace vga
