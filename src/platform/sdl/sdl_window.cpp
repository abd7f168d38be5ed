// The SDL backend's window: its size, mode and palette, full screen, and the
// choice of how pictures reach it.
#include "platform/sdl/sdl_platform_impl.h"

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <stdexcept>

namespace platform {

PictureRect pictureRect(int outWidth, int outHeight, int modeWidth, int modeHeight) {
    if (outWidth <= 0 || outHeight <= 0 || modeWidth <= 0 || modeHeight <= 0) return {0, 0, 0, 0};
    // Every mode is shown as a 4:3 picture, as a CRT showed it: 640 × 480 as
    // it is, 320 × 200 with its rows stretched to 320 × 240.
    const int baseW = modeWidth;
    const int baseH = (modeWidth * 3 + 2) / 4;
    int w, h;
    const int k = std::min(outWidth / baseW, outHeight / baseH);
    if (k >= 1) {
        w = baseW * k;
        h = baseH * k;
    } else if (outWidth * 3 <= outHeight * 4) {
        w = outWidth;
        h = std::max(1, outWidth * 3 / 4);
    } else {
        h = outHeight;
        w = std::max(1, outHeight * 4 / 3);
    }
    return {(outWidth - w) / 2, (outHeight - h) / 2, w, h};
}

namespace sdl_detail {
namespace {

// Whether `renderer` is a GL one whose GL is drawn by the CPU. Called just
// after the renderer was made, while its context is current.
bool drawsWithSoftwareGl(SDL_Renderer* renderer) {
    SDL_RendererInfo info;
    if (SDL_GetRendererInfo(renderer, &info) != 0 || !info.name || std::strncmp(info.name, "opengl", 6) != 0)
        return false;
    using GetString = const unsigned char* (*)(unsigned int);
    auto getString = reinterpret_cast<GetString>(SDL_GL_GetProcAddress("glGetString"));
    if (!getString) return false;
    const unsigned char* name = getString(0x1F01);  // GL_RENDERER
    if (!name) return false;
    const char* text = reinterpret_cast<const char*>(name);
    for (const char* soft : {"llvmpipe", "softpipe", "Software Rasterizer", "swrast"})
        if (std::strstr(text, soft)) return true;
    return false;
}

// False when the window is on X and this machine has no GPU device for it
// to use; true when it may (or when the choice of renderer was made by hand
// through SDL's hints).
bool gpuMayBeThere() {
    const char* driver = SDL_GetCurrentVideoDriver();
    if (!driver || std::strcmp(driver, "x11") != 0) return true;
    const char* chosen = SDL_GetHint(SDL_HINT_RENDER_DRIVER);
    if (chosen && *chosen) return true;
    std::error_code ec;
    for (const char* device : {"/dev/dri", "/dev/nvidiactl", "/dev/nvidia0"})
        if (std::filesystem::exists(device, ec)) return true;
    return false;
}

}  // namespace

void SdlPlatform::setMode(int width, int height) {
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096)
        throw std::invalid_argument("setMode: bad size");
    width_ = width;
    height_ = height;
    frame_.assign(std::size_t(width) * height, 0);
    shown_.assign(frame_.size(), 0);
    argb_.assign(frame_.size(), 0xFF000000u);
    fullUpload_ = true;
    palette_.fill({0, 0, 0});
    lookup_.fill(0xFF000000u);
    if (!window_) openWindow();
    changed_ = true;
    if (!renderer_) {  // drawn straight into the window's surface
        redraw_ = true;
        return;
    }
    if (texture_) SDL_DestroyTexture(texture_);
    texture_ = SDL_CreateTexture(renderer_, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 width, height);
    if (!texture_) throw std::runtime_error(std::string("cannot create the picture: ") + SDL_GetError());
}

void SdlPlatform::setPalette(int index, std::uint8_t r, std::uint8_t g, std::uint8_t b) {
    if (index < 0 || index > 255) return;
    palette_[index] = {r, g, b};
    std::uint32_t colour = 0xFF000000u | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | b;
    if (lookup_[index] == colour) return;
    lookup_[index] = colour;
    fullUpload_ = true;
    changed_ = true;
}

void SdlPlatform::getPalette(int index, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) const {
    if (index < 0 || index > 255) {
        r = g = b = 0;
        return;
    }
    r = palette_[index][0];
    g = palette_[index][1];
    b = palette_[index][2];
}

void SdlPlatform::openWindow() {
    const PictureRect base = pictureRect(width_, (width_ * 3 + 2) / 4, width_, height_);
    int scale = 1;
    SDL_Rect desk;
    if (SDL_GetDisplayUsableBounds(0, &desk) == 0 && desk.w >= 2 * base.w && desk.h >= 2 * base.h + 48)
        scale = 2;
    window_ = SDL_CreateWindow(title_.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                               base.w * scale, base.h * scale,
                               SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI);
    if (!window_) throw std::runtime_error(std::string("cannot open the window: ") + SDL_GetError());
    SDL_SetWindowMinimumSize(window_, std::max(1, base.w / 2), std::max(1, base.h / 2));
    // An X server on a machine without a GPU device (a virtual one, as
    // under Xvfb) can only give GL drawn by the CPU: no renderer then,
    // not even to look; loading GL alone costs 70 MB and 110 ms.
    if (options_.windowImage || !gpuMayBeThere()) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (windowSurface()) return;
    }
    renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_ACCELERATED | SDL_RENDERER_PRESENTVSYNC);
    if (renderer_ && drawsWithSoftwareGl(renderer_)) {
        // A GL renderer without a GPU (Mesa's llvmpipe: a virtual X
        // server, a remote desktop) scales the picture on the CPU through
        // the whole GL pipeline, most of a core for a demo. Scaling by
        // hand into the window's own (shared-memory) image costs a
        // twentieth of that: each source row is converted once at the
        // window's width and copied to the rows it covers.
        SDL_DestroyRenderer(renderer_);
        renderer_ = nullptr;
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (windowSurface()) return;
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) throw std::runtime_error(std::string("cannot draw in the window: ") + SDL_GetError());
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(window_);
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0)
        refreshSeconds_ = 1.0 / mode.refresh_rate;
}

void SdlPlatform::toggleFullScreen() {
    if (!window_) return;
    bool full = (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0;
    SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
    redraw_ = true;
}

}  // namespace sdl_detail
}  // namespace platform
