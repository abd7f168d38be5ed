#include "console/fatal.h"

#include "console/console.h"

#include <cstdio>
#include <string_view>

// The base is built first, so what() reads the strings before the members move them away:
// "Overflow (default.scn: value 212)".
FatalError::FatalError(std::string text_, std::string file_, std::string detail_)
    : std::runtime_error(file_.empty() ? text_ : text_ + " (" + file_ + (detail_.empty() ? "" : ": " + detail_) + ")"),
      text(std::move(text_)),
      file(std::move(file_)),
      detail(std::move(detail_)) {}

std::string FatalError::fileLine() const {
    // With no file, the detail stands alone here, while what() leaves it out.
    if (file.empty()) return detail;
    return detail.empty() ? file : file + ": " + detail;
}

namespace {

// A line to stderr through the C library: the streams of <iostream> would
// bring their locales and facets into every program for these three lines
// (in the browser, 240 KB of the game's 630 KB module).
void errorLine(std::string_view text) {
    std::fwrite(text.data(), 1, text.size(), stderr);
    std::fputc('\n', stderr);
}

}  // namespace

int reportFatal(Console& console, const FatalError& error) {
    const std::string second = error.fileLine();
    errorLine(error.text);
    if (!second.empty()) errorLine(second);
    errorLine("Hit any key to return to system");
    std::fflush(stderr);
    try {
        console.printText(error.text, End::NextLine);
        if (!second.empty()) console.printText(second, End::NextLine);
        console.printText("Hit any key to return to system", End::Stay);
        console.waitKey();
    } catch (const platform::ProgramStop&) {
        // The key script ran out or the window was closed: the end is the same.
    }
    return 1;
}
