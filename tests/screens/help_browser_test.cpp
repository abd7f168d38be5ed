/*
 * Walks through the help menu and its text viewer by scripted keys, and separately checks the help
 * files that ship with the game. The browser tests write small texts into a scratch directory,
 * open them by menu digit and compare the visible window of lines after each key. In these scripts
 * Escape leads from a text back to the menu and "9" leaves the menu, so a script that opens a text
 * ends with both. The shipped files are read straight from the data directory, without fixture or
 * screen.
 */
#include "console/fatal.h"
#include "screens/screens.h"
#include "screens_fixture.h"
#include "support/runner.h"

#include <fstream>
#include <sstream>

using namespace screentest;

namespace {

// A help text of n lines "line 1" ... "line n", CR LF.
std::string numberedText(int n) {
    std::string text;
    for (int i = 1; i <= n; ++i) text += "line " + std::to_string(i) + "\r\n";
    return text;
}

class HelpBrowser : public ScreenTest {
protected:
    // showHelp is given no path, so the files written here have to be found by their bare names. A
    // text that a test does not write is missing for it.
    testsupport::ScratchDirectory dir;

    // The first and last text line shown on a viewer page ("" when none).
    static std::pair<std::string, std::string> window(const Snapshot& shot) {
        std::string first, last;
        // Only rows 1 to 25 hold text; the key line in row 28 stays out of the result. Blank rows
        // are passed over, so the result does not tell on which row the text begins.
        for (int r = 1; r <= 25; ++r)
            if (!shot.row(r).empty()) {
                if (first.empty()) first = shot.row(r);
                last = shot.row(r);
            }
        return {first, last};
    }
    static bool isMenu(const Snapshot& shot) { return shot.row(6) == "HELP" && shot.row(16) == "9 - Back to the game"; }
};

TEST_F(HelpBrowser, MenuListsTheTextsAndNineReturns) {
    keys({"a", kUp, "0", kEscape, "9"});
    showHelp(game);
    ASSERT_EQ(shots.size(), 5u);
    const Snapshot& menu = shots[0];
    EXPECT_EQ(menu.row(1).substr(0, 14), "VARDANEX 3.0.e");
    const char* lines[] = {"HELP",
                           "----",
                           "1 - About the game",
                           "2 - How to play?",
                           "3 - Money matters (income, costs, investments)",
                           "4 - Professions",
                           "5 - Science and development",
                           "6 - Diplomacy",
                           "7 - Military and war",
                           "8 - Other things to know...",
                           "9 - Back to the game"};
    for (int i = 0; i < 11; ++i) EXPECT_EQ(menu.row(6 + i), lines[i]);
    // Letters, arrows, "0" and Escape are passed over without a redraw.
    for (const Snapshot& shot : shots) EXPECT_TRUE(isMenu(shot));
    EXPECT_TRUE(screenIsBlack());
}

TEST_F(HelpBrowser, PagingThroughThirtyLines) {
    dir.write("money.hlp", numberedText(30));
    keys({"3", kPageDown, kDown, kPageUp, kUp, kDown, kDown, "x", kEscape, "9"});
    showHelp(game);
    ASSERT_EQ(shots.size(), 10u);
    using W = std::pair<std::string, std::string>;
    EXPECT_EQ(window(shots[1]), W("line 1", "line 25"));
    EXPECT_EQ(shots[1].row(28), "Possible keys:  Page up, Page down, Arrow up, Arrow down, Escape...");
    // Both ends of the line are probed, x = 0 and x = 639, so the rule has to reach across the
    // whole screen.
    EXPECT_EQ(shots[1].pixel(0, 420), 2);  // the rule in the current empire's colour
    EXPECT_EQ(shots[1].pixel(639, 420), 2);
    EXPECT_EQ(window(shots[2]), W("line 6", "line 30"));   // Page Down
    EXPECT_EQ(window(shots[3]), W("line 6", "line 30"));   // Down on the last page
    EXPECT_EQ(window(shots[4]), W("line 1", "line 25"));   // Page Up
    EXPECT_EQ(window(shots[5]), W("line 1", "line 25"));   // Up on the first page
    EXPECT_EQ(window(shots[6]), W("line 2", "line 26"));
    EXPECT_EQ(window(shots[7]), W("line 3", "line 27"));
    EXPECT_EQ(window(shots[8]), W("line 3", "line 27"));   // "x" is ignored
    EXPECT_TRUE(isMenu(shots[9]));                          // Escape: back to the menu
    EXPECT_EQ(platform.keysLeft(), 0u);
}

TEST_F(HelpBrowser, AShortTextStaysWholeOnEveryPage) {
    dir.write("jobs.hlp", numberedText(10));
    keys({"4", kPageDown, kPageUp, kDown, kEscape, "9"});
    showHelp(game);
    using W = std::pair<std::string, std::string>;
    for (int k : {1, 2, 3, 4}) EXPECT_EQ(window(shots[static_cast<std::size_t>(k)]), W("line 1", "line 10")) << k;
    // The window check alone would accept a text that had slipped down the page, so the top row is
    // tested as well.
    EXPECT_EQ(shots[2].row(1), "line 1");
}

TEST_F(HelpBrowser, AnEmptyTextShowsOnlyTheKeyLine) {
    // The file exists but has no bytes. That is a valid text, unlike a missing file, which raises
    // an error.
    dir.write("other.hlp", "");
    keys({"8", kDown, kEscape, "9"});
    showHelp(game);
    for (int k : {1, 2}) {
        for (int r = 1; r <= 26; ++r) EXPECT_EQ(shots[static_cast<std::size_t>(k)].row(r), "") << r;
        EXPECT_EQ(shots[static_cast<std::size_t>(k)].row(28).substr(0, 14), "Possible keys:");
    }
}

TEST_F(HelpBrowser, EachMenuEntryOpensItsFile) {
    const char* files[] = {"about.hlp", "how.hlp", "money.hlp", "jobs.hlp",
                           "science.hlp", "dipl.hlp", "military.hlp", "other.hlp"};
    std::vector<std::string> script;
    for (int i = 0; i < 8; ++i) {
        // Each file holds its own name as its only line, so the first row of the viewer tells
        // which file was opened.
        dir.write(files[i], std::string(files[i]) + "\r\n");
        script.push_back(std::to_string(i + 1));
        script.push_back(kEscape);
    }
    script.push_back("9");
    keys(script);
    showHelp(game);
    // Menu and viewer alternate: shots[0] is the menu, shots[1] the first text, shots[2] the menu
    // again, so text i is at 2 * i + 1.
    for (int i = 0; i < 8; ++i) EXPECT_EQ(shots[static_cast<std::size_t>(2 * i + 1)].row(1), files[i]);
}

TEST_F(HelpBrowser, AMissingFileIsAFileError) {
    keys({"6"});
    try {
        showHelp(game);
        // Reached only when showHelp returns normally; without it a missing exception would let
        // the test pass.
        FAIL() << "no error";
    } catch (const FatalError& error) {
        EXPECT_EQ(error.text, "File not found");
        // The error carries the bare file name, without a directory.
        EXPECT_EQ(error.file, "dipl.hlp");
    }
}

// The texts that ship with the game, as the viewer shows them.
TEST(HelpTexts, ShippedFilesFitTheViewer) {
    for (const char* name : {"about.hlp", "how.hlp", "money.hlp", "jobs.hlp", "science.hlp", "dipl.hlp",
                             "military.hlp", "other.hlp"}) {
        // Binary mode keeps the CR LF pairs as they are in the file; text mode may turn them into
        // single line feeds on some platforms.
        std::ifstream in(std::string(VARDAN_DATA_DIR) + "/" + name, std::ios::binary);
        ASSERT_TRUE(in) << name;
        std::stringstream content;
        content << in.rdbuf();
        const std::string text = content.str();
        int lines = 0;
        std::size_t start = 0;
        // Cuts the text at each CR LF. For "ab", CR LF, "cd", CR LF the line starts are 0 and 4,
        // and the loop ends at 8, the size of the text.
        while (start < text.size()) {
            const std::size_t end = text.find("\r\n", start);
            // Has to stop the test, not just report: npos + 2 wraps round to 1, and the loop would
            // start over near the beginning without end.
            ASSERT_NE(end, std::string::npos) << name << ": every line ends in CR LF";
            const std::string line = text.substr(start, end - start);
            ++lines;
            EXPECT_LE(line.size(), 79u) << name << " line " << lines;
            // The line was cut at the first CR LF pair, so what can still turn up here is a lone
            // CR, a lone LF or a tab.
            EXPECT_EQ(line.find_first_of("\r\n\t"), std::string::npos) << name << " line " << lines;
            for (unsigned char ch : line) EXPECT_TRUE(ch >= 32 && ch < 127) << name << " line " << lines;
            start = end + 2;
        }
        // 30 lines are more than the 25 of one window, so each shipped text needs scrolling.
        EXPECT_GE(lines, 30) << name;
        EXPECT_LE(lines, 150) << name;
    }
}

}  // namespace
