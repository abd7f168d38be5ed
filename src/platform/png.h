// PNG files of an indexed frame (screenshots, the replay tool's --shots).
#pragma once

#include <cstdint>
#include <string>

namespace platform {

class Platform;

// Writes width × height colour indices through `palette` (256 entries of 8-bit
// RGB) as an RGB PNG. False (and no file) on failure.
bool writePng(const std::string& path, int width, int height, const std::uint8_t* indices,
              const std::uint8_t (*palette)[3]);
// The platform's current frame and palette.
bool writePng(const std::string& path, Platform& platform);

}  // namespace platform
