// vardan-check for the files the game shows as they are: the help texts,
// the motto and the title picture.
#include "check_report.h"

#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace check {
namespace {

bool readAll(Report& rep, std::string& bytes) {
    std::ifstream in(rep.file, std::ios::binary);
    if (!in) {
        rep.error(0, "File not found (the game stops with \"File not found\" when it needs it)");
        return false;
    }
    std::ostringstream s;
    // A file of no bytes leaves the stream empty and str() gives "", so it counts as read and the
    // callers handle the emptiness.
    s << in.rdbuf();
    bytes = s.str();
    return true;
}

// Lines as the game's reader splits them: CR LF, LF or CR.
std::vector<std::string> linesOf(const std::string& bytes) {
    std::vector<std::string> lines;
    std::string line;
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const char c = bytes[i];
        if (c == '\r' || c == '\n') {
            lines.push_back(line);
            line.clear();
            // Skips the LF of a CR LF pair, or "a\r\nb" would give three lines instead of two.
            if (c == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') ++i;
        } else {
            line += c;
        }
    }
    // Keeps a last line without a line end; "a\n" and "a" both give one line, and no bytes give
    // none.
    if (!line.empty()) lines.push_back(line);
    return lines;
}

// Warnings common to the shown texts; returns the lines.
std::vector<std::string> checkShownText(Report& rep, const std::string& bytes) {
    const auto lines = linesOf(bytes);
    int unprintable = 0;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const int line = int(n + 1);
        const std::size_t at = unprintableAt(lines[n]);
        // The count rises just for lines with such a byte and runs on past 5, as the closing
        // warning needs the full number.
        if (at != std::string::npos && ++unprintable <= 5) {
            // The excerpt starts up to 10 bytes before the odd one: at 30 gives from 20. The test
            // keeps the unsigned subtraction from wrapping when at is below 10.
            const std::size_t from = at < 10 ? 0 : at - 10;
            rep.warning(line, "column " + std::to_string(at + 1) + ": a byte outside printable ASCII (\"..." +
                                  lines[n].substr(from, 20) + "...\"); the screen shows another sign for it");
        }
        if (lines[n].size() > 80)
            rep.warning(line, std::to_string(lines[n].size()) +
                                  " characters: the screen has 80 columns, the rest continues on the next row");
    }
    if (unprintable > 5)
        rep.warning(0, std::to_string(unprintable) + " lines hold bytes outside printable ASCII (the first 5 are "
                                                     "named above)");
    return lines;
}

std::uint32_t little(const std::string& b, std::size_t at, int bytes) {
    std::uint32_t v = 0;
    // Goes from the highest byte down: 90 01 00 00 (hex) gives 0x190, which is 400. The caller
    // must make sure that at + bytes lies within b.
    for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<unsigned char>(b[at + std::size_t(i)]);
    return v;
}

}  // namespace

void checkHelpText(Report& rep) {
    std::string bytes;
    if (!readAll(rep, bytes)) return;
    const auto lines = checkShownText(rep, bytes);
    if (lines.empty()) rep.warning(0, "the help text is empty: its page shows nothing");
    std::printf("%s: good: help text of %zu lines\n", escaped(rep.file).c_str(), lines.size());
}

void checkMotto(Report& rep) {
    std::string bytes;
    if (!readAll(rep, bytes)) return;
    const auto lines = checkShownText(rep, bytes);
    if (lines.size() > 29)
        rep.warning(0, std::to_string(lines.size()) + " lines: the screen has 30 rows, the first lines scroll away "
                                                      "before anyone reads them");
    std::printf("%s: good: motto of %zu lines\n", escaped(rep.file).c_str(), lines.size());
}

void checkTitlePicture(Report& rep) {
    std::string b;
    if (!readAll(rep, b)) return;
    // The game reads 60 000 bytes of pixels from byte 119 on and ignores the
    // header: a picture of another shape or depth shows as noise.
    constexpr std::size_t kWanted = 118 + 60000;
    // The fields read below end at byte 34, so the size test must come before little() indexes the
    // string.
    if (b.size() >= 54 && b.compare(0, 2, "BM") == 0) {
        const std::uint32_t width = little(b, 18, 4), height = little(b, 22, 4);
        const std::uint32_t bits = little(b, 28, 2), compression = little(b, 30, 4), offset = little(b, 10, 4);
        if (width != 400 || height != 300 || bits != 4 || compression != 0 || offset != 118)
            rep.warning(0, "a " + std::to_string(width) + " x " + std::to_string(height) + " bitmap of " +
                               std::to_string(bits) + " bits a pixel" + (compression ? ", compressed" : "") +
                               ", pixels from byte " + std::to_string(offset + 1) +
                               ": the game reads a 400 x 300 bitmap of 4 bits a pixel, uncompressed, pixels from "
                               "byte 119; this one shows as noise");
    } else {
        rep.warning(0, "not a Windows bitmap (no \"BM\" header): the game shows its bytes as pixels all the same");
    }
    if (b.size() < kWanted)
        rep.warning(0, std::to_string(b.size()) + " bytes, " + std::to_string(kWanted) +
                           " needed: the missing rows of the picture stay black");
    std::printf("%s: good: title picture of %zu bytes\n", escaped(rep.file).c_str(), b.size());
}

}  // namespace check
