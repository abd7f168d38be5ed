// The SDL backend under SDL's offscreen video and dummy audio drivers: key
// events as a real keyboard delivers them, window close, screenshots, tones.
#include "console/console.h"
#include "platform/sdl/sdl_platform.h"

#include <SDL.h>
#include <gtest/gtest.h>
#include <png.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <cstring>
#include <utility>
#include <vector>

using namespace platform;

namespace {

// SDL's offscreen driver under ctest, drawing in software: the GPU drivers
// it would otherwise load (Mesa's, through EGL) leak at exit, which the
// sanitizer build reports as ours. Our side of a present is the same.
void offscreenSoftware() {
    // The 0 keeps a value already set in the environment, so another driver can be chosen from
    // outside. SDL looks these up when video and audio start, so this has to run before
    // makeSdlPlatform.
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    // The first hint picks the renderer, the second keeps SDL from putting a window's surface on
    // screen through the GPU.
    SDL_SetHint(SDL_HINT_RENDER_DRIVER, "software");
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
}

// Gives each test a new platform in the 640 x 480 mode and helpers that push SDL events the way a
// keyboard produces them. Pushed events wait in SDL's queue until the platform is asked for a key,
// so a test can line up a whole sequence and then read what became of it.
class Sdl : public ::testing::Test {
protected:
    void SetUp() override {
        offscreenSoftware();
        p = makeSdlPlatform("vardan test");
        p->setMode(640, 480);
        // Opening a window can queue events of its own; without them a test meets only what it
        // pushed.
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
    void TearDown() override { p.reset(); }

    // Fills in the fields a real key event has; sym follows the keyboard layout SDL has loaded.
    // Pushing an event doesn't alter SDL's own keyboard state, so a held modifier has to be passed
    // in mod with each key. SDL_PushEvent copies the event, so the local one may go.
    static void key(Uint32 type, SDL_Scancode s, Uint16 mod = KMOD_NONE, Uint8 repeat = 0) {
        SDL_Event e{};
        e.type = type;
        e.key.state = type == SDL_KEYDOWN ? SDL_PRESSED : SDL_RELEASED;
        e.key.repeat = repeat;
        e.key.keysym.scancode = s;
        e.key.keysym.sym = SDL_GetKeyFromScancode(s);
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    }
    static void down(SDL_Scancode s, Uint16 mod = KMOD_NONE) { key(SDL_KEYDOWN, s, mod); }
    static void up(SDL_Scancode s, Uint16 mod = KMOD_NONE) { key(SDL_KEYUP, s, mod); }
    // SDL reports what a key types in a separate event after the press, so tests call down first
    // and then text. SDL_strlcpy cuts a string too long for the event's fixed buffer.
    static void text(const char* t) {
        SDL_Event e{};
        e.type = SDL_TEXTINPUT;
        SDL_strlcpy(e.text.text, t, sizeof e.text.text);
        SDL_PushEvent(&e);
    }

    // Polls until no key is left and returns presses and releases alike. A ProgramStop thrown by
    // pollKey passes through to the test.
    std::vector<KeyEvent> drain() {
        std::vector<KeyEvent> out;
        KeyEvent e;
        while (p->pollKey(e)) out.push_back(e);
        return out;
    }

    std::unique_ptr<Platform> p;
};

// The three fields of a KeyEvent that the key tests compare. The operators below let EXPECT_EQ
// compare whole lists and print them readably.
struct Typed {
    bool pressed;
    int scan;
    int character;
    bool operator==(const Typed&) const = default;
};

// Switches back to std::dec after the scan code, or the character would come out in hexadecimal as
// well.
std::ostream& operator<<(std::ostream& o, const Typed& t) {
    return o << (t.pressed ? "press " : "release ") << std::hex << "0x" << t.scan << std::dec << " char "
             << t.character;
}

std::vector<Typed> typed(const std::vector<KeyEvent>& events) {
    std::vector<Typed> out;
    for (const auto& e : events) out.push_back({e.pressed, e.scanCode, e.character});
    return out;
}

TEST_F(Sdl, KeysComeOutWithPcScanCodesAndTheirCharacters) {
    struct Case {
        const char* name;
        std::function<void()> press;
        std::vector<Typed> want;
    };
    // Makes a function that pushes a press and a release but no text, for keys that SDL sends no
    // text for. It captures by value, since it runs after tap has returned and its parameters are
    // gone.
    auto tap = [](SDL_Scancode s, Uint16 mod = KMOD_NONE) {
        return [=] {
            down(s, mod);
            up(s, mod);
        };
    };
    // A press and the text that follows it come out as one event: 0x1E with 'a', not a key and
    // then a letter. Releases have character 0. A keypad digit gives its digit with NumLock on or
    // off, and once only, whether or not SDL sends text for it. Text with no press before it gets
    // the scan code of the key that would type it, 0x18 for 'o'.
    const std::vector<Case> cases = {
        {"Up", tap(SDL_SCANCODE_UP), {{true, 0x48, 0}, {false, 0x48, 0}}},
        {"Down", tap(SDL_SCANCODE_DOWN), {{true, 0x50, 0}, {false, 0x50, 0}}},
        {"Left", tap(SDL_SCANCODE_LEFT), {{true, 0x4B, 0}, {false, 0x4B, 0}}},
        {"Right", tap(SDL_SCANCODE_RIGHT), {{true, 0x4D, 0}, {false, 0x4D, 0}}},
        {"Page Up", tap(SDL_SCANCODE_PAGEUP), {{true, 0x49, 0}, {false, 0x49, 0}}},
        {"Page Down", tap(SDL_SCANCODE_PAGEDOWN), {{true, 0x51, 0}, {false, 0x51, 0}}},
        {"Enter", tap(SDL_SCANCODE_RETURN), {{true, 0x1C, 13}, {false, 0x1C, 0}}},
        {"keypad Enter", tap(SDL_SCANCODE_KP_ENTER), {{true, 0x1C, 13}, {false, 0x1C, 0}}},
        {"Escape", tap(SDL_SCANCODE_ESCAPE), {{true, 0x01, 27}, {false, 0x01, 0}}},
        {"Backspace", tap(SDL_SCANCODE_BACKSPACE), {{true, 0x0E, 8}, {false, 0x0E, 0}}},
        {"keypad 8, NumLock on",
         [] {
             down(SDL_SCANCODE_KP_8, KMOD_NUM);
             text("8");
             up(SDL_SCANCODE_KP_8, KMOD_NUM);
         },
         {{true, 0x48, '8'}, {false, 0x48, 0}}},
        {"keypad 8, NumLock off", tap(SDL_SCANCODE_KP_8), {{true, 0x48, '8'}, {false, 0x48, 0}}},
        {"keypad 2 and 0, NumLock on",
         [] {
             down(SDL_SCANCODE_KP_2, KMOD_NUM);
             text("2");
             down(SDL_SCANCODE_KP_0, KMOD_NUM);
             text("0");
         },
         {{true, 0x50, '2'}, {true, 0x52, '0'}}},
        {"keypad 4 and 6, NumLock off",
         [] {
             down(SDL_SCANCODE_KP_4);
             down(SDL_SCANCODE_KP_6);
         },
         {{true, 0x4B, '4'}, {true, 0x4D, '6'}}},
        {"letter",
         [] {
             down(SDL_SCANCODE_A);
             text("a");
             up(SDL_SCANCODE_A);
         },
         {{true, 0x1E, 'a'}, {false, 0x1E, 0}}},
        {"letter with Shift",
         [] {
             // Shift is an event of its own with scan code 0x2A and character 0. The capital comes
             // from the text, not from the modifier.
             down(SDL_SCANCODE_LSHIFT, KMOD_LSHIFT);
             down(SDL_SCANCODE_Y, KMOD_LSHIFT);
             text("Y");
             up(SDL_SCANCODE_Y, KMOD_LSHIFT);
             up(SDL_SCANCODE_LSHIFT);
         },
         {{true, 0x2A, 0}, {true, 0x15, 'Y'}, {false, 0x15, 0}, {false, 0x2A, 0}}},
        {"digit and blank",
         [] {
             down(SDL_SCANCODE_3);
             text("3");
             down(SDL_SCANCODE_SPACE);
             text(" ");
         },
         {{true, 0x04, '3'}, {true, 0x39, ' '}}},
        {"the layout decides the character (z on a German Y key)",
         [] {
             // The scan code stays that of the key's place, 0x15, whatever the layout types with
             // it.
             down(SDL_SCANCODE_Y);
             text("z");
         },
         {{true, 0x15, 'z'}}},
        {"text without a key press (input method)", [] { text("ok"); }, {{true, 0x18, 'o'}, {true, 0x25, 'k'}}},
        {"characters outside ASCII type nothing", [] { text("\xC3\xA9"); }, {}},
        {"Ctrl + letter types its control character",
         [] {
             // The c of the text gives way to 3, its place in the alphabet, and must not follow as
             // a second key.
             down(SDL_SCANCODE_C, KMOD_LCTRL);
             text("c");
         },
         {{true, 0x2E, 3}}},
        {"Alt + letter is an extended key",
         [] {
             // The x of the text is dropped; character 0 is what marks an extended key.
             down(SDL_SCANCODE_X, KMOD_LALT);
             text("x");
         },
         {{true, 0x2D, 0}}},
        {"auto-repeat repeats", [] {
             // The second event has the repeat flag and no release before it, as when a key is
             // held down.
             down(SDL_SCANCODE_DOWN);
             key(SDL_KEYDOWN, SDL_SCANCODE_DOWN, KMOD_NONE, 1);
         },
         {{true, 0x50, 0}, {true, 0x50, 0}}},
    };
    // The cases share one platform, so drain has to empty the queue each time: an event left over
    // would turn up in the next case.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.press();
        EXPECT_EQ(typed(drain()), c.want);
    }
}

// What the game sees: the console's key strings from real key events.
TEST_F(Sdl, ConsoleReadsTheKeyStringsTheGameCompares) {
    // Reads from the platform that the events below are pushed for, so each case runs the whole
    // way from SDL event to key string.
    Console console(*p);
    struct Case {
        const char* name;
        std::function<void()> press;
        std::string want;
    };
    auto tap = [](SDL_Scancode s, Uint16 mod = KMOD_NONE) {
        return [=] {
            down(s, mod);
            up(s, mod);
        };
    };
    // An extended key is NUL and its scan code as a character: Up is 0x48, which is 'H'. A keypad
    // digit has the scan code of a cursor key but a character as well, so it reads as the plain
    // digit.
    const std::vector<Case> cases = {
        {"Up", tap(SDL_SCANCODE_UP), std::string("\0H", 2)},
        {"Down", tap(SDL_SCANCODE_DOWN), std::string("\0P", 2)},
        {"Left", tap(SDL_SCANCODE_LEFT), std::string("\0K", 2)},
        {"Right", tap(SDL_SCANCODE_RIGHT), std::string("\0M", 2)},
        {"Page Up", tap(SDL_SCANCODE_PAGEUP), std::string("\0I", 2)},
        {"Page Down", tap(SDL_SCANCODE_PAGEDOWN), std::string("\0Q", 2)},
        {"Enter", tap(SDL_SCANCODE_RETURN), "\r"},
        {"Escape", tap(SDL_SCANCODE_ESCAPE), "\x1b"},
        {"Backspace", tap(SDL_SCANCODE_BACKSPACE), "\b"},
        {"keypad 9, NumLock on",
         [] {
             down(SDL_SCANCODE_KP_9, KMOD_NUM);
             text("9");
             up(SDL_SCANCODE_KP_9, KMOD_NUM);
         },
         "9"},
        {"keypad 9, NumLock off", tap(SDL_SCANCODE_KP_9), "9"},
        {"Shift + e",
         [] {
             down(SDL_SCANCODE_LSHIFT, KMOD_LSHIFT);
             down(SDL_SCANCODE_E, KMOD_LSHIFT);
             text("E");
             up(SDL_SCANCODE_E, KMOD_LSHIFT);
             up(SDL_SCANCODE_LSHIFT);
         },
         "E"},
        {"e", [] {
             down(SDL_SCANCODE_E);
             text("e");
         },
         "e"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        c.press();
        EXPECT_EQ(console.readKey(), c.want);
        // An empty string means that no key is waiting, so the text event can't have made a second
        // one either.
        EXPECT_EQ(console.readKey(), "");  // releases and Shift are no keys
    }
}

// SDL numbers windows upwards and doesn't give a number out again, so the last hit is the window
// made last. The loop goes on past gaps, as earlier windows have been closed by then. Null if
// there is none below 1000.
SDL_Window* newestWindow() {
    SDL_Window* found = nullptr;
    for (Uint32 id = 1; id < 1000; ++id)
        if (SDL_Window* w = SDL_GetWindowFromID(id)) found = w;
    return found;
}

TEST_F(Sdl, AltEnterTogglesFullScreenAndTypesNothing) {
    SDL_Window* w = newestWindow();
    ASSERT_NE(w, nullptr);
    // SDL_WINDOW_FULLSCREEN_DESKTOP contains the bit of SDL_WINDOW_FULLSCREEN, so 0 rules out both
    // kinds of full screen.
    EXPECT_EQ(SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    down(SDL_SCANCODE_RETURN, KMOD_LALT);
    // The switch happens while events are polled, so the flags are read only after the drain.
    EXPECT_TRUE(drain().empty());
    EXPECT_NE(SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
    // Right Alt has to work like left Alt, and the second press goes back to the window.
    down(SDL_SCANCODE_RETURN, KMOD_RALT);
    drain();
    EXPECT_EQ(SDL_GetWindowFlags(w) & SDL_WINDOW_FULLSCREEN_DESKTOP, 0u);
}

TEST_F(Sdl, WindowIsResizableAndStartsAtAWholeMultiple) {
    SDL_Window* w = newestWindow();
    ASSERT_NE(w, nullptr);
    EXPECT_NE(SDL_GetWindowFlags(w) & SDL_WINDOW_RESIZABLE, 0u);
    int width = 0, height = 0;
    SDL_GetWindowSize(w, &width, &height);
    // One or two times the 640 x 480 mode, both accepted.
    EXPECT_TRUE((width == 640 && height == 480) || (width == 1280 && height == 960)) << width << "x" << height;
    // A resize while waiting is drawn again; the program notices nothing.
    SDL_SetWindowSize(w, 1000, 700);
    // Queued after the resize, so waitKey gets past the window's own events first and must still
    // return the key.
    down(SDL_SCANCODE_ESCAPE);
    EXPECT_EQ(p->waitKey().character, 27);
}

TEST_F(Sdl, ClosingTheWindowStopsTheProgram) {
    SDL_Event quit{};
    quit.type = SDL_QUIT;
    SDL_PushEvent(&quit);
    KeyEvent k;
    EXPECT_THROW(p->pollKey(k), ProgramStop);
    // The end of the program and the closing of a window reach SDL as two kinds of event, and
    // waitKey has to stop for either. The window field is meant for the second kind; SDL_QUIT has
    // no use for it.
    for (Uint32 type : {Uint32(SDL_QUIT), Uint32(SDL_WINDOWEVENT)}) {
        SDL_Event e{};
        e.type = type;
        e.window.event = SDL_WINDOWEVENT_CLOSE;
        SDL_PushEvent(&e);
        try {
            p->waitKey();
            ADD_FAILURE() << "waitKey returned";
        } catch (const ProgramStop& stop) {
            // The reason tells a closed window from a script that ran out, which the headless
            // platform reports with the same exception.
            EXPECT_EQ(stop.reason, ProgramStop::Reason::WindowClosed);
        }
    }
}

// Takes the size from the header: it is known once reading has begun, and png_image_free then ends
// the read without decoding a pixel. On failure w and h stay as they were.
bool pngSize(const std::string& path, int& w, int& h) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
    w = int(image.width);
    h = int(image.height);
    png_image_free(&image);
    return true;
}

TEST_F(Sdl, F12WritesNumberedScreenshotsWithoutOverwriting) {
    namespace fs = std::filesystem;
    const fs::path old = fs::current_path();
    // Screenshots land in the current directory, so the test moves to one of its own. The process
    // id in its name keeps runs side by side apart, and remove_all clears what an earlier run with
    // the same id may have left.
    const fs::path dir = fs::temp_directory_path() / ("vardan-shots-" + std::to_string(::getpid()));
    fs::remove_all(dir);
    fs::create_directories(dir);
    fs::current_path(dir);
    { std::ofstream("vardan-0001.png") << "mine"; }  // someone's file: kept

    p->setPalette(4, 170, 0, 0);
    p->frame()[0] = 4;
    down(SDL_SCANCODE_F12);
    up(SDL_SCANCODE_F12);
    down(SDL_SCANCODE_F12);
    // The pictures are written while the events are polled, so this has to come before the files
    // are looked for.
    EXPECT_TRUE(drain().empty());  // the screenshot key is not the program's

    std::string kept;
    std::getline(std::ifstream("vardan-0001.png"), kept);
    EXPECT_EQ(kept, "mine");
    int w = 0, h = 0;
    // 0001 is taken, so the two presses give 0002 and 0003.
    EXPECT_TRUE(pngSize("vardan-0002.png", w, h));
    EXPECT_EQ(w, 640);
    EXPECT_EQ(h, 480);
    EXPECT_TRUE(fs::exists("vardan-0003.png"));
    // A fourth file would mean that the release of F12 took a picture too.
    EXPECT_FALSE(fs::exists("vardan-0004.png"));
    // Leaves the directory before deleting it, and gives later tests their old one back.
    fs::current_path(old);
    fs::remove_all(dir);
}

TEST_F(Sdl, KeysPressedDuringATuneAreKept) {
    down(SDL_SCANCODE_B);
    text("b");
    auto start = std::chrono::steady_clock::now();
    p->tone(440, 0.1);
    p->tone(0, 0.05);
    // Waits for the tune to end, without which the time measured could be shorter than the tune.
    p->drainSound();
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // The bound is the length of the note alone; the 0.05 s of silence after it are left as slack.
    EXPECT_GE(took, 0.1);  // the tune keeps its time, with or without a device
    KeyEvent e;
    ASSERT_TRUE(p->pollKey(e));
    EXPECT_EQ(e.character, 'b');
}

// A key arriving later (here from SDL's timer thread) wakes a sleeping
// waitKey; the audio device it lets go of meanwhile comes back for the next
// tune, which keeps its time.
TEST_F(Sdl, WaitKeyWakesForALateKeyAndSoundComesBackAfterwards) {
    // Timers are a subsystem of their own and must be started before SDL_AddTimer; the call at the
    // end of the test gives it back.
    SDL_InitSubSystem(SDL_INIT_TIMER);
    p->tone(440, 0.05);
    // Has no capture, so it converts to the plain function pointer that SDL_AddTimer takes; that
    // works because down is static. SDL_PushEvent may be called from another thread.
    auto pushEscape = [](Uint32, void*) -> Uint32 {
        down(SDL_SCANCODE_ESCAPE);
        // 0 ends the timer, so Escape comes once and isn't repeated every 400 ms.
        return 0;
    };
    // Long after the 0.05 s tone has ended, so that waitKey is already waiting in silence when the
    // key comes.
    SDL_AddTimer(400, pushEscape, nullptr);
    EXPECT_EQ(p->waitKey().character, 27);
    auto start = std::chrono::steady_clock::now();
    p->tone(660, 0.1);
    p->drainSound();
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    EXPECT_GE(took, 0.1);
    SDL_QuitSubSystem(SDL_INIT_TIMER);
}

TEST_F(Sdl, ABusyPollingLoopStillGetsItsKey) {
    KeyEvent e;
    // Enough empty polls in a row to look like a loop that waits by spinning. However such a loop
    // is slowed down, it isn't stopped, and a key pushed after it must come with the very next
    // poll.
    for (int i = 0; i < 80; ++i) ASSERT_FALSE(p->pollKey(e));
    down(SDL_SCANCODE_Q);
    text("q");
    ASSERT_TRUE(p->pollKey(e));
    EXPECT_EQ(e.character, 'q');
}

TEST_F(Sdl, PresentsAtMostOncePerRefresh) {
    SDL_DisplayMode mode{};
    SDL_GetCurrentDisplayMode(0, &mode);
    // SDL gives a rate of 0 when the display doesn't tell; 60 Hz is assumed then.
    const double refresh = mode.refresh_rate > 0 ? 1.0 / mode.refresh_rate : 1.0 / 60.0;
    auto start = std::chrono::steady_clock::now();
    // This one may go out at once. Each of the five after it has to wait for a refresh, with a
    // changed pixel so that there is a new picture to show.
    p->present();
    for (int i = 0; i < 5; ++i) {
        p->frame()[i] = 1;
        p->present();
    }
    double took = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    // Allows 1.5 ms of slack per refresh: at 60 Hz that is 5 x (16.7 - 1.5), about 76 ms.
    EXPECT_GE(took, 5 * (refresh - 0.0015));
}

TEST_F(Sdl, TheDemoModeAndTheGameModeBothOpen) {
    p->setMode(320, 200);
    EXPECT_EQ(p->width(), 320);
    EXPECT_EQ(p->height(), 200);
    // The last pixel of the small frame, index 63999.
    p->frame()[319 + 199 * 320] = 3;
    p->present();
    p->setMode(640, 480);
    // Column 319 of row 199 again, now in rows of 640: the larger mode must start blank there.
    EXPECT_EQ(p->frame()[319 + 199 * 640], 0);
}

// What the window shows, read back from a software renderer (its picture
// survives the present, unlike a GPU's back buffer).
TEST(SdlPicture, ShowsTheFrameAfterPartialChangesAndPaletteChanges) {
    // Called here because these tests don't use the fixture, whose SetUp would do it.
    offscreenSoftware();
    auto p = makeSdlPlatform("picture test");
    p->setMode(640, 480);
    SDL_Window* w = newestWindow();
    ASSERT_NE(w, nullptr);
    // At this size a window pixel is a frame pixel, so shown takes frame coordinates.
    SDL_SetWindowSize(w, 640, 480);
    SDL_Renderer* r = SDL_GetRenderer(w);
    ASSERT_NE(r, nullptr);
    // Reads one pixel of the window. The 4 is the length of a one-pixel row in bytes, and the mask
    // drops alpha, which says nothing about the colour shown.
    auto shown = [&](int x, int y) {
        Uint32 pixel = 0;
        SDL_Rect one{x, y, 1, 1};
        SDL_RenderReadPixels(r, &one, SDL_PIXELFORMAT_ARGB8888, &pixel, 4);
        return pixel & 0xFFFFFFu;
    };
    p->setPalette(1, 0x10, 0x20, 0x30);
    p->setPalette(2, 0xAA, 0xBB, 0xCC);
    std::fill(p->frame(), p->frame() + 640 * 480, 1);
    p->present();
    EXPECT_EQ(shown(0, 0), 0x102030u);
    EXPECT_EQ(shown(639, 479), 0x102030u);

    p->frame()[200 * 640 + 300] = 2;  // one pixel in the middle
    p->markChanged();
    p->present();
    EXPECT_EQ(shown(300, 200), 0xAABBCCu);
    // The neighbour and the far corner keep their colour, so updating part of the picture must not
    // disturb the rest.
    EXPECT_EQ(shown(301, 200), 0x102030u);
    EXPECT_EQ(shown(0, 0), 0x102030u);

    p->setPalette(1, 0x01, 0x02, 0x03);  // the palette alone changes everything
    // Without markChanged: the new palette alone has to bring back all pixels of index 1 in the
    // new colour, while the one of index 2 keeps its own.
    p->present();
    EXPECT_EQ(shown(0, 0), 0x010203u);
    EXPECT_EQ(shown(639, 479), 0x010203u);
    EXPECT_EQ(shown(300, 200), 0xAABBCCu);

    p->frame()[0] = 2;  // first and last rows: the band's edges
    p->frame()[640 * 480 - 1] = 2;
    p->markChanged();
    p->present();
    EXPECT_EQ(shown(0, 0), 0xAABBCCu);
    EXPECT_EQ(shown(639, 479), 0xAABBCCu);
    // The neighbour in the same row keeps the colour of index 1.
    EXPECT_EQ(shown(1, 0), 0x010203u);
}

// Without a renderer the picture is scaled by hand into the window's own
// image: at every window size, whole multiple of the width or not, each
// window pixel holds the colour of the source pixel it covers, black around.
TEST(SdlPicture, TheWindowImageShowsEachSourcePixelWhereItFalls) {
    offscreenSoftware();
    SdlOptions options;
    // Asks for drawing without a renderer; the null from SDL_GetRenderer below confirms that this
    // way is taken.
    options.windowImage = true;
    auto p = makeSdlPlatform("window image test", options);
    p->setMode(320, 200);
    SDL_Window* w = newestWindow();
    ASSERT_NE(w, nullptr);
    ASSERT_EQ(SDL_GetRenderer(w), nullptr);
    // A different colour for each index, with the channels running differently so that swapped
    // ones show. None is black (index 0 is full green), so the border can't pass for picture.
    for (int i = 0; i < 256; ++i) p->setPalette(i, std::uint8_t(i), std::uint8_t(255 - i), std::uint8_t(i * 7));
    // Neighbours differ in both directions: one column on adds 31, one row down adds 320 * 31 +
    // 17, which is 209 modulo 256. A pixel taken from one place too far thus has the wrong colour.
    for (int i = 0; i < 320 * 200; ++i) p->frame()[i] = std::uint8_t((i * 31 + i / 320 * 17) & 0xFF);
    for (auto [width, height] : {std::pair{320, 240}, {640, 480}, {960, 720}, {1280, 960}, {1000, 700}, {333, 260}}) {
        SCOPED_TRACE(std::to_string(width) + " x " + std::to_string(height));
        SDL_SetWindowSize(w, width, height);  // the platform sees the resize at its next present
        p->frame()[0] ^= 1;  // something to show
        p->markChanged();
        p->present();
        // Flipping the bit again restores the pattern, and the second present draws it over the
        // first at the same size.
        p->frame()[0] ^= 1;
        p->markChanged();
        p->present();
        // Fetched anew for each size, since a resize makes the earlier surface invalid.
        SDL_Surface* surface = SDL_GetWindowSurface(w);
        ASSERT_NE(surface, nullptr);
        ASSERT_EQ(surface->format->BytesPerPixel, 4);
        const PictureRect r = pictureRect(surface->w, surface->h, 320, 200);
        int wrong = 0;
        for (int y = 0; y < surface->h; ++y)
            for (int x = 0; x < surface->w; ++x) {
                // Rows are pitch bytes apart, which can be more than the width times 4, so the
                // address is built from bytes and the pixel copied out.
                Uint32 pixel;
                std::memcpy(&pixel, static_cast<std::uint8_t*>(surface->pixels) + y * surface->pitch + x * 4, 4);
                Uint8 red, green, blue;
                SDL_GetRGB(pixel, surface->format, &red, &green, &blue);
                int index = -1;  // black
                // Inside the picture the window pixel is traced back to its source, rounding down:
                // at a height of 240, rows 5 and 6 come from source rows 4 and 5, and row 239 from
                // 199.
                if (x >= r.x && x < r.x + r.w && y >= r.y && y < r.y + r.h)
                    index = p->frame()[std::int64_t(y - r.y) * 200 / r.h * 320 + std::int64_t(x - r.x) * 320 / r.w];
                const int want[3] = {index < 0 ? 0 : index, index < 0 ? 0 : 255 - index,
                                     index < 0 ? 0 : (index * 7) & 0xFF};
                // Counted rather than checked one by one, so that a wrong scale gives one failure
                // per size instead of one per pixel.
                wrong += red != want[0] || green != want[1] || blue != want[2];
            }
        EXPECT_EQ(wrong, 0);
    }
}

TEST(PictureRect, KeepsFourToThreeAtWholeMultiples) {
    struct Case {
        int outW, outH, modeW, modeH;
        PictureRect want;
    };
    // The largest whole scale that fits both ways wins, centred: 1920 x 1080 has room for 3 widths
    // of 640 but only 2 heights of 480, so 1280 x 960 with margins of 320 and 60. If not even 1x
    // fits, the picture fills the tighter side at 4:3: a width of 500 gives a height of 375, and
    // the 25 rows left put it at 12, rounded down. A window without width gives an empty
    // rectangle.
    const std::vector<Case> cases = {
        {1280, 960, 640, 480, {0, 0, 1280, 960}},
        {640, 480, 640, 480, {0, 0, 640, 480}},
        {1920, 1080, 640, 480, {320, 60, 1280, 960}},   // 2x, letterboxed
        {2560, 1440, 640, 480, {320, 0, 1920, 1440}},   // 3x
        {800, 500, 640, 480, {80, 10, 640, 480}},
        {500, 400, 640, 480, {0, 12, 500, 375}},        // smaller than 1x: fit
        {400, 600, 640, 480, {0, 150, 400, 300}},
        {1280, 960, 320, 200, {0, 0, 1280, 960}},       // 320 x 200 shown at 4:3
        {1920, 1080, 320, 200, {320, 60, 1280, 960}},   // 4x of 320 x 240
        {0, 480, 640, 480, {0, 0, 0, 0}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.outW) + "x" + std::to_string(c.outH));
        PictureRect r = pictureRect(c.outW, c.outH, c.modeW, c.modeH);
        EXPECT_EQ(r.x, c.want.x);
        EXPECT_EQ(r.y, c.want.y);
        EXPECT_EQ(r.w, c.want.w);
        EXPECT_EQ(r.h, c.want.h);
    }
}

}  // namespace
