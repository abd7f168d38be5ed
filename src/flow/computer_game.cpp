/*
 * Plays games without human players: after startComputerGame, a caller repeats
 * playNextComputerTurn until it returns false, with all progress kept in the Game passed in.
 */
#include "flow/computer_game.h"

#include "ai/ai.h"
#include "flow/flow.h"
#include "resolution/economy.h"
#include "resolution/resolution.h"
#include "state/scenario.h"

void startComputerGame(Game& game, const std::string& scenario, double clock) {
    GameState& s = game.state;
    initConstants(s);
    initNewGame(s);
    loadScenario(s, scenario);
    loadTerrain(s);
    for (int e = 1; e <= s.empireCount; ++e)
        if (s.emp(e).controller == "human") s.emp(e).controller = "default.ai";
    // At zero, endTurn leaves the screen uncleared.
    s.humanPlayers = 0;
    game.random.seedFromClock(clock);
    setInfoLevels(s);
    computeFrontDistance(s);
}

int countLivingEmpires(const GameState& s) {
    int n = 0;
    for (int e = 1; e <= s.empireCount; ++e)
        if (s.emp(e).landCount > 0) ++n;
    return n;
}

bool beginComputerTurn(Game& game) {
    GameState& s = game.state;
    recallAggregates(s);
    s.livingEmpires = static_cast<std::int16_t>(countLivingEmpires(s));
    // Leaving here also keeps the loop below from running forever when no empire holds land.
    if (s.livingEmpires <= 1) return false;
    while (s.emp(s.currentEmpire).landCount == 0) advanceEmpire(game);
    setInfoLevels(s);
    return true;
}

bool playNextComputerTurn(Game& game) {
    if (!beginComputerTurn(game)) return false;
    playComputerTurn(game);
    resolveTurn(game);
    // Passes the turn to the next empire, which may be landless; the next beginComputerTurn then
    // skips it.
    endTurn(game);
    ++game.played.computer;
    return true;
}
