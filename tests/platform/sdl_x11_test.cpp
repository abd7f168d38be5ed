// The SDL backend's picture on a real X server without a GPU (Xvfb, started
// here on a free display): the rows the X server copies from our image must
// show the same pixels as the window image SDL would have shown.
#include "platform/sdl/sdl_platform.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdint>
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

// Xvfb on the first free display from :240, stopped at the end.
class VirtualX {
public:
    VirtualX() {
        for (int n = 240; n < 340; ++n) {
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(n);
            const std::string lock = "/tmp/.X" + std::to_string(n) + "-lock";
            if (std::filesystem::exists(socket) || std::filesystem::exists(lock)) continue;
            display_ = ":" + std::to_string(n);
            pid_ = fork();
            if (pid_ == 0) {
                prctl(PR_SET_PDEATHSIG, SIGTERM);  // gone with the test, however it ends
                const int quiet = open("/dev/null", O_WRONLY);
                dup2(quiet, 1);
                dup2(quiet, 2);
                execlp("Xvfb", "Xvfb", display_.c_str(), "-screen", "0", "2000x1400x24", "-nolisten", "tcp",
                       static_cast<char*>(nullptr));
                _exit(127);
            }
            for (int i = 0; i < 100 && pid_ > 0; ++i) {
                if (std::filesystem::exists(socket)) return;
                int status = 0;
                if (waitpid(pid_, &status, WNOHANG) == pid_) {
                    pid_ = -1;
                    break;
                }
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
            }
            stop();
            return;
        }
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

}  // namespace

// At every window size, whole multiple of the width or not, each window
// pixel holds the colour of the source pixel it covers, black around; rows
// repeated in the source (as the display's doubled scan lines are) and a
// change of a few rows in the middle of the picture included.
TEST(SdlX11Picture, EachWindowPixelShowsTheSourcePixelItCovers) {
    if (!haveXvfb()) GTEST_SKIP() << "no Xvfb";
    VirtualX x;
    ASSERT_TRUE(x.running());
    const std::string savedDriver = std::getenv("SDL_VIDEODRIVER") ? std::getenv("SDL_VIDEODRIVER") : "";
    setenv("SDL_VIDEODRIVER", "x11", 1);
    setenv("DISPLAY", x.display().c_str(), 1);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    {
        SdlOptions options;
        options.windowImage = true;
        auto p = makeSdlPlatform("x11 picture test", options);
        p->setMode(320, 200);
        SDL_Window* w = newestWindow();
        ASSERT_NE(w, nullptr);
        ASSERT_EQ(SDL_GetRenderer(w), nullptr);
        SDL_SysWMinfo info;
        SDL_VERSION(&info.version);
        ASSERT_TRUE(SDL_GetWindowWMInfo(w, &info));
        ASSERT_EQ(info.subsystem, SDL_SYSWM_X11);
        Display* display = info.info.x11.display;
        for (int i = 0; i < 256; ++i) p->setPalette(i, std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7));
        // Rows 40..139 in equal pairs, the others all different.
        auto fill = [&](int salt) {
            for (int y = 0; y < 200; ++y) {
                const int from = y >= 40 && y < 140 ? y & ~1 : y;
                for (int x = 0; x < 320; ++x)
                    p->frame()[y * 320 + x] = std::uint8_t((x * 31 + from * 17 + salt) & 0xFF);
            }
        };
        auto check = [&](int width, int height) {
            int shownW = 0, shownH = 0;
            SDL_GetWindowSize(w, &shownW, &shownH);
            XSync(display, False);
            XImage* image = XGetImage(display, info.info.x11.window, 0, 0, unsigned(shownW), unsigned(shownH), AllPlanes,
                                      ZPixmap);
            ASSERT_NE(image, nullptr);
            EXPECT_EQ(shownW, width);
            EXPECT_EQ(shownH, height);
            const PictureRect r = pictureRect(shownW, shownH, 320, 200);
            int wrong = 0;
            for (int y = 0; y < shownH; ++y)
                for (int x = 0; x < shownW; ++x) {
                    const unsigned long pixel = XGetPixel(image, x, y);
                    int index = -1;  // black
                    if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h)
                        index = p->frame()[std::int64_t(y - r.y) * 200 / r.h * 320 + std::int64_t(x - r.x) * 320 / r.w];
                    const unsigned long want =
                        index < 0 ? 0 : (unsigned long)(index << 16 | (255 - index) << 8 | ((index * 7) & 0xFF));
                    wrong += (pixel & 0xFFFFFF) != want;
                }
            XDestroyImage(image);
            EXPECT_EQ(wrong, 0);
        };
        for (auto [width, height] : {std::pair{1280, 960}, {1000, 700}, {640, 480}, {333, 260}, {1600, 1200}}) {
            SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
            SDL_SetWindowSize(w, width, height);
            SDL_SetWindowPosition(w, 0, 0);  // all of it on the screen, where the server keeps its pixels
            for (int i = 0; i < 20; ++i) {  // the server's resize reaches SDL as events
                int shownW = 0, shownH = 0;
                SDL_GetWindowSize(w, &shownW, &shownH);
                XSync(display, False);
                SDL_PumpEvents();
                if (shownW == width && shownH == height) break;
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
            }
            fill(0);
            p->markChanged();
            p->present();
            p->frame()[0] ^= 1;  // something to show, after the resize is seen
            p->markChanged();
            p->present();
            check(width, height);
            // A band in the middle: rows 60..90 change, the pairs stay pairs.
            for (int y = 60; y < 91; ++y)
                for (int x = 0; x < 320; ++x) p->frame()[y * 320 + x] ^= 0x55;
            p->markChanged();
            p->present();
            check(width, height);
        }
    }
    setenv("SDL_VIDEODRIVER", savedDriver.c_str(), 1);
}
