// The one way the program ends on a failure: the error text, the file it
// concerns (and which value), "Hit any key to return to system", a key, exit
// status 1. Thrown by the services, caught in main().
#pragma once

#include <stdexcept>
#include <string>

struct FatalError : std::runtime_error {
    // text: "File not found", "Input past end of file", "Overflow", ...
    // file: the file concerned ("" when none); detail: e.g. "value 212".
    FatalError(std::string text, std::string file = {}, std::string detail = {});
    std::string text;
    std::string file;
    std::string detail;
    // Where in the file, when a reader knows it (0 when not): the line and the
    // number of the value it was reading, and that value's text as written.
    // Only checking tools show these; the game's own message stays as above.
    int line = 0;
    int value = 0;
    std::string valueText;
    // The second line: "default.scn: value 212", "default.scn", or "".
    std::string fileLine() const;
};

class Console;

// Prints the error where the cursor stands (text line, file line, then "Hit any
// key to return to system"), also to stderr, waits for a key and returns the
// exit status 1. If the key script ends while waiting, still returns 1.
int reportFatal(Console& console, const FatalError& error);
