// F12: the frame as a PNG in the working directory.
#include "platform/sdl/sdl_platform_impl.h"
#include "platform/png.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <string>

namespace platform::sdl_detail {

// vardan-0001.png, vardan-0002.png, ...: the first name not taken, created
// exclusively and written through that one handle, so that nothing is ever
// overwritten and nothing can be swapped in between.
std::string SdlPlatform::screenshot() {
    if (frame_.empty()) return "no picture to save";
    std::uint8_t palette[256][3];
    for (int i = 0; i < 256; ++i)
        for (int c = 0; c < 3; ++c) palette[i][c] = palette_[i][c];
    for (int n = 1; n <= 9999; ++n) {
        char name[32];
        std::snprintf(name, sizeof name, "vardan-%04d.png", n);
        const int error = createPng(name, width_, height_, frame_.data(), palette);
        if (error == EEXIST) continue;
        if (error != 0) return std::string("screenshot failed: ") + std::strerror(error);
        return std::string("screenshot ") + name;
    }
    return "screenshot failed: vardan-0001.png to vardan-9999.png are all taken";
}

}  // namespace platform::sdl_detail
