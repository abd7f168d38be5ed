/*
 * Turns one-byte colour indices into 32-bit pixels through a table, row by row.
 */
#include "platform/frame_convert.h"

#include <cstring>

namespace platform {

void convertFrame(const std::uint8_t* indices, int width, int height, const std::uint32_t* lookup,
                  void* out, int pitch) {
    auto* row = static_cast<unsigned char*>(out);
    // Source rows lie `width` bytes apart, output rows `pitch` bytes, which may include padding.
    for (int y = 0; y < height; ++y, row += pitch, indices += width) {
        auto* dst = reinterpret_cast<std::uint32_t*>(row);
        for (int x = 0; x < width; ++x) dst[x] = lookup[indices[x]];
    }
}

}  // namespace platform
