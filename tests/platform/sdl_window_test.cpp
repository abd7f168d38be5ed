// The SDL window as the desktop program sets it up: its size from the
// options, the keys that change settings (F8, F11), the F12 message in the
// title, clicks as frame pixels and the readable colours, under SDL's
// offscreen driver.
#include "platform/sdl/sdl_platform.h"

#include <SDL.h>
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <chrono>
#include <string>
#include <thread>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

using namespace platform;

namespace {

void offscreen() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

SDL_Window* newestWindow() {
    SDL_Window* found = nullptr;
    for (Uint32 id = 1; id < 1000; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id)) found = w;
    return found;
}

void press(SDL_Scancode s) {
    for (Uint32 type : {Uint32(SDL_KEYDOWN), Uint32(SDL_KEYUP)}) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.keysym.scancode = s;
        e.key.keysym.sym = SDL_GetKeyFromScancode(s);
        SDL_PushEvent(&e);
    }
}

void clickAt(int x, int y, Uint8 button = SDL_BUTTON_LEFT) {
    SDL_Event e{};
    e.type = SDL_MOUSEBUTTONDOWN;
    e.button.button = button;
    e.button.state = SDL_PRESSED;
    e.button.x = x;
    e.button.y = y;
    SDL_PushEvent(&e);
}

std::vector<KeyEvent> drain(Platform& p) {
    std::vector<KeyEvent> out;
    KeyEvent e;
    while (p.pollKey(e)) out.push_back(e);
    return out;
}

}  // namespace

TEST(SdlWindow, TheOptionsSizeTheWindow) {
    offscreen();
    struct Case {
        int scale, width, height;
        int wantW, wantH;
    };
    for (const Case& c : {Case{3, 0, 0, 1920, 1440}, Case{1, 900, 700, 640, 480}, Case{0, 900, 700, 900, 700}}) {
        SdlOptions o;
        o.scale = c.scale;
        o.windowWidth = c.width;
        o.windowHeight = c.height;
        auto p = makeSdlPlatform("size test", o);
        p->setMode(640, 480);
        int w = 0, h = 0;
        SDL_GetWindowSize(newestWindow(), &w, &h);
        EXPECT_EQ(w, c.wantW) << c.scale;
        EXPECT_EQ(h, c.wantH) << c.scale;
    }
    SdlOptions full;
    full.fullscreen = true;
    auto p = makeSdlPlatform("full test", full);
    p->setMode(640, 480);
    EXPECT_NE(SDL_GetWindowFlags(newestWindow()) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
}

TEST(SdlWindow, F8AndF11ChangeSettingsAndTypeNothing) {
    offscreen();
    std::vector<WindowSettings> told;
    SdlOptions o;
    o.onSettingsChanged = [&](const WindowSettings& w) { told.push_back(w); };
    auto p = makeSdlPlatform("keys test", o);
    p->setMode(640, 480);
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    press(SDL_SCANCODE_F11);
    press(SDL_SCANCODE_F8);
    press(SDL_SCANCODE_F8);
    EXPECT_TRUE(drain(*p).empty());
    ASSERT_EQ(told.size(), 3u);
    EXPECT_EQ(told[0].changed, WindowSettings::Change::FullScreen);
    EXPECT_EQ(told[1].changed, WindowSettings::Change::Sound);
    EXPECT_TRUE(told[0].fullscreen);
    EXPECT_TRUE(told[0].sound);
    EXPECT_FALSE(told[1].sound);
    EXPECT_TRUE(told[2].sound);
    EXPECT_TRUE(told[2].fullscreen);
    // Silent, a tune keeps its length (a tone returns a little early so that
    // the next one follows without a gap; the last is waited for).
    press(SDL_SCANCODE_F8);
    drain(*p);
    const auto start = SDL_GetTicks();
    p->tone(440, 0.1);
    p->tone(440, 0.1);
    p->drainSound();
    EXPECT_GE(SDL_GetTicks() - start, 195u);
    // A size the player gave the window is told once, at the end.
    told.clear();
    SDL_Event resized{};
    resized.type = SDL_WINDOWEVENT;
    resized.window.event = SDL_WINDOWEVENT_RESIZED;
    resized.window.data1 = 1000;
    resized.window.data2 = 750;
    press(SDL_SCANCODE_F11);  // out of full screen first: sizes in full screen are the desktop's
    drain(*p);
    SDL_PushEvent(&resized);
    drain(*p);
    ASSERT_EQ(told.size(), 1u);
    p.reset();
    ASSERT_EQ(told.size(), 2u);
    EXPECT_EQ(told[1].changed, WindowSettings::Change::Size);
    EXPECT_EQ(told[1].windowWidth, 1000);
    EXPECT_EQ(told[1].windowHeight, 750);
}

TEST(SdlWindow, F12SaysInTheTitleWhatItDid) {
    offscreen();
    namespace fs = std::filesystem;
    const fs::path old = fs::current_path();
    const fs::path dir = fs::temp_directory_path() / ("vardan-title-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    auto p = makeSdlPlatform("Title");
    p->setMode(640, 480);
    SDL_Window* w = newestWindow();
    press(SDL_SCANCODE_F12);
    drain(*p);
    EXPECT_STREQ(SDL_GetWindowTitle(w), "Title - screenshot vardan-0001.png");
    EXPECT_TRUE(fs::exists("vardan-0001.png"));
    // Two seconds later the title is the program's again, also for a program
    // asleep in waitKey().
    std::thread later([] {
        std::this_thread::sleep_for(std::chrono::milliseconds(2300));
        press(SDL_SCANCODE_A);
    });
    p->waitKey();
    later.join();
    EXPECT_STREQ(SDL_GetWindowTitle(w), "Title");
    // A folder that is gone (root writes into any folder that is there).
    fs::remove_all(dir);
    press(SDL_SCANCODE_F12);
    drain(*p);
    EXPECT_STREQ(SDL_GetWindowTitle(w), "Title - screenshot failed: No such file or directory");
    fs::current_path(old);
}

TEST(SdlWindow, ClicksArriveAsFramePixels) {
    offscreen();
    SdlOptions o;
    o.reportClicks = true;
    o.scale = 1;
    auto p = makeSdlPlatform("click test", o);
    p->setMode(640, 480);
    SDL_Window* w = newestWindow();
    SDL_SetWindowSize(w, 1280, 1080);  // the picture 1280 x 960, 60 black rows above and below
    SDL_PumpEvents();
    drain(*p);
    clickAt(430, 560);
    clickAt(100, 30);                    // on the black band: nothing
    clickAt(430, 560, SDL_BUTTON_RIGHT); // only the left button
    const auto events = drain(*p);
    ASSERT_EQ(events.size(), 1u);
    EXPECT_TRUE(events[0].click);
    EXPECT_EQ(events[0].x, 215);
    EXPECT_EQ(events[0].y, 250);
    EXPECT_EQ(events[0].character, 0);

    SdlOptions quiet;  // the demos: no clicks
    auto demo = makeSdlPlatform("no clicks", quiet);
    demo->setMode(320, 200);
    clickAt(10, 10);
    EXPECT_TRUE(drain(*demo).empty());
}

TEST(SdlWindow, ReadableColoursChangeOnlyTheWindow) {
    offscreen();
    SdlOptions o;
    o.readableColours = true;
    auto p = makeSdlPlatform("colour test", o);
    p->setMode(640, 480);
    SDL_Window* w = newestWindow();
    SDL_SetWindowSize(w, 640, 480);
    SDL_Renderer* r = SDL_GetRenderer(w);
    ASSERT_NE(r, nullptr);
    auto shown = [&](int x) {
        Uint32 pixel = 0;
        SDL_Rect one{x, 0, 1, 1};
        SDL_RenderReadPixels(r, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
        return pixel & 0xFFFFFFu;
    };
    p->setPalette(1, 0, 0, 170);
    p->setPalette(8, 85, 85, 85);
    p->setPalette(9, 85, 85, 255);
    p->frame()[0] = 1;
    p->frame()[1] = 8;
    p->frame()[2] = 9;
    p->present();
    EXPECT_EQ(shown(0), 0x006EE6u);
    EXPECT_EQ(shown(1), 0x828282u);
    EXPECT_EQ(shown(2), 0x5555FFu);  // light blue as it was
    std::uint8_t red = 0, green = 0, blue = 0;
    p->getPalette(1, red, green, blue);
    EXPECT_EQ(blue, 170);  // what the program set, for screenshots and the demos' palette reads
    EXPECT_EQ(green, 0);
}
