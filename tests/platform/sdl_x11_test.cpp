// The SDL backend's picture on a real X server without a GPU (Xvfb, started
// here on a free display): the rows the X server copies from our image must
// show the same pixels as the window image SDL would have shown; and with no
// window manager there, full screen and back shows the picture whole.
#include "platform/sdl/sdl_platform.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>

// Last: Xlib's macros (None, Bool, Status) would clash with the names above.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/Xutil.h>

using namespace platform;

namespace {

// Xvfb on a free display, stopped at the end. The server picks the display
// itself and tells its number (-displayfd): tests run side by side, and two
// that looked for a free one at the same moment would share it.
class VirtualX {
public:
    VirtualX() {
        int fds[2];
        if (pipe(fds) != 0) return;
        pid_ = fork();
        if (pid_ == 0) {
            prctl(PR_SET_PDEATHSIG, SIGTERM);  // gone with the test, however it ends
            close(fds[0]);
            const int quiet = open("/dev/null", O_WRONLY);
            dup2(quiet, 1);
            dup2(quiet, 2);
            const std::string fd = std::to_string(fds[1]);
            execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-screen", "0", "2000x1400x24", "-nolisten", "tcp",
                   static_cast<char*>(nullptr));
            _exit(127);
        }
        close(fds[1]);
        // The number comes once the server listens; nothing within 10 s, or
        // the pipe closed, means it did not start.
        std::string number;
        pollfd wait{fds[0], POLLIN, 0};
        char c = 0;
        while (pid_ > 0 && poll(&wait, 1, 10000) == 1 && read(fds[0], &c, 1) == 1 && c != '\n') number += c;
        close(fds[0]);
        if (c != '\n' || number.empty()) {
            stop();
            return;
        }
        display_ = ":" + number;
    }
    ~VirtualX() { stop(); }
    bool running() const { return pid_ > 0; }
    const std::string& display() const { return display_; }

private:
    void stop() {
        if (pid_ <= 0) return;
        kill(pid_, SIGTERM);
        waitpid(pid_, nullptr, 0);
        pid_ = -1;
    }
    std::string display_;
    pid_t pid_ = -1;
};

bool haveXvfb() { return std::system("command -v Xvfb >/dev/null 2>&1") == 0; }

SDL_Window* newestWindow() {
    SDL_Window* found = nullptr;
    for (Uint32 id = 1; id < 1000; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id)) found = w;
    return found;
}

// The pixels shown wrong over every window size and change (below), on the
// X display `name`; -1 when the window could not be made as wanted.
int wrongPixels(const std::string& name) {
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("DISPLAY", name.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    SdlOptions options;
    options.windowImage = true;
    auto p = makeSdlPlatform("x11 picture test", options);
    p->setMode(320, 200);
    SDL_Window* w = newestWindow();
    if (!w || SDL_GetRenderer(w)) return -1;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
    Display* display = info.info.x11.display;
    for (int i = 0; i < 256; ++i) p->setPalette(i, std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7));
    // Rows 40..139 in equal pairs, the others all different.
    for (int y = 0; y < 200; ++y) {
        const int from = y >= 40 && y < 140 ? y & ~1 : y;
        for (int x = 0; x < 320; ++x) p->frame()[y * 320 + x] = std::uint8_t((x * 31 + from * 17) & 0xFF);
    }
    int wrong = 0;
    auto check = [&](int width, int height) {
        int shownW = 0, shownH = 0;
        SDL_GetWindowSize(w, &shownW, &shownH);
        XSync(display, False);
        if (shownW != width || shownH != height) {
            std::fprintf(stderr, "window %d x %d, not %d x %d\n", shownW, shownH, width, height);
            return false;
        }
        XImage* image = XGetImage(display, info.info.x11.window, 0, 0, unsigned(shownW), unsigned(shownH), AllPlanes,
                                  ZPixmap);
        if (!image) return false;
        const PictureRect r = pictureRect(shownW, shownH, 320, 200);
        int here = 0;
        for (int y = 0; y < shownH; ++y)
            for (int x = 0; x < shownW; ++x) {
                int index = -1;  // black
                if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h)
                    index = p->frame()[std::int64_t(y - r.y) * 200 / r.h * 320 + std::int64_t(x - r.x) * 320 / r.w];
                const unsigned long want =
                    index < 0 ? 0 : (unsigned long)(index << 16 | (255 - index) << 8 | ((index * 7) & 0xFF));
                here += (XGetPixel(image, x, y) & 0xFFFFFF) != want;
            }
        XDestroyImage(image);
        if (here) std::fprintf(stderr, "%d x %d: %d pixels wrong\n", width, height, here);
        wrong += here;
        return true;
    };
    for (auto [width, height] : {std::pair{1280, 960}, {1000, 700}, {640, 480}, {333, 260}, {1600, 1200}}) {
        SDL_SetWindowSize(w, width, height);
        SDL_SetWindowPosition(w, 0, 0);  // all of it on the screen, where the server keeps its pixels
        for (int i = 0; i < 20; ++i) {   // the server's resize reaches SDL as events
            int shownW = 0, shownH = 0;
            SDL_GetWindowSize(w, &shownW, &shownH);
            XSync(display, False);
            SDL_PumpEvents();
            if (shownW == width && shownH == height) break;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        p->frame()[0] ^= 1;  // something to show, after the resize is seen
        p->markChanged();
        p->present();
        p->frame()[0] ^= 1;
        p->markChanged();
        p->present();
        if (!check(width, height)) return -1;
        // A band in the middle: rows 60..90 change, the pairs stay pairs.
        for (int y = 60; y < 91; ++y)
            for (int x = 0; x < 320; ++x) p->frame()[y * 320 + x] ^= 0x55;
        p->markChanged();
        p->present();
        if (!check(width, height)) return -1;
    }
    return wrong;
}

// What the X server shows of `window` (its pixels, wherever it stands on
// the screen) against the frame drawn as the picture of a window of that
// size: the count of pixels wrong; -1 when they cannot be read.
int wrongInWindow(Display* display, Window window, Platform& p, const char* when) {
    XSync(display, False);
    XWindowAttributes a;
    if (!XGetWindowAttributes(display, window, &a)) return -1;
    XImage* image = XGetImage(display, window, 0, 0, unsigned(a.width), unsigned(a.height), AllPlanes, ZPixmap);
    if (!image) return -1;
    const PictureRect r = pictureRect(a.width, a.height, p.width(), p.height());
    int wrong = 0;
    for (int y = 0; y < a.height; ++y)
        for (int x = 0; x < a.width; ++x) {
            unsigned long want = 0;  // black around the picture
            if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h) {
                const int index = p.frame()[std::int64_t(y - r.y) * p.height() / r.h * p.width() +
                                            std::int64_t(x - r.x) * p.width() / r.w];
                std::uint8_t red, green, blue;
                p.getPalette(index, red, green, blue);
                want = (unsigned long)(red) << 16 | (unsigned long)(green) << 8 | blue;
            }
            wrong += (XGetPixel(image, x, y) & 0xFFFFFF) != want;
        }
    XDestroyImage(image);
    std::fprintf(stderr, "%s: window %d x %d at %d, %d: %d pixels wrong\n", when, a.width, a.height, a.x, a.y, wrong);
    return wrong;
}

// F11 in and out of full screen on a server without a window manager, as
// a player presses it (from a window, or from a start in full screen): the
// picture whole and centred on the screen, then whole in the window again,
// the window where it was. The count of pixels (and places) wrong; -1: not
// set up.
int wrongAroundFullScreen(const std::string& name, bool windowImage, bool startFull) {
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("DISPLAY", name.c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    SdlOptions options;
    options.windowImage = windowImage;
    options.fullscreen = startFull;
    auto p = makeSdlPlatform("full screen test", options);
    p->setMode(640, 480);
    SDL_Window* w = newestWindow();
    if (!w) return -1;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (!SDL_GetWindowWMInfo(w, &info) || info.subsystem != SDL_SYSWM_X11) return -1;
    Display* display = info.info.x11.display;
    for (int i = 0; i < 16; ++i) p->setPalette(i, std::uint8_t(i * 16 + 15), std::uint8_t(200 - i * 8), std::uint8_t(i * 5));
    for (int y = 0; y < 480; ++y)
        for (int x = 0; x < 640; ++x) p->frame()[y * 640 + x] = std::uint8_t(1 + (x / 8 + y / 16) % 15);
    // Keys and window events as they come, for a while: what the program
    // does between two frames.
    const auto settle = [&] {
        for (int i = 0; i < 10; ++i) {
            XSync(display, False);
            KeyEvent e;
            while (p->pollKey(e)) {
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        p->frame()[0] ^= 1;
        p->markChanged();
        p->present();
        p->frame()[0] ^= 1;
        p->markChanged();
        p->present();
        XSync(display, False);
    };
    const auto pressF11 = [&] {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.windowID = SDL_GetWindowID(w);
        e.key.state = SDL_PRESSED;
        e.key.keysym.scancode = SDL_SCANCODE_F11;
        e.key.keysym.sym = SDLK_F11;
        SDL_PushEvent(&e);
        e.type = SDL_KEYUP;
        e.key.state = SDL_RELEASED;
        SDL_PushEvent(&e);
    };
    // Where the window must stand: over the whole screen from its corner,
    // or twice the picture's size in the middle of the screen, as it opened.
    XWindowAttributes root;
    XGetWindowAttributes(display, DefaultRootWindow(display), &root);
    const auto wrongPlace = [&](bool full, const char* when) {
        int x = 0, y = 0;
        Window child;
        XTranslateCoordinates(display, info.info.x11.window, DefaultRootWindow(display), 0, 0, &x, &y, &child);
        XWindowAttributes a;
        XGetWindowAttributes(display, info.info.x11.window, &a);
        const int w = full ? root.width : 1280, h = full ? root.height : 960;
        if (x == (root.width - w) / 2 && y == (root.height - h) / 2 && a.width == w && a.height == h) return 0;
        std::fprintf(stderr, "%s: window %d x %d at %d, %d on a screen of %d x %d\n", when, a.width, a.height, x, y,
                     root.width, root.height);
        return 1;
    };
    int wrong = 0;
    bool full = startFull;
    for (int press = 0; press < 3; ++press) {
        if (press > 0) {
            pressF11();
            full = !full;
        }
        settle();
        const char* when = full ? "full screen" : "windowed";
        wrong += wrongPlace(full, when);
        wrong += std::max(0, wrongInWindow(display, info.info.x11.window, *p, when));
    }
    return wrong;
}

// Runs `count` (the pixels shown wrong, or -1 without the window wanted) in
// a child process, ended without the exit handlers: SDL's X11 driver leaves
// libdbus's allocations behind at exit, which the sanitizer build would
// report as ours.
template <typename Count>
void expectNoWrongPixels(Count count) {
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        const int wrong = count();
        std::fflush(stderr);
        _exit(wrong == 0 ? 0 : wrong < 0 ? 2 : 1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 0) << "1: pixels shown wrong, 2: no X11 window as wanted (stderr says more)";
}

}  // namespace

TEST(SdlX11Picture, FullScreenWithoutAWindowManagerShowsThePictureWholeAndCentred) {
    if (!haveXvfb()) GTEST_SKIP() << "no Xvfb";
    for (const auto& [windowImage, startFull] : {std::pair{true, false}, {false, false}, {true, true}}) {
        SCOPED_TRACE(std::string(windowImage ? "the X11 image asked for" : "the window as the game opens it") + (startFull ? ", --fullscreen" : ""));
        VirtualX x;
        ASSERT_TRUE(x.running());
        expectNoWrongPixels([&] { return wrongAroundFullScreen(x.display(), windowImage, startFull); });
    }
}

// At every window size, whole multiple of the width or not, each window
// pixel holds the colour of the source pixel it covers, black around; rows
// repeated in the source (as the display's doubled scan lines are) and a
// change of a few rows in the middle of the picture included.
TEST(SdlX11Picture, EachWindowPixelShowsTheSourcePixelItCovers) {
    if (!haveXvfb()) GTEST_SKIP() << "no Xvfb";
    VirtualX x;
    ASSERT_TRUE(x.running());
    expectNoWrongPixels([&] { return wrongPixels(x.display()); });
}
