/*
 * Turns a failure into a one-line what() text and a separate second line, and reports it on
 * stderr, then the console.
 */
#include "console/fatal.h"

#include "console/console.h"

#include <iostream>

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

int reportFatal(Console& console, const FatalError& error) {
    const std::string second = error.fileLine();
    // Written before the console calls, which may throw and skip the rest.
    std::cerr << error.text << "\n";
    if (!second.empty()) std::cerr << second << "\n";
    std::cerr << "Hit any key to return to system" << std::endl;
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
