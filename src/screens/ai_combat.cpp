// The spectator mode: computer players only. Between two turns the watcher sees
// the map and two charts (wealth and average science) and chooses how far the
// game runs on.
#include "ai/ai.h"
#include "console/numbers.h"
#include "flow/flow.h"
#include "resolution/resolution.h"
#include "screens/screens.h"
#include "state/scenario.h"

#include <algorithm>
#include <cmath>
#include <string>

namespace {

// Row 27 has room from column 35 to just before "Average science level".
constexpr std::size_t kSaveNoteWidth = 25;

// Bar tops can lie far outside the screen (a deep debt against a small
// maximum); drawLine clips, but the coordinate itself must stay an int.
int barTop(double y) { return static_cast<int>(std::nearbyint(std::clamp(y, -1.0e6, 1.0e6))); }

// `saveNote` stands on row 27 between the captions: the last save's name, or
// why the last save failed (the mode has no message line to say it).
void drawSpectatorScreen(Game& game, const std::string& saveNote) {
    GameState& s = game.state;
    Console& con = game.console;
    const PriceTable& p = s.price;

    con.drawLine(30, 400, 110, 100, 0, Shape::FilledBox);
    con.drawLine(510, 400, 590, 100, 0, Shape::FilledBox);
    con.locate(1, 1);
    drawScreenHeader(game);
    drawMap(game);

    con.locate(5, 35);
    con.printText("AI COMBAT", End::NextLine);
    con.locate(6, 25);
    con.printText("Turn:", End::Stay);
    con.printNumber(s.turn, End::NextLine);
    con.locate(6, 45);
    con.setColour(s.empireColour[static_cast<std::size_t>(s.currentEmpire)]);
    con.printText(s.emp(s.currentEmpire).name, End::Stay);
    con.printText("    ", End::NextLine);
    con.setColour(7);

    EmpireTable<std::int32_t> propertyValue{};
    EmpireTable<float> averageScience{};
    float maxValue = 0;
    float maxScience = 0;
    for (int e = 1; e <= s.empireCount; ++e) {
        const Empire& em = s.emp(e);
        const double value = double(em.fortCount) * p.fortPrice + double(em.churchCount) * p.churchPrice +
                             double(em.universityCount) * p.universityPrice + double(em.millCount) * p.millPrice +
                             double(em.ships) * p.shipPrice + double(em.soldiers) * p.armyPrice + double(em.gold);
        propertyValue[static_cast<std::size_t>(e)] = toInt32(value);
        double scienceSum = 0;
        for (int f = 1; f <= kScienceFields; ++f) scienceSum += em.science[static_cast<std::size_t>(f)];
        averageScience[static_cast<std::size_t>(e)] = toSingle(scienceSum / 6);
        if (propertyValue[static_cast<std::size_t>(e)] > maxValue) maxValue = toSingle(propertyValue[static_cast<std::size_t>(e)]);
        if (averageScience[static_cast<std::size_t>(e)] > maxScience) maxScience = averageScience[static_cast<std::size_t>(e)];
    }
    // A chart whose maximum is 0 has no scale: it draws no bars.
    for (int e = 1; e <= s.empireCount; ++e) {
        const int colour = s.empireColour[static_cast<std::size_t>(e)];
        if (maxValue > 0) {
            const int x = 10 * e + 20;
            con.drawLine(x, 400, x, barTop(400 - 300.0 * propertyValue[static_cast<std::size_t>(e)] / maxValue), colour);
        }
        if (maxScience > 0) {
            const int x = 10 * e + 500;
            con.drawLine(x, 400, x, barTop(400 - 300.0 * averageScience[static_cast<std::size_t>(e)] / maxScience), colour);
        }
    }

    con.locate(27, 1);
    con.printText("Value of properties                                        Average science level", End::NextLine);
    con.locate(27, 35);
    con.printText(saveNote, End::NextLine);
    con.locate(6, 1);
    con.printText(" max =", End::Stay);
    con.printNumber(maxValue, End::Stay);
    con.printText("gold  ", End::NextLine);
    con.locate(6, 63);
    con.printText(" max =", End::Stay);
    con.printNumber(toSingle(std::floor(double(maxScience) * 1000) / 1000), End::Stay);
    con.printText("   ", End::NextLine);
    con.locate(28, 21);
    con.printText("n = next player      N = next turn", End::NextLine);
    con.locate(29, 21);
    con.printText("s = save             q = quit", End::NextLine);
}

CycleStep playOneComputerTurn(Game& game) {
    playComputerTurn(game);
    resolveTurn(game);
    endTurn(game);
    return CycleStep::NextTurn;
}

}  // namespace

CycleStep runSpectatorMode(Game& game) {
    GameState& s = game.state;
    std::string saveFailure;
    for (;;) {
        if (s.livingEmpires == 1) {
            showVictoryScreen(game);
            return CycleStep::ClosingQuestion;
        }
        // With no empire left on the map there is nobody to give the turn to:
        // the game is over without a winner.
        bool anyLand = false;
        for (int e = 1; e <= s.empireCount; ++e) anyLand = anyLand || s.emp(e).landCount > 0;
        if (!anyLand) return CycleStep::ClosingQuestion;

        while (s.emp(s.currentEmpire).landCount == 0) {
            if (s.currentEmpire < s.empireCount) {
                ++s.currentEmpire;
            } else {
                s.currentEmpire = 1;
                s.turn = toInt16(double(s.turn) + 1);
            }
        }

        drawSpectatorScreen(game, saveFailure.empty() ? s.lastSaveFile : saveFailure);

        if (s.turn < s.spectatorStopTurn) return playOneComputerTurn(game);

        std::string key;
        do {
            key = game.console.readKey();
        } while (key != "n" && key != "N" && key != "s" && key != "q");
        s.spectatorStopTurn = 0;
        if (key == "N") {
            // The turn number stops at 32767: a stop beyond it would never
            // come, and the game would run on without reading another key.
            s.spectatorStopTurn = toSingle(std::min(double(s.turn) + 1, 32767.0));
            return playOneComputerTurn(game);
        }
        if (key == "n") return playOneComputerTurn(game);
        if (key == "q") return CycleStep::ClosingQuestion;
        // "s": save, then draw again and wait without a turn.
        saveGame(s);
        saveFailure.clear();
        if (s.message.rfind("Save failed: ", 0) == 0) saveFailure = s.message.substr(0, kSaveNoteWidth);
    }
}
