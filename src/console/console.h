// The game's console: one 640 × 480, 16-colour surface that is also an
// 80 × 30 text grid of 8 × 16 cells, the keyboard, the tune player and the
// clock. Everything the game shows, reads or plays goes through here.
#pragma once

#include "console/console_types.h"
#include "console/font.h"
#include "platform/platform.h"

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>

class Console {
public:
    static constexpr int kWidth = 640;
    static constexpr int kHeight = 480;
    static constexpr int kRows = 30;
    static constexpr int kColumns = 80;

    // Opens the 640 × 480 mode with the VGA default palette.
    explicit Console(platform::Platform& platform);
    // Opens the mode again as at start-up: the surface cleared, the VGA
    // palette, the cursor at 1, 1 and the text colour of a fresh screen (15).
    void openScreen();

    // --- Text and graphics ---------------------------------------------------
    void clearScreen();                 // colour 0 everywhere, cursor to 1, 1
    void locate(int row, int col);      // rows 1..30, columns 1..80 (clamped)
    void setColour(int c);              // foreground 0..15
    int row() const { return row_; }
    int column() const { return column_; }
    int colour() const { return colour_; }
    // Draws s at the cursor (each character replaces its whole cell, on colour
    // 0), wrapping after column 80, then applies `end`. A next line on row 30
    // scrolls the text area up one row.
    void printText(std::string_view s, End end = End::NextLine);
    // formatNumber(x) and one blank, then `end`.
    void printNumber(std::int16_t x, End end = End::Stay);
    void printNumber(std::int32_t x, End end = End::Stay);
    void printNumber(std::int64_t x, End end = End::Stay);
    void printNumber(float x, End end = End::Stay);
    void printNumber(double x, End end = End::Stay);
    void printUsing(std::string_view format, double x, End end = End::Stay);
    void plot(int x, int y, int c);     // clipped
    // plot(x + i, y, colours[i]) for i = 0..n-1, at once.
    void plotRow(int x, int y, const std::uint8_t* colours, int n);
    int pixel(int x, int y) const;      // 0 outside
    void drawLine(int x1, int y1, int x2, int y2, int c, Shape shape = Shape::Line) {
        // Filled boxes wholly on the surface (most of a redraw's fills, the
        // small map's 225 cells among them) need no clipping.
        if (shape == Shape::FilledBox && onSurface(x1, y1) && onSurface(x2, y2)) {
            idlePolls_ = 0;
            ++drawings_;
            fillOnSurface(x1 < x2 ? x1 : x2, y1 < y2 ? y1 : y2, x1 < x2 ? x2 : x1, y1 < y2 ? y2 : y1,
                          static_cast<std::uint8_t>(c & 15));
            platform_.markChanged();
        } else {
            drawClipped(x1, y1, x2, y2, c, shape);
        }
    }
    // A row of a picture: colour colours[i] & 15 at (x + i, y), the same row
    // on `height` rows from y down; clipped like drawLine.
    void drawRows(int x, int y, std::span<const std::uint8_t> colours, int height = 1);

    // --- Keys ------------------------------------------------------------------
    // "" when no key waits (a loop that only polls is slowed down to a few
    // milliseconds per poll, so it does not burn a core); one character for an ordinary key (Enter 13,
    // Escape 27, Backspace 8); NUL + scan letter for an extended key: Up "\0H",
    // Down "\0P", Left "\0K", Right "\0M", Page Up "\0I", Page Down "\0Q".
    // Mouse clicks are passed over (as by the waits below).
    std::string readKey() {
        for (;;) {
            Input in = readInput();
            if (!in.click) return in.key;
        }
    }
    // readKey() that also reports a mouse click (where the backend gives
    // them): click set, x and y the surface pixel, key empty.
    struct Input {
        std::string key;
        bool click = false;
        int x = 0;
        int y = 0;
    };
    Input readInput();
    // Sleep until a key (or, for awaitInput, a click) arrives and return it,
    // as readKey() and readInput() would have.
    std::string awaitKey();
    Input awaitInput();
    void waitKey();                     // waits for a key and discards it
    char readChar();                    // waits; the key's first character
    // Prints prompt + "? ", echoes printable characters, Backspace deletes,
    // Enter ends; returns the line without its end.
    std::string inputLine(std::string_view prompt);

    // The network host's hand-over of the playing empire to the computer
    // (platform::KeyEvent::handOver). While a human turn's commands are open
    // (catchHandOver(true)) every key read above throws HandOver at it, so
    // the turn ends wherever it stood; at any other wait it is taken as a key
    // that matches nothing and remembered for takeHandOver().
    struct HandOver {};
    void catchHandOver(bool on) {
        handOverThrows_ = on;
        if (on) handOverAsked_ = false;
    }
    bool takeHandOver() { return std::exchange(handOverAsked_, false); }

    // --- What was drawn ------------------------------------------------------------
    // Every drawing operation counts (text, lines, boxes, points, rows, a
    // cleared screen). A screen that redraws only what changed since its
    // last picture may do so only while nothing else has drawn since then:
    // untouchedSince(the count right after that picture).
    std::uint64_t drawCount() const { return drawings_; }
    bool untouchedSince(std::uint64_t count) const { return !wholeRedraws_ && count == drawings_; }
    // For tests: the screens draw their whole picture every time, as a
    // reference for what they draw when they redraw only the changes.
    void setWholeRedraws(bool on) { wholeRedraws_ = on; }

    // --- Sound -----------------------------------------------------------------
    // Plays a music string to its end (notes A-G with #, +, -, lengths, dots,
    // O, L, T, P, N, <, >, MN, ML, MS). Keys pressed meanwhile are kept.
    void playTune(std::string_view music);
    void beep();
    // Waits until any tune still sounding has finished (before the program ends).
    void finishSound();

    // --- Clock -------------------------------------------------------------------
    double clockSeconds();
    // Whose keys the game reads now (an empire's number, 0 for the host's).
    void setInputOwner(int empire) { platform_.setInputOwner(empire); }
    // The control table is on the screen (see Platform).
    void showControlSelection(int empires, int freeRow) { platform_.showControlSelection(empires, freeRow); }
    void showControlChoices(unsigned humans) { platform_.showControlChoices(humans); }
    // The screens outside a human turn are the whole table's (see Platform).
    void shareKeys(bool shared) { platform_.shareKeys(shared); }
    std::string dateString();           // "MM-DD-YYYY"

    // --- For tests, screenshots and the replay tool ---------------------------------
    const std::uint8_t* surface() const;  // 640 × 480 colour indices
    // The console keeps the frame pointer of its mode: reopen the mode with
    // openScreen(), never with setMode() through here.
    platform::Platform& platform() { return platform_; }
    // The 16 colours of the VGA default palette, 8-bit RGB.
    static const std::array<std::array<std::uint8_t, 3>, 16>& palette();

    // The text colour a freshly opened screen prints in: bright white.
    static constexpr int kDefaultColour = 15;

private:
    void putChar(unsigned char ch);
    std::uint8_t* cell(int row, int column) const;
    // A rectangle wholly on the surface, left <= right, top <= bottom.
    void fillOnSurface(int left, int top, int right, int bottom, std::uint8_t colour);
    void drawClipped(int x1, int y1, int x2, int y2, int c, Shape shape);
    static bool onSurface(int x, int y) { return unsigned(x) < unsigned(kWidth) && unsigned(y) < unsigned(kHeight); }
    void newLine();
    void scrollUp();
    void nextZone();
    std::string waitKeyString(bool anyKey = false);
    bool handOver(const platform::KeyEvent& ev);
    void playNote(int noteIndex, int length, int dots);
    void playPause(int length, int dots);
    platform::Platform& platform_;
    std::uint8_t* px_ = nullptr;        // the platform's frame: our surface (set with the mode)
    int row_ = 1;
    int column_ = 1;
    int colour_ = kDefaultColour;
    long scrolls_ = 0;                  // lines scrolled so far (inputLine's Backspace)
    int idlePolls_ = 0;                 // empty readKey() calls with nothing drawn between
    std::uint64_t drawings_ = 0;        // drawing operations so far
    bool wholeRedraws_ = false;
    bool handOverThrows_ = false;
    bool handOverAsked_ = false;
    // Music state, kept from one tune to the next as the notation intends.
    int tempo_ = 120;
    int octave_ = 4;
    int noteLength_ = 4;
    int articulation_ = 7;              // eighths of a note that sound: MN 7, ML 8, MS 6
};

