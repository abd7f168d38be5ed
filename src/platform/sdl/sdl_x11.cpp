// The window's picture on an X server without a GPU (Xvfb, remote
// desktops): each source row is converted once, at the window's width, into
// a shared-memory image of the source's height, and the X server copies it
// to every window row it covers. The window's own image (SDL's) would need
// each of those rows written by us: two to five times the bytes, most of a
// demo's CPU at a large window.
#include "platform/sdl/sdl_expand_row.h"
#include "platform/sdl/sdl_platform_impl.h"

#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <X11/extensions/XShm.h>
#include <sys/ipc.h>
#include <sys/shm.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <vector>

namespace platform::sdl_detail {

struct X11Image {
    Display* display = nullptr;
    Window window = 0;
    Visual* visual = nullptr;
    int depth = 0;
    GC gc = nullptr;
    XImage* image = nullptr;
    XShmSegmentInfo shm{};
    int width = 0, height = 0;  // of the image
    std::vector<int> rowOf;     // the image row that shows each source row

    void release() {
        if (!image) return;
        XShmDetach(display, &shm);
        XSync(display, False);
        XDestroyImage(image);  // frees nothing of ours: data is the segment
        shmdt(shm.shmaddr);
        image = nullptr;
    }
};

void X11ImageDelete::operator()(X11Image* x) const {
    if (!x) return;
    x->release();
    if (x->gc) XFreeGC(x->display, x->gc);
    delete x;
}

namespace {

bool attachFailed = false;
int noteAttachError(Display*, XErrorEvent*) {
    attachFailed = true;
    return 0;
}

// A shared-memory image of width x height in the window's visual, or false
// (no shared memory with this server, as over a network).
bool makeImage(X11Image& x, int width, int height) {
    x.release();
    x.image = XShmCreateImage(x.display, x.visual, unsigned(x.depth), ZPixmap, nullptr, &x.shm, unsigned(width),
                              unsigned(height));
    if (!x.image) return false;
    if (x.image->bits_per_pixel != 32 || x.image->byte_order != LSBFirst) {
        XDestroyImage(x.image);
        x.image = nullptr;
        return false;
    }
    x.shm.shmid = shmget(IPC_PRIVATE, std::size_t(x.image->bytes_per_line) * std::size_t(height), IPC_CREAT | 0600);
    if (x.shm.shmid < 0) {
        XDestroyImage(x.image);
        x.image = nullptr;
        return false;
    }
    x.shm.shmaddr = x.image->data = static_cast<char*>(shmat(x.shm.shmid, nullptr, 0));
    shmctl(x.shm.shmid, IPC_RMID, nullptr);  // gone once both sides let go
    if (x.shm.shmaddr == reinterpret_cast<char*>(-1)) {
        x.image->data = nullptr;
        XDestroyImage(x.image);
        x.image = nullptr;
        return false;
    }
    x.shm.readOnly = False;
    XSync(x.display, False);
    attachFailed = false;
    auto* previous = XSetErrorHandler(noteAttachError);
    const bool attached = XShmAttach(x.display, &x.shm) != 0;
    XSync(x.display, False);
    XSetErrorHandler(previous);
    if (!attached || attachFailed) {
        x.image->data = nullptr;
        XDestroyImage(x.image);
        shmdt(x.shm.shmaddr);
        x.image = nullptr;
        return false;
    }
    x.width = width;
    x.height = height;
    return true;
}

}  // namespace

// The X11 drawing for this window, when the window is on an X server with
// shared memory and a 24-bit true-colour visual; otherwise none.
void SdlPlatform::openX11() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return;
    Display* display = info.info.x11.display;
    if (!XShmQueryExtension(display)) return;
    XWindowAttributes attributes;
    if (!XGetWindowAttributes(display, info.info.x11.window, &attributes)) return;
    const Visual* v = attributes.visual;
    if (v->red_mask != 0xFF0000 || v->green_mask != 0xFF00 || v->blue_mask != 0xFF) return;
    std::unique_ptr<X11Image, X11ImageDelete> x(new X11Image);
    x->display = display;
    x->window = info.info.x11.window;
    x->visual = attributes.visual;
    x->depth = attributes.depth;
    x->gc = XCreateGC(display, x->window, 0, nullptr);
    if (!x->gc) return;
    x11_ = std::move(x);
}

bool SdlPlatform::withoutWindowManager() {
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!window_ || !SDL_GetWindowWMInfo(window_, &info) || info.subsystem != SDL_SYSWM_X11) return false;
    Display* display = info.info.x11.display;
    // A window manager takes the redirection of the root window's children
    // (only one client can hold it): that is what makes it one.
    XWindowAttributes root;
    if (!XGetWindowAttributes(display, DefaultRootWindow(display), &root)) return false;
    return (root.all_event_masks & SubstructureRedirectMask) == 0;
}

// Source rows first..last into the window through the X server (see the
// top of this file); false: this way is not available, draw otherwise.
bool SdlPlatform::drawX11(int first, int last, bool all) {
    X11Image& x = *x11_;
    int windowW = 0, windowH = 0;
    SDL_GetWindowSize(window_, &windowW, &windowH);
    const PictureRect r = pictureRect(windowW, windowH, width_, height_);
    if (r.w <= 0 || r.h <= 0) return true;
    if (!x.image || x.width != r.w || x.height != height_) {
        if (!makeImage(x, r.w, height_)) {
            x11_.reset();
            return false;
        }
        first = 0;
        last = height_ - 1;
        all = true;
    }
    std::array<std::uint64_t, 256> pairs;
    std::array<std::uint32_t, 256> colours;
    for (std::size_t i = 0; i < pairs.size(); ++i) {
        colours[i] = lookup_[i] & 0xFFFFFFu;
        pairs[i] = std::uint64_t(colours[i]) << 32 | colours[i];
    }
    if (columns_.size() != std::size_t(r.w) || columnsFor_ != width_) {
        columns_.resize(std::size_t(r.w));
        for (int c = 0; c < r.w; ++c) columns_[std::size_t(c)] = int(std::int64_t(c) * width_ / r.w);
        columnsFor_ = width_;
    }
    const int across = r.w % width_ == 0 ? r.w / width_ : 0;
    // A row the same as the one above it (the display's doubled scan
    // lines) is not converted again: its window rows copy the image row
    // of the one above. Only rows of this band are looked at, so no row
    // put below leads to an image row of an earlier band.
    x.rowOf.resize(std::size_t(height_));
    for (int source = first; source <= last; ++source) {
        const std::uint8_t* in = &frame_[std::size_t(source) * std::size_t(width_)];
        if (source > first && std::memcmp(in, in - width_, std::size_t(width_)) == 0) {
            x.rowOf[std::size_t(source)] = x.rowOf[std::size_t(source - 1)];
            continue;
        }
        x.rowOf[std::size_t(source)] = source;
        auto* row = reinterpret_cast<std::uint32_t*>(x.image->data + std::size_t(source) * std::size_t(x.image->bytes_per_line));
        scaleRow(in, width_, across, pairs.data(), colours.data(), columns_.data(), r.w, row);
    }
    if (all) {
        // Black around the picture only, so that it does not flicker.
        XSetForeground(x.display, x.gc, 0);
        XFillRectangle(x.display, x.window, x.gc, 0, 0, unsigned(windowW), unsigned(r.y));
        XFillRectangle(x.display, x.window, x.gc, 0, r.y + r.h, unsigned(windowW), unsigned(std::max(0, windowH - r.y - r.h)));
        XFillRectangle(x.display, x.window, x.gc, 0, r.y, unsigned(r.x), unsigned(r.h));
        XFillRectangle(x.display, x.window, x.gc, r.x + r.w, r.y, unsigned(std::max(0, windowW - r.x - r.w)), unsigned(r.h));
    }
    // Window rows y with first <= (y * height / r.h) <= last, each the
    // server's copy of its source row.
    const int top = int((std::int64_t(first) * r.h + height_ - 1) / height_);
    const int bottom = std::min(r.h - 1, int((std::int64_t(last + 1) * r.h + height_ - 1) / height_) - 1);
    for (int y = top; y <= bottom; ++y) {
        const int source = int(std::int64_t(y) * height_ / r.h);
        XShmPutImage(x.display, x.window, x.gc, x.image, 0, x.rowOf[std::size_t(source)], r.x, r.y + y, unsigned(r.w), 1, False);
    }
    // The server has read the image before we write it again.
    XSync(x.display, False);
    return true;
}

}  // namespace platform::sdl_detail
