// The machine the game and the demos run on, as one narrow interface.
//
// Everything above this layer (console, game, demos) reaches the screen, the
// keyboard, the speaker and the clock only through `Platform`. Two backends
// implement it: `sdl/` (a real window, keyboard and audio device) and
// `headless/` (memory frame buffer, scripted keys, fixed clock, recorded tones)
// for tools and tests.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform {

// One key going down or up.
//
// `scanCode` is the PC (set 1) scan code of the key: 0x1C Enter, 0x01 Escape,
// 0x48 Up, 0x50 Down, 0x4B Left, 0x4D Right, 0x49 Page Up, 0x51 Page Down, and
// so on. Extended keys (arrows, page keys) report the same codes as the keypad
// keys they share them with; `character` tells them apart.
//
// `character` is the character the press typed, 0 when it typed none (arrows,
// page keys, shift, function keys...). Enter types 13, Escape 27, Backspace 8;
// keypad digits type their digit whatever NumLock says. Release events carry
// character 0.
//
// A backend that reports mouse clicks (the SDL one, when asked; the headless
// one from its key script) sends a click as an event with `click` set,
// `pressed` true, scan code and character 0, and x, y the pixel of the frame
// buffer that was clicked. Readers of keys pass over clicks.
struct KeyEvent {
    bool pressed = true;
    std::uint8_t scanCode = 0;
    std::uint8_t character = 0;
    bool click = false;
    int x = 0;
    int y = 0;
    // Not a key of any keyboard: the host of a network game gives the empire
    // of a player who has gone to the computer (the game decides what it does).
    bool handOver = false;
};

struct Date {
    int year = 2000;
    int month = 1;  // 1..12
    int day = 1;    // 1..31
};

// The day after `d`, for a clock that runs past midnight (`d` itself when it
// is no calendar date).
Date nextDay(const Date& d);

// Thrown by a backend when the program must end at once: the window was closed
// (the real backend) or the key script ran out (the headless backend). `main`
// catches it; nothing is saved on that path.
struct ProgramStop {
    enum class Reason { WindowClosed, ScriptEnded };
    Reason reason;
};

class Platform {
public:
    virtual ~Platform() = default;

    // --- Display -----------------------------------------------------------
    // (Re)opens the display with an indexed frame buffer of width × height bytes,
    // row by row, shown stretched to a 4:3 picture. The buffer starts all 0, the
    // palette all black. Called again to switch modes (the demos' text mode).
    virtual void setMode(int width, int height) = 0;
    virtual int width() const = 0;
    virtual int height() const = 0;
    // The frame buffer: width() × height() colour indices. Writers call
    // markChanged() (or present()) after changing it.
    virtual std::uint8_t* frame() = 0;
    // Palette entry `index` (0..255) in 8-bit components.
    virtual void setPalette(int index, std::uint8_t r, std::uint8_t g, std::uint8_t b) = 0;
    virtual void getPalette(int index, std::uint8_t& r, std::uint8_t& g, std::uint8_t& b) const = 0;
    // Notes that the frame changed; it is shown at the next present or wait.
    virtual void markChanged() = 0;
    // Shows the frame now, paced to at most once per display refresh: it blocks
    // until the next refresh when called faster than that. The demos call it once
    // per frame.
    virtual void present() = 0;

    // --- Keyboard ------------------------------------------------------------
    // Takes the next key event without waiting; false when none is queued.
    // Presents the frame first if it changed (at most once per refresh).
    virtual bool pollKey(KeyEvent& event) = 0;
    // Sleeps until a key event arrives and takes it. Presents a changed frame
    // before sleeping. Uses no CPU while it waits.
    virtual KeyEvent waitKey() = 0;
    // waitKey() for a screen that any key answers and whose key the game
    // then throws away ("press any key"), as opposed to a question whose
    // answer the game reads. A machine with one keyboard waits as waitKey();
    // a networked host may answer it itself when nobody has for a while.
    virtual KeyEvent waitAnyKey() { return waitKey(); }

    // --- Sound ---------------------------------------------------------------
    // Sounds a square wave of `frequency` Hz for `seconds`, then returns; a
    // frequency of 0 is silence of that length. Key events that arrive meanwhile
    // are queued for later. With no audio device the timing is kept in silence.
    virtual void tone(double frequency, double seconds) = 0;
    // Blocks until every tone already started has finished sounding.
    virtual void drainSound() = 0;

    // --- Clock ---------------------------------------------------------------
    // Seconds since midnight, with fractions.
    virtual double secondsSinceMidnight() = 0;
    virtual Date today() = 0;
    // Sleeps (the headless backend only advances its clock).
    virtual void sleep(double seconds) = 0;

    // --- Whose keys ----------------------------------------------------------
    // The game says whose keys it reads from now on: the number of the human
    // empire whose turn begins, or 0 for everything else (start-up, computer
    // turns, the spectator mode, the closing question). A machine with one
    // keyboard has nothing to do with it; a networked host lets only that
    // player's keys through.
    virtual void setInputOwner(int empire) { (void)empire; }
    // While no human empire plays (input owner 0), whose keys the screens
    // take: the whole table's (true: the resolution's and the computer
    // turns' reports, the spectator mode, the victory screen), or the host's
    // alone (false: the start-up, the control selection, the closing
    // question). A machine with one keyboard has nothing to do with it.
    virtual void shareKeys(bool shared) { (void)shared; }

    // --- The window's title ----------------------------------------------------
    // A line on the program's state, shown after the window's name (a joined
    // player's connection and whose turn it is): plain ASCII, empty for none.
    // A machine without a title has nothing to do with it.
    virtual void setCaption(const std::string& text) { (void)text; }

    // --- Typed text ----------------------------------------------------------
    // The program waits for a typed line (the scenario prompt) while `on` is
    // true. A machine with a keyboard has nothing to do with it; a touch
    // screen opens its own keyboard.
    virtual void textInput(bool on) { (void)on; }

    // --- What the screen shows -----------------------------------------------
    // The game shows its control selection for `empires` empires and leaves
    // the text rows (16 pixels each, counted from 1) from `freeRow` to the
    // bottom free; `empires` is 0 once it has left it. A machine with one
    // keyboard has nothing to do with it; a networked host writes there who
    // sits at which empire.
    virtual void showControlSelection(int empires, int freeRow) {
        (void)empires;
        (void)freeRow;
    }
    // At each drawing of the control selection: the empires it shows as
    // human now (bit e for empire e). A networked host follows the seats
    // with them.
    virtual void showControlChoices(unsigned humans) { (void)humans; }
};

}  // namespace platform
