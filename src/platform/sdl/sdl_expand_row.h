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

// One source row scaled to `outWidth` window pixels: a whole multiple
// `across` of 1 to 4 through expandRow, any other width pixel by pixel
// through `columns` (the source column of each window column).
inline void scaleRow(const std::uint8_t* in, int width, int across, const std::uint64_t* pairs,
                     const std::uint32_t* colours, const int* columns, int outWidth, std::uint32_t* out) {
    switch (across) {
    case 1: expandRow<1>(in, width, pairs, out); break;
    case 2: expandRow<2>(in, width, pairs, out); break;
    case 3: expandRow<3>(in, width, pairs, out); break;
    case 4: expandRow<4>(in, width, pairs, out); break;
    default:
        for (int x = 0; x < outWidth; ++x) out[x] = colours[in[columns[x]]];
    }
}

}  // namespace platform::sdl_detail
