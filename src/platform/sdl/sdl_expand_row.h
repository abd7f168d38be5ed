// Scaling a row of the indexed frame to a whole multiple of its width, for
// the window images the SDL backend draws into by hand.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>

namespace platform::sdl_detail {

// One source row into the window's image, each pixel `times` wide, from
// `pairs`: each colour twice in a 64-bit word. Nothing the loop keeps (its
// bounds, its pointers) has its address taken, so the stores cannot be
// taken to change it and it stays in registers.
template <int times>
void expandRow(const std::uint8_t* in, int width, const std::uint64_t* pairs, std::uint32_t* out) {
    for (int x = 0; x < width; ++x) {
        const std::uint64_t two = pairs[in[x]];
        std::uint32_t* const o = out + std::size_t(x) * times;
        if constexpr (times == 1) {
            *o = std::uint32_t(two);
        } else {
            std::memcpy(o, &two, 8);
            if constexpr (times == 3) o[2] = std::uint32_t(two);
            if constexpr (times == 4) std::memcpy(o + 2, &two, 8);
        }
    }
}


}  // namespace platform::sdl_detail
