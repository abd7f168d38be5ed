// vardan-check's reports: compiler-style lines on stdout, with every byte of
// a file that is not printable ASCII shown escaped (\xHH), so that a bad
// file never writes raw control codes to the terminal.
#pragma once

#include "desktop/command_line.h"

#include <cstdio>
#include <string>
#include <string_view>

namespace check {

inline std::string escaped(std::string_view s) { return desktop::printable(s); }

// The first byte of `s` outside printable ASCII; npos when there is none.
inline std::size_t unprintableAt(std::string_view s) {
    for (std::size_t i = 0; i < s.size(); ++i)
        if (static_cast<unsigned char>(s[i]) < 0x20 || static_cast<unsigned char>(s[i]) >= 0x7F) return i;
    return std::string_view::npos;
}

struct Report {
    std::string file;
    int errors = 0;
    void error(int line, const std::string& text) {
        ++errors;
        say(line, "error", text);
    }
    void warning(int line, const std::string& text) { say(line, "warning", text); }
    void say(int line, const char* what, const std::string& text) const {
        if (line > 0)
            std::printf("%s:%d: %s: %s\n", escaped(file).c_str(), line, what, escaped(text).c_str());
        else
            std::printf("%s: %s: %s\n", escaped(file).c_str(), what, escaped(text).c_str());
    }
};

// The screens give an empire's name 7 columns (the per-empire columns are 8
// wide, one blank between them).
constexpr std::size_t kNameRoom = 7;

// Warnings for a name the game shows: longer than `room` (0: no limit) or
// with bytes the game's font shows as other signs.
inline void checkName(Report& rep, int line, const std::string& what, const std::string& name, std::size_t room) {
    if (unprintableAt(name) != std::string::npos)
        rep.warning(line, what + " \"" + name + "\" holds bytes outside printable ASCII; the screens show them as "
                                            "other signs (box-drawing and the like)");
    if (room > 0 && name.size() > room)
        rep.warning(line, what + " \"" + name + "\" is " + std::to_string(name.size()) +
                              " characters: the screens have room for " + std::to_string(room) +
                              ", the rest overwrites the next column");
}

// The text files the game prints as they are: the help texts and the motto.
void checkHelpText(Report& rep);
void checkMotto(Report& rep);
// The title picture.
void checkTitlePicture(Report& rep);

}  // namespace check
