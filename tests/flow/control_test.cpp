// Control selection: the table as the players see it, the toggles, the best
// results beside it, and a best-results file that is missing or short.
#include "console/fatal.h"
#include "flow/flow.h"
#include "support/runner.h"
#include "support/screen.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace {

using testsupport::ScratchDirectory;
using testsupport::TestMachine;

std::string trimmed(std::string s) { return s.erase(s.find_last_not_of(' ') + 1); }

const std::string kBest =
    "\"Saxony\",12,\"human\",\"03-15-1998\"\r\n"
    "\"Franconia\",30,\"default.ai\",\"11-02-1999\"\r\n"
    "\"Nobody yet\",999,\"default.ai\",\"01-01-2000\"\r\n"
    "\"Nobody yet\",999,\"default.ai\",\"01-01-2000\"\r\n"
    "\"Nobody yet\",999,\"default.ai\",\"01-01-2000\"\r\n"
    "\"Never read\",1,\"human\",\"01-01-2000\"\r\n";

void fiveEmpires(GameState& s) {
    initConstants(s);
    s.empireCount = 5;
    const char* names[] = {"", "Saxony", "Burgundy", "Lotharingia", "Ulm", "Bohemia"};
    const char* controllers[] = {"", "human", "default.ai", "peace.ai", "default.ai", "default.ai"};
    for (int e = 1; e <= 5; ++e) {
        s.emp(e).name = names[e];
        s.emp(e).controller = controllers[e];
    }
}

// The text of a row read from the top 14 pixel rows of its cells only: the
// heading's row carries the underline in its 15th pixel row.
std::string textAboveUnderline(const Console& c, int row) {
    std::string out;
    for (int col = 1; col <= Console::kColumns; ++col) {
        char found = '?';
        for (int ch = 32; ch < 127 && found == '?'; ++ch) {
            bool same = true;
            for (int y = 0; y < 14 && same; ++y)
                for (int x = 0; x < 8 && same; ++x) {
                    const bool ink = c.pixel((col - 1) * 8 + x, (row - 1) * 16 + y) != 0;
                    same = ink == bool(fontGlyphs()[static_cast<std::size_t>(ch)][static_cast<std::size_t>(y)] & (0x80 >> x));
                }
            if (same) found = static_cast<char>(ch);
        }
        out += found;
    }
    return trimmed(out);
}

// The table's left part of empire e's row, the colour of the name and that of
// the "/" before the controller.
struct Row {
    std::string text;
    int nameColour;
    int controllerColour;
};

Row tableRow(const Console& c, int e) {
    return {trimmed(testsupport::screenText(c, 14 + e, 1, 36)), testsupport::cellColour(c, 14 + e, 6),
            testsupport::cellColour(c, 14 + e, 15 + (e == 3 ? 3 : 0))};
}

}  // namespace

TEST(ChooseControl, TableAndToggles) {
    ScratchDirectory dir;
    dir.write("bestturn.txt", kBest);
    TestMachine m({"2", "2", "1", "1", "3", "3", "7", std::string("\0H", 2), "x", "0"});
    Game g(m.console);
    fiveEmpires(g.state);
    m.console.setColour(7);  // as the screen header leaves it
    // The screen before each key, by key number.
    std::map<std::size_t, std::vector<Row>> rows;
    std::map<std::size_t, std::string> screens;
    m.platform.onBeforeKey([&](std::size_t n) {
        for (int e = 1; e <= 5; ++e) rows[n].push_back(tableRow(m.console, e));
        screens[n] = testsupport::screenDump(m.console);
    });
    const auto result = m.run([&](Console&) { chooseControl(g); });
    ASSERT_EQ(result.end, testsupport::RunEnd::Returned) << result.fatalText;

    // The first table.
    const auto& first = rows[1];
    EXPECT_EQ(first[0].text, " 1 - Saxony   / human");
    EXPECT_EQ(first[0].nameColour, 7);
    EXPECT_EQ(first[0].controllerColour, 15);  // a human stands in white
    EXPECT_EQ(first[1].text, " 2 - Burgundy / default.ai");
    EXPECT_EQ(first[1].controllerColour, 7);
    EXPECT_EQ(first[2].text, " 3 - Lotharingia / peace.ai");  // no blanks after a long name
    EXPECT_EQ(first[3].text, " 4 - Ulm      / default.ai");

    // Each press toggles between "human" and the scenario's profile, or
    // "default.ai" where the scenario named a human.
    struct Step {
        std::size_t key;  // the screen before this key shows the effect of the one before
        int empire;
        const char* text;
        int colour;
    };
    const std::vector<Step> steps = {
        {2, 2, " 2 - Burgundy / human", 15},         {3, 2, " 2 - Burgundy / default.ai", 7},
        {4, 1, " 1 - Saxony   / default.ai", 7},     {5, 1, " 1 - Saxony   / human", 15},
        {6, 3, " 3 - Lotharingia / human", 15},      {7, 3, " 3 - Lotharingia / peace.ai", 7},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE("before key " + std::to_string(s.key));
        const Row& r = rows[s.key][static_cast<std::size_t>(s.empire - 1)];
        EXPECT_EQ(r.text, s.text);
        EXPECT_EQ(r.controllerColour, s.colour);
    }
    // "7" with five empires, an arrow key and a letter change nothing.
    EXPECT_EQ(screens[8], screens[7]);
    EXPECT_EQ(screens[9], screens[7]);
    EXPECT_EQ(screens[10], screens[7]);

    EXPECT_EQ(g.state.bestResult[1].name, "Saxony");
    EXPECT_EQ(g.state.bestResult[2].turns, 30.0f);
    EXPECT_EQ(g.state.bestResult[5].controller, "default.ai");
    EXPECT_EQ(g.state.bestResult[6].name, "");  // entries above N are not read

    // "0" begins: the choices become the controllers, the humans are counted,
    // the screen is cleared.
    EXPECT_EQ(g.state.emp(1).controller, "human");
    EXPECT_EQ(g.state.emp(2).controller, "default.ai");
    EXPECT_EQ(g.state.emp(3).controller, "peace.ai");
    EXPECT_EQ(g.state.humanPlayers, 1);
    EXPECT_EQ(testsupport::screenDump(m.console), std::string(30, '\n'));
}

TEST(ChooseControl, ScreenLayout) {
    ScratchDirectory dir;
    dir.write("bestturn.txt", kBest);
    TestMachine m({"2", "0"});
    Game g(m.console);
    fiveEmpires(g.state);
    m.console.setColour(7);
    std::string heading, title, record1, record3, begin, press, blank;
    int rule = -1;
    m.platform.onBeforeKey([&](std::size_t n) {
        if (n != 2) return;
        const Console& c = m.console;
        title = testsupport::screenLine(c, 12);
        blank = testsupport::screenLine(c, 13) + testsupport::screenLine(c, 20) + testsupport::screenLine(c, 22);
        heading = textAboveUnderline(c, 14);
        record1 = testsupport::screenText(c, 15, 37, 80);
        record3 = testsupport::screenText(c, 17, 37, 80);
        begin = testsupport::screenLine(c, 21);
        press = testsupport::screenLine(c, 23);
        rule = c.pixel(320, 222);
    });
    m.run([&](Console&) { chooseControl(g); });
    EXPECT_EQ(title, "Choose control for the empires.");
    EXPECT_EQ(heading, "     Empire   / Control             Best results      Turns          Date");
    EXPECT_EQ(rule, 7);
    // Controller at column 37, turns at 55 (with the number's blank), date at 67.
    EXPECT_EQ(record1, std::string("human") + std::string(13, ' ') + " 12" + std::string(9, ' ') + "03-15-1998" +
                           std::string(4, ' '));
    EXPECT_EQ(record3, std::string("default.ai") + std::string(8, ' ') + " 999" + std::string(8, ' ') +
                           "01-01-2000" + std::string(4, ' '));
    EXPECT_EQ(blank, "");
    EXPECT_EQ(begin, " 0 - Let the game begin!");
    EXPECT_EQ(press, "Press a number.");
    EXPECT_EQ(g.state.humanPlayers, 2);
    EXPECT_EQ(g.state.emp(2).controller, "human");
}

TEST(ChooseControl, MissingOrShortBestResults) {
    struct Case {
        const char* what;
        const char* contents;  // nullptr: no file
        const char* error;
    };
    const Case cases[] = {
        {"missing", nullptr, "File not found"},
        {"three entries for five empires",
         "\"a\",1,\"human\",\"01-01-2000\"\r\n\"b\",1,\"human\",\"01-01-2000\"\r\n\"c\",1,\"human\",\"01-01-2000\"\r\n",
         "Input past end of file"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ScratchDirectory dir;
        if (c.contents) dir.write("bestturn.txt", c.contents);
        TestMachine m({"0", "\r"});
        Game g(m.console);
        fiveEmpires(g.state);
        const auto result = m.run([&](Console&) { chooseControl(g); });
        EXPECT_EQ(result.end, testsupport::RunEnd::Fatal);
        EXPECT_EQ(result.fatalText, c.error);
        EXPECT_EQ(result.fatalFileLine.rfind("bestturn.txt", 0), 0u) << result.fatalFileLine;
    }
}
