// Start-up and the turn cycle.
//
// The cycle is a loop: startTurn() plays one empire's whole turn (map screen or
// computer player, then the resolution and endTurn()) and returns; runProgram()
// calls it again until the cycle is left for the closing question. Nothing
// here calls back into itself, so a game of any length runs in a flat stack.
#include "flow/flow.h"

#include "ai/ai.h"
#include "console/fatal.h"
#include "console/numbers.h"
#include "resolution/economy.h"
#include "resolution/resolution.h"
#include "resolution/tunes.h"
#include "screens/screens.h"
#include "state/scenario.h"

#include <cmath>
#include <cstdio>
#include <filesystem>

namespace {

void countEmpires(GameState& s) {
    s.livingEmpires = 0;
    s.humanPlayers = 0;
    for (int e = 1; e <= s.empireCount; ++e) {
        if (s.emp(e).landCount > 0) ++s.livingEmpires;
        if (s.emp(e).controller == "human") ++s.humanPlayers;
    }
}

// A hand-over ends a human turn's commands only while they are open, also
// when something else leaves them (a fatal error, the window closed).
struct HandOverCaught {
    Console& con;
    explicit HandOverCaught(Console& c) : con(c) { con.catchHandOver(true); }
    ~HandOverCaught() { con.catchHandOver(false); }
    HandOverCaught(const HandOverCaught&) = delete;
    HandOverCaught& operator=(const HandOverCaught&) = delete;
};

}  // namespace

void runProgram(Game& game) {
    initConstants(game.state);
    while (true) {
        startNewGame(game);
        while (startTurn(game) == CycleStep::NextTurn) {
        }
        if (!askNewGame(game)) break;
    }
    game.console.finishSound();
}

void startNewGame(Game& game) {
    GameState& s = game.state;
    Console& con = game.console;
    initNewGame(s);
    con.setInputOwner(0);
    con.shareKeys(false);  // the host's keys choose the game
    // A spectator's "next turn" belongs to the game it was given in: a new
    // game must not run on unwatched until it passes the old turn number.
    s.spectatorStopTurn = 0;
    con.openScreen();
    con.clearScreen();
    con.locate(1, 1);
    showMotto(game);
    con.clearScreen();
    showTitlePicture(game);
    game.random.seedFromClock(con.clockSeconds());
    con.clearScreen();
    drawScreenHeader(game);
    con.locate(7, 1);
    con.printText("(Press 'ENTER' for default.)", End::NextLine);
    con.locate(6, 1);
    s.scenarioFile = con.inputLine("Which scenario do you wish to play");
    if (s.scenarioFile.empty()) s.scenarioFile = "default.scn";
    s.scenarioFile = scenarioFileFor(s.scenarioFile);
    con.locate(9, 1);
    con.printText("Opening file...", End::NextLine);
    loadScenario(s, s.scenarioFile);
    loadTerrain(s);
    con.printText("", End::NextLine);
    setInfoLevels(s);
    chooseControl(game);
    computeFrontDistance(s);
}

CycleStep startTurn(Game& game) {
    GameState& s = game.state;
    Console& con = game.console;
    con.shareKeys(true);
    // Mostly what the last resolution counted, written back.
    recallAggregates(s);
    // Nothing below changes what the recount reads before the computer
    // player's turn, but the current empire.
    const int recountedFor = s.currentEmpire;
    countEmpires(s);
    if (s.humanPlayers == 0) {
        con.setInputOwner(0);
        return runSpectatorMode(game, recountedFor);
    }
    if (s.livingEmpires == 1) {
        con.setInputOwner(0);
        showVictoryScreen(game);
        return CycleStep::ClosingQuestion;
    }
    // A scenario without land is refused when it is loaded; should every
    // empire still be gone, there is nobody to pass the turn to.
    if (s.livingEmpires == 0) return CycleStep::ClosingQuestion;
    while (s.emp(s.currentEmpire).landCount == 0) advanceEmpire(game);
    setInfoLevels(s);

    const int current = s.currentEmpire;
    const bool human = s.emp(current).controller == "human";
    bool handedOver = false;
    if (!human) {
        con.setInputOwner(0);
        playComputerTurn(game, recountedFor);
    } else {
        // From the turn's announcement through its resolution the keys are
        // this empire's player's.
        con.setInputOwner(current);
        con.beep();
        // A network host may give this empire to the computer while its
        // player is gone: the turn then ends where it stood, as "E" ends it.
        // The empire stays human through this turn's resolution (its waits
        // are the host's keys then); the computer plays it from its next turn.
        MapExit exit = MapExit::EndTurn;
        try {
            const HandOverCaught caught(con);
            if (s.humanPlayers > 1) {
                // Several players share the keyboard: say whose turn it is.
                con.clearScreen();
                con.setColour(s.empireColour[static_cast<std::size_t>(current)]);
                con.locate(3 * current, 6 * current);
                con.printText(s.emp(current).name + "'s turn!", End::NextLine);
                con.beep();
                con.waitKey();
                con.clearScreen();
            }
            recountAggregates(s);
            writeAutosave(game);
            exit = runMapScreen(game);
        } catch (const Console::HandOver&) {
            handedOver = true;
        }
        if (exit == MapExit::Quit) return CycleStep::ClosingQuestion;
    }
    resolveTurn(game);
    // Also a hand-over at one of the resolution's waits.
    if (human && (con.takeHandOver() || handedOver)) s.emp(current).controller = "default.ai";
    endTurn(game);
    ++(human ? game.played.human : game.played.computer);
    return CycleStep::NextTurn;
}

void advanceEmpire(Game& game) {
    GameState& s = game.state;
    if (s.currentEmpire < s.empireCount) {
        ++s.currentEmpire;
    } else {
        s.currentEmpire = 1;
        s.turn = toInt16(double(s.turn) + 1);
        // Exactly three draws at every wrap, in this order.
        const float r = game.randomUnit();
        s.uprisingEmpire = toSingle(std::floor(double(r) * s.empireCount) + 1);
        const float a = game.randomUnit();
        const float b = game.randomUnit();
        s.uprisingStrength = toSingle(double(a) * double(b) * 10);
    }
    auto& att = s.attitude[static_cast<std::size_t>(s.currentEmpire)];
    for (int e = 1; e <= s.empireCount; ++e) att[static_cast<std::size_t>(e)] = 0;
}

void endTurn(Game& game) {
    GameState& s = game.state;
    for (int k = 1; k <= kScienceFields; ++k) s.investment[static_cast<std::size_t>(k)] = 0;
    s.message = "Welcome, Majesty.";
    advanceEmpire(game);
    setInfoLevels(s);
    if (s.humanPlayers > 0) game.console.clearScreen();
    updateFrontDistance(game);
}

bool askNewGame(Game& game) {
    Console& con = game.console;
    con.setInputOwner(0);
    con.shareKeys(false);
    con.clearScreen();
    con.locate(14, 24);
    con.printText("Would you like to play a new game?", End::NextLine);
    while (true) {
        // Only the exact keys answer; an extended key's first character is NUL.
        const char k = con.readChar();
        if (k == 'y') return true;
        if (k == 'n') break;
    }
    con.clearScreen();
    // Colour, row, column: three draws in this order, each rounded half to even.
    const float rc = game.randomUnit();
    con.setColour(toInt16(double(rc) * 14 + 1));
    const float rr = game.randomUnit();
    const int row = toInt16(double(rr) * 28 + 1);
    const float rk = game.randomUnit();
    con.locate(row, toInt16(double(rk) * 74 + 1));
    con.printText("BYE!", End::NextLine);
    playFarewellTune(con);
    return false;
}

void writeAutosave(Game& game) {
    if (!game.autosave) return;
    try {
        writeScenario(game.state, "autosave.scn", true);
    } catch (const FatalError& e) {
        if (!game.autosaveFailed)
            std::fprintf(stderr, "vardan: autosave.scn not written (%s); play goes on without it\n", e.text.c_str());
        game.autosaveFailed = true;
    }
}

std::string scenarioFileFor(const std::string& typed) {
    namespace fs = std::filesystem;
    std::error_code ec;
    if (fs::exists(typed, ec) || ec) return typed;
    const std::string withExtension = typed + ".scn";
    if (fs::is_regular_file(withExtension, ec)) return withExtension;
    return typed;
}
