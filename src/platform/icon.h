// The desktop icon: the keep of the title picture on its hill at dusk, with
// the red banner, as a 32 × 32 picture in the game's sixteen colours. Drawn
// by make-icon into the installed PNGs and by the SDL window as its icon.
#pragma once

#include <array>
#include <cstdint>

namespace platform {

constexpr int kIconSize = 32;
using IconPicture = std::array<std::array<std::uint8_t, kIconSize>, kIconSize>;  // [y][x] colour 0..15

IconPicture drawIcon();
// The sixteen screen colours as 8-bit RGB.
extern const std::uint8_t kIconPalette[16][3];

}  // namespace platform
