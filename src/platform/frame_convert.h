// Index-to-colour conversion of a frame, the inner loop of every present.
#pragma once

#include <cstdint>

namespace platform {

// Writes width × height pixels of `indices` through `lookup` (256 packed
// colours, usually 0xAARRGGBB) into rows of `pitch` bytes at `out`.
void convertFrame(const std::uint8_t* indices, int width, int height, const std::uint32_t* lookup,
                  void* out, int pitch);

}  // namespace platform
