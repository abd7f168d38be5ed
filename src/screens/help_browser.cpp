// The help browser: a menu of the eight help texts and a 25-line viewer.
// Nothing is cached; every page reads its file again from the start.
#include "console/numbers.h"
#include "console/textfile.h"
#include "screens/info_screens.h"
#include "screens/screen_keys.h"
#include "screens/screens.h"

#include <cmath>

namespace {

// Help texts are a few kilobytes; a text past 1 MB is refused, not paged.
constexpr std::size_t kMaxHelpSize = std::size_t(1) << 20;

constexpr const char* kHelpFiles[] = {"about.hlp", "how.hlp",  "money.hlp",    "jobs.hlp",
                                      "science.hlp", "dipl.hlp", "military.hlp", "other.hlp"};

}  // namespace

void drawHelpMenu(Game& game) {
    Console& con = game.console;
    con.clearScreen();
    drawScreenHeader(game);
    con.locate(6, 1);
    con.setColour(7);
    for (const char* line :
         {"HELP", "----", "1 - About the game", "2 - How to play?",
          "3 - Money matters (income, costs, investments)", "4 - Professions",
          "5 - Science and development", "6 - Diplomacy", "7 - Military and war",
          "8 - Other things to know...", "9 - Back to the game"})
        con.printText(line, End::NextLine);
}

namespace {

// The menu; returns the chosen entry 1..9.
int chooseFromMenu(Game& game) {
    Console& con = game.console;
    drawHelpMenu(game);
    // A key counts by the number it reads as: a digit gives its digit, any
    // other key (and "0") gives 0 and is passed over.
    for (;;) {
        const double value = parseNumber(screens::awaitKey(con));
        if (value >= 1 && value <= 9 && value == std::floor(value)) return static_cast<int>(value);
    }
}

float countLines(const std::string& file) {
    TextFile text = TextFile::openRead(file, kMaxHelpSize);
    float lines = 0;
    while (!text.atEnd()) {
        text.readLine();
        lines = lines + 1;
    }
    return lines;
}

}  // namespace

void drawHelpPage(Game& game, const std::string& file, float firstLine, float lastLine) {
    Console& con = game.console;
    con.clearScreen();
    con.locate(1, 1);
    {
        TextFile text = TextFile::openRead(file, kMaxHelpSize);
        float n = 0;
        while (!text.atEnd()) {
            const std::string line = text.readLine();
            n = n + 1;
            if (n > lastLine) break;
            if (n >= firstLine) con.printText(line, End::NextLine);
        }
    }
    con.locate(28, 1);
    con.printText("Possible keys:  Page up, Page down, Arrow up, Arrow down, Escape...", End::NextLine);
    con.drawLine(0, 420, 640, 420, game.state.empireColour[static_cast<std::size_t>(game.state.currentEmpire)],
                 Shape::Line);
}

namespace {

// Shows one help file until Escape.
void viewFile(Game& game, const std::string& file) {
    const float lineCount = countLines(file);
    float firstLine = 1;
    float lastLine = 25;
    for (;;) {
        drawHelpPage(game, file, firstLine, lastLine);
        for (;;) {
            const std::string key = screens::awaitKey(game.console);
            if (key == std::string("\0H", 2)) {
                if (firstLine > 1) {
                    firstLine = firstLine - 1;
                    lastLine = lastLine - 1;
                }
            } else if (key == std::string("\0P", 2)) {
                if (lastLine < lineCount) {
                    firstLine = firstLine + 1;
                    lastLine = lastLine + 1;
                }
            } else if (key == std::string("\0I", 2)) {
                firstLine = firstLine - 24;
                lastLine = lastLine - 24;
                if (firstLine < 1) firstLine = 1;
                if (lastLine < 25) lastLine = 25;
            } else if (key == std::string("\0Q", 2)) {
                // A page step of 24 keeps one line of the last page in view;
                // near the end the last 25 lines stay on the screen (for a
                // short text the window starts before line 1, showing it all).
                firstLine = firstLine + 24;
                lastLine = lastLine + 24;
                if (firstLine > lineCount - 24) firstLine = lineCount - 24;
                if (lastLine > lineCount) lastLine = lineCount;
            } else if (key == "\x1b") {
                return;
            } else {
                continue;  // any other key is read and passed over
            }
            break;
        }
    }
}

}  // namespace

void showHelp(Game& game) {
    for (;;) {
        const int choice = chooseFromMenu(game);
        game.console.clearScreen();
        if (choice == 9) {
            game.console.clearScreen();
            return;
        }
        viewFile(game, kHelpFiles[choice - 1]);
    }
}
