// The SDL backend's presenting: converting the indexed frame and putting it
// on the screen, through a renderer's texture or the window's own image.
#include "platform/sdl/sdl_platform_impl.h"
#include "platform/frame_convert.h"
#include "platform/sdl/sdl_expand_row.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>

namespace platform::sdl_detail {

void SdlPlatform::present() {
    busyPolls_ = 0;
    pump();
    if (options_.paceToRefresh) {
        double wait = nextPresentAt() - now();
        if (wait > 0) SDL_Delay(Uint32(std::ceil(wait * 1000.0)));
    }
    show();
}

// Converts what changed since the last present and shows the frame now.
// Only the band of rows that differ is converted and uploaded: a screen
// that changed one line of text costs a twentieth of a full frame.
void SdlPlatform::show() {
    changed_ = false;
    lastPresent_ = now();
    if (reportFirstFrame_) reportFirstFrame();
    if (!renderer_) {
        if (redraw_ || fullUpload_) {
            draw();
            return;
        }
        int first = 0, last = 0;
        if (changedRows(first, last)) drawSurface(first, last, false);
        return;
    }
    if (!texture_) return;
    const std::size_t w = std::size_t(width_);
    int first = 0, last = height_ - 1;
    if (!fullUpload_ && !changedRows(first, last)) first = height_;
    if (first < height_) {
        const std::size_t from = std::size_t(first) * w, rows = std::size_t(last - first + 1);
        std::memcpy(&shown_[from], &frame_[from], rows * w);
        convertFrame(&frame_[from], width_, int(rows), lookup_.data(), &argb_[from], width_ * 4);
        SDL_Rect band{0, first, width_, int(rows)};
        SDL_UpdateTexture(texture_, &band, &argb_[from], width_ * 4);
    }
    fullUpload_ = false;
    draw();
}

// Puts the texture on the screen as it stands (also after a resize or an
// expose, without converting again).
void SdlPlatform::draw() {
    if (!renderer_) {
        if (frame_.empty()) return;
        std::memcpy(shown_.data(), frame_.data(), frame_.size());
        fullUpload_ = false;
        drawSurface(0, height_ - 1, true);
        redraw_ = false;
        return;
    }
    if (!texture_) return;
    int w = 0, h = 0;
    SDL_GetRendererOutputSize(renderer_, &w, &h);
    PictureRect r = pictureRect(w, h, width_, height_);
    SDL_Rect dest{r.x, r.y, r.w, r.h};
    SDL_SetRenderDrawColor(renderer_, 0, 0, 0, 255);
    SDL_RenderClear(renderer_);
    SDL_RenderCopy(renderer_, texture_, nullptr, &dest);
    SDL_RenderPresent(renderer_);
    redraw_ = false;
}

// VARDAN_FIRST_FRAME set: the wall-clock time of the first present goes
// to stderr, for bench/whole_program.sh (start-up time).
void SdlPlatform::reportFirstFrame() {
    reportFirstFrame_ = false;
    timespec t{};
    clock_gettime(CLOCK_REALTIME, &t);
    std::fprintf(stderr, "first frame at %lld.%09ld\n", static_cast<long long>(t.tv_sec), t.tv_nsec);
}

// The band of rows that differ from what was last shown (false: none),
// copied into shown_.
bool SdlPlatform::changedRows(int& first, int& last) {
    const std::size_t w = std::size_t(width_);
    first = 0;
    last = height_ - 1;
    while (first < height_ && std::memcmp(&frame_[first * w], &shown_[first * w], w) == 0) ++first;
    if (first == height_) return false;
    while (last > first && std::memcmp(&frame_[last * w], &shown_[last * w], w) == 0) --last;
    std::memcpy(&shown_[first * w], &frame_[first * w], std::size_t(last - first + 1) * w);
    return true;
}

// The window's own image, when it is one we can write colours into
// (32 bits a pixel); null otherwise.
SDL_Surface* SdlPlatform::windowSurface() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface || surface->format->BytesPerPixel != 4) return nullptr;
    return surface;
}

// Draws source rows first..last into the window's image, scaled to the
// picture's place (nearest pixel), and shows them; `all`: the whole
// window, black around the picture.
void SdlPlatform::drawSurface(int first, int last, bool all) {
    if (x11_) {
        if (drawX11(first, last, all)) return;
        // No X11 image after all: from now on all of it into SDL's.
        first = 0;
        last = height_ - 1;
        all = true;
    }
    SDL_Surface* surface = windowSurface();
    if (!surface) return;
    const PictureRect r = pictureRect(surface->w, surface->h, width_, height_);
    if (r.w <= 0 || r.h <= 0) return;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return;
    if (all) SDL_FillRect(surface, nullptr, SDL_MapRGB(surface->format, 0, 0, 0));
    std::array<std::uint32_t, 256> colours;
    for (int i = 0; i < 256; ++i)
        colours[i] = SDL_MapRGB(surface->format, std::uint8_t(lookup_[i] >> 16), std::uint8_t(lookup_[i] >> 8),
                                std::uint8_t(lookup_[i]));
    if (columns_.size() != std::size_t(r.w) || columnsFor_ != width_) {
        columns_.resize(std::size_t(r.w));
        for (int x = 0; x < r.w; ++x) columns_[std::size_t(x)] = int(std::int64_t(x) * width_ / r.w);
        columnsFor_ = width_;
    }
    // Window rows y with first <= (y * height / r.h) <= last.
    const int top = int((std::int64_t(first) * r.h + height_ - 1) / height_);
    const int bottom = int((std::int64_t(last + 1) * r.h + height_ - 1) / height_) - 1;
    auto* pixels = static_cast<std::uint8_t*>(surface->pixels);
    int convertedFrom = -1;
    std::uint32_t* previous = nullptr;
    // A whole multiple of the width (as the window usually is): each source
    // pixel's colour looked up once and written that many times over.
    const int across = r.w % width_ == 0 ? r.w / width_ : 0;
    std::array<std::uint64_t, 256> pairs;
    for (std::size_t i = 0; i < pairs.size(); ++i) pairs[i] = std::uint64_t(colours[i]) << 32 | colours[i];
    for (int y = top; y <= bottom && y < r.h; ++y) {
        const int source = int(std::int64_t(y) * height_ / r.h);
        auto* row = reinterpret_cast<std::uint32_t*>(pixels + std::size_t(r.y + y) * surface->pitch) + r.x;
        if (source == convertedFrom) {
            std::memcpy(row, previous, std::size_t(r.w) * 4);
            continue;
        }
        const std::uint8_t* in = &frame_[std::size_t(source) * std::size_t(width_)];
        scaleRow(in, width_, across, pairs.data(), colours.data(), columns_.data(), r.w, row);
        convertedFrom = source;
        previous = row;
    }
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (all) {
        SDL_UpdateWindowSurface(window_);
    } else if (bottom >= top) {
        SDL_Rect band{r.x, r.y + top, r.w, std::min(bottom, r.h - 1) - top + 1};
        SDL_UpdateWindowSurfaceRects(window_, &band, 1);
    }
}

}  // namespace platform::sdl_detail
