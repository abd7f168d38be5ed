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
// The same into a new file: `path` is created exclusively (never an existing
// file, never through a symbolic link) and written through that one handle,
// so nothing can be swapped in between. Returns 0, or the errno of the
// failure (EEXIST when the name is taken); on failure no file is left.
int createPng(const std::string& path, int width, int height, const std::uint8_t* indices,
              const std::uint8_t (*palette)[3]);
// The platform's current frame and palette.
bool writePng(const std::string& path, Platform& platform);

}  // namespace platform
