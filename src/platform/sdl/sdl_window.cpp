// The SDL backend's window: its size, mode and palette, full screen, and the
// choice of how pictures reach it.
#include "platform/sdl/sdl_platform_impl.h"

#include "platform/icon.h"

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
    const std::uint32_t colour = shownColour(r, g, b);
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

std::uint32_t SdlPlatform::shownColour(std::uint8_t r, std::uint8_t g, std::uint8_t b) const {
    if (options_.readableColours) {
        // Dark blue and dark grey of the sixteen colours read poorly on black
        // (contrast below 3:1). Lighter, and still apart from light blue,
        // cyan and light grey.
        if (r == 0 && g == 0 && b == 170) {
            g = 110;
            b = 230;
        } else if (r == 85 && g == 85 && b == 85) {
            r = g = b = 130;
        }
    }
    return 0xFF000000u | std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | b;
}

void SdlPlatform::openWindow() {
    const PictureRect base = pictureRect(width_, (width_ * 3 + 2) / 4, width_, height_);
    int w = base.w, h = base.h;
    SDL_Rect desk;
    if (options_.scale >= 1) {
        w = base.w * options_.scale;
        h = base.h * options_.scale;
    } else if (options_.windowWidth > 0 && options_.windowHeight > 0) {
        w = options_.windowWidth;
        h = options_.windowHeight;
    } else if (SDL_GetDisplayUsableBounds(0, &desk) == 0 && desk.w >= 2 * base.w && desk.h >= 2 * base.h + 48) {
        w = 2 * base.w;
        h = 2 * base.h;
    }
    windowedWidth_ = w;
    windowedHeight_ = h;
    Uint32 flags = SDL_WINDOW_RESIZABLE | SDL_WINDOW_ALLOW_HIGHDPI;
    if (options_.fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
    window_ = SDL_CreateWindow(shownTitle().c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED, w, h, flags);
    if (!window_) throw NoDisplay(std::string("cannot open the window: ") + SDL_GetError());
    if (options_.fullscreen && withoutWindowManager()) {
        // Nobody made it full screen (see toggleFullScreen): the window
        // SDL would come back to is centred on the screen, as asked.
        SDL_SetWindowFullscreen(window_, 0);
        SDL_Rect screen{0, 0, w, h};
        const int display = SDL_GetWindowDisplayIndex(window_);
        SDL_GetDisplayBounds(display < 0 ? 0 : display, &screen);
        beforeFullScreen_ = {screen.x + (screen.w - w) / 2, screen.y + (screen.h - h) / 2, w, h};
        SDL_SetWindowSize(window_, w, h);
        if (!coverScreen()) SDL_SetWindowPosition(window_, beforeFullScreen_.x, beforeFullScreen_.y);
    }
    if (options_.fullscreen && options_.hideCursorInFullScreen) SDL_ShowCursor(SDL_DISABLE);
    SDL_SetWindowMinimumSize(window_, std::max(1, base.w / 2), std::max(1, base.h / 2));
    setIcon();
    // An X server on a machine without a GPU device (a virtual one, as
    // under Xvfb) can only give GL drawn by the CPU: no renderer then,
    // not even to look; loading GL alone costs 70 MB and 110 ms.
    if (options_.windowImage || !gpuMayBeThere()) {
        SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
        if (windowSurface()) {
            openX11();
            return;
        }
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
        if (windowSurface()) {
            openX11();
            return;
        }
        renderer_ = SDL_CreateRenderer(window_, -1, SDL_RENDERER_SOFTWARE);
    }
    if (!renderer_) renderer_ = SDL_CreateRenderer(window_, -1, 0);
    if (!renderer_) throw std::runtime_error(std::string("cannot draw in the window: ") + SDL_GetError());
    SDL_DisplayMode mode;
    int display = SDL_GetWindowDisplayIndex(window_);
    if (SDL_GetCurrentDisplayMode(display < 0 ? 0 : display, &mode) == 0 && mode.refresh_rate > 0)
        refreshSeconds_ = 1.0 / mode.refresh_rate;
}

bool SdlPlatform::coverScreen() {
    SDL_Rect screen;
    const int display = SDL_GetWindowDisplayIndex(window_);
    if (SDL_GetDisplayBounds(display < 0 ? 0 : display, &screen) != 0) return false;
    ownFullScreen_ = true;
    SDL_SetWindowBordered(window_, SDL_FALSE);
    SDL_SetWindowPosition(window_, screen.x, screen.y);
    SDL_SetWindowSize(window_, screen.w, screen.h);
    return true;
}

bool SdlPlatform::fullScreen() const {
    return ownFullScreen_ || (window_ && (SDL_GetWindowFlags(window_) & SDL_WINDOW_FULLSCREEN_DESKTOP) != 0);
}

void SdlPlatform::toggleFullScreen() {
    if (!window_) return;
    const bool full = fullScreen();
    if (ownFullScreen_ || (!full && withoutWindowManager())) {
        // SDL asks the window manager for full screen, and with none (a bare
        // X server) takes the screen's size for the window's while the
        // window stays as it was: the picture would be drawn for the one
        // into the other, shifted and cut off. The window itself then goes
        // over the whole screen, without its frame, and back.
        if (!ownFullScreen_) {
            SDL_GetWindowPosition(window_, &beforeFullScreen_.x, &beforeFullScreen_.y);
            SDL_GetWindowSize(window_, &beforeFullScreen_.w, &beforeFullScreen_.h);
            if (!coverScreen()) return;
        } else {
            ownFullScreen_ = false;
            SDL_SetWindowSize(window_, beforeFullScreen_.w, beforeFullScreen_.h);
            SDL_SetWindowPosition(window_, beforeFullScreen_.x, beforeFullScreen_.y);
            SDL_SetWindowBordered(window_, SDL_TRUE);
        }
    } else {
        SDL_SetWindowFullscreen(window_, full ? 0 : SDL_WINDOW_FULLSCREEN_DESKTOP);
    }
    if (options_.hideCursorInFullScreen) SDL_ShowCursor(full ? SDL_ENABLE : SDL_DISABLE);
    redraw_ = true;
    settingsChanged(WindowSettings::Change::FullScreen);
}

void SdlPlatform::setIcon() {
    const IconPicture icon = drawIcon();
    constexpr int k = 2;  // 64 pixels: what window lists and task bars scale from
    SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, kIconSize * k, kIconSize * k, 32, SDL_PIXELFORMAT_ARGB8888);
    if (!s) return;
    for (int y = 0; y < s->h; ++y) {
        auto* row = reinterpret_cast<std::uint32_t*>(static_cast<std::uint8_t*>(s->pixels) + std::size_t(y) * s->pitch);
        for (int x = 0; x < s->w; ++x) {
            const std::uint8_t* c = kIconPalette[icon[y / k][x / k] & 15];
            row[x] = 0xFF000000u | std::uint32_t(c[0]) << 16 | std::uint32_t(c[1]) << 8 | c[2];
        }
    }
    SDL_SetWindowIcon(window_, s);
    SDL_FreeSurface(s);
}

WindowSettings SdlPlatform::windowSettings(WindowSettings::Change change) const {
    WindowSettings w;
    w.changed = change;
    w.fullscreen = fullScreen();
    w.sound = sound_;
    w.windowWidth = windowedWidth_;
    w.windowHeight = windowedHeight_;
    return w;
}

void SdlPlatform::settingsChanged(WindowSettings::Change change) {
    if (!options_.onSettingsChanged) return;
    try {
        options_.onSettingsChanged(windowSettings(change));
    } catch (...) {
        // Keeping a setting is a comfort; the game goes on without it.
    }
}

void SdlPlatform::showInTitle(const std::string& text) {
    if (!window_) return;
    // Plain ASCII: some window managers show the title's Latin-1 form.
    SDL_SetWindowTitle(window_, (shownTitle() + " - " + text).c_str());
    titleRestoreAt_ = now() + 2.0;
}

void SdlPlatform::setCaption(const std::string& text) {
    if (text == caption_) return;
    caption_ = text;
    // A message standing in the title gives way to the new one when due.
    if (window_ && titleRestoreAt_ < 0) SDL_SetWindowTitle(window_, shownTitle().c_str());
}

void SdlPlatform::restoreTitleWhenDue() {
    if (titleRestoreAt_ < 0 || now() < titleRestoreAt_) return;
    titleRestoreAt_ = -1.0;
    if (window_) SDL_SetWindowTitle(window_, shownTitle().c_str());
}

}  // namespace sdl_detail
}  // namespace platform
