// Control selection: who plays each empire, beside the best result of its slot.
#include "flow/flow.h"

#include "console/textfile.h"
#include "state/best_results.h"

#include <string>

namespace {

void drawControlTable(Game& game) {
    GameState& s = game.state;
    Console& con = game.console;
    con.locate(12, 1);
    con.printText("Choose control for the empires.", End::NextLine);
    con.printText("", End::NextLine);
    con.printText("     Empire   / Control             Best results      Turns          Date", End::NextLine);
    con.drawLine(0, 222, 640, 222, 7, Shape::Line);
    {
        // Read again at every redraw: the file is never kept open across a key.
        TextFile f = TextFile::openRead("bestturn.txt", kMaxBestResultsSize);
        for (int e = 1; e <= s.empireCount; ++e) {
            const Empire& em = s.emp(e);
            con.printNumber(static_cast<std::int16_t>(e), End::Stay);
            con.printText("- ", End::Stay);
            con.printText(em.name, End::Stay);
            if (em.name.size() < 8) con.printText(std::string(8 - em.name.size(), ' '), End::Stay);
            if (em.controllerChoice == "human") con.setColour(15);
            con.printText(" / " + em.controllerChoice + "          ", End::NextLine);
            con.setColour(7);
            BestResult& best = s.bestResult[static_cast<std::size_t>(e)];
            best = readBestResult(f);
            con.locate(14 + e, 37);
            con.printText(best.controller, End::NextLine);
            con.locate(14 + e, 55);
            con.printNumber(best.turns, End::NextLine);
            con.locate(14 + e, 67);
            con.printText(best.date, End::NextLine);
        }
    }
    con.printText("", End::NextLine);
    con.printText(" 0 - Let the game begin!", End::NextLine);
    con.printText("", End::NextLine);
    con.printText("Press a number.", End::NextLine);
}

// While the table is on the screen the machine knows it, up to the clearing
// of the screen and also when a bad best-results file ends the program: the
// rows below "Press a number." (19 + N on) are left free.
struct TableShown {
    Console& con;
    TableShown(Console& c, int empires) : con(c) { con.showControlSelection(empires, 19 + empires); }
    ~TableShown() { con.showControlSelection(0, 0); }
    TableShown(const TableShown&) = delete;
    TableShown& operator=(const TableShown&) = delete;
};

}  // namespace

void chooseControl(Game& game) {
    GameState& s = game.state;
    const TableShown shown(game.console, s.empireCount);
    for (int e = 1; e <= s.empireCount; ++e) s.emp(e).controllerChoice = s.emp(e).controller;
    while (true) {
        drawControlTable(game);
        unsigned humans = 0;
        for (int e = 1; e <= s.empireCount; ++e)
            if (s.emp(e).controllerChoice == "human") humans |= 1u << e;
        game.console.showControlChoices(humans);
        // The key's value as VAL sees it: a digit's value, 0 for anything else
        // (an extended key starts with NUL).
        const char k = game.console.readChar();
        const int v = k >= '0' && k <= '9' ? k - '0' : 0;
        if (v <= s.empireCount) {
            Empire& em = s.emp(v);
            if (em.controllerChoice == "human")
                em.controllerChoice = em.controller == "human" ? "default.ai" : em.controller;
            else
                em.controllerChoice = "human";
        }
        if (k == '0') break;
    }
    s.humanPlayers = 0;
    for (int e = 1; e <= s.empireCount; ++e) {
        Empire& em = s.emp(e);
        if (em.controllerChoice == "human") ++s.humanPlayers;
        em.controller = em.controllerChoice;
    }
    game.console.clearScreen();
}
