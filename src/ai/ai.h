// Computer players: the profile that gives each one its character, and the
// decisions of a computer turn (taxes, target and attitudes, army deployment,
// spending).
#pragma once

#include "state/game.h"

#include <array>
#include <cstdint>
#include <string>

// The 36 numbers of a profile file, in file order.
struct AiProfile {
    float foodWeight = 0;              // 1
    float resourceWeight = 0;          // 2
    float lostLandWeight = 0;          // 3
    float indirectRelationWeight = 0;  // 4
    float attackCostScale = 0;         // 5
    float attackCostSpread = 0;        // 6
    float distrustWeight = 0;          // 7
    float overseasPenalty = 0;         // 8
    float hostilityTrust = 0;          // 9
    float tradeProposalRate = 0;       // 10
    float friendshipProposalRate = 0;  // 11
    float allianceProposalRate = 0;    // 12
    float moraleFloorFactor = 0;       // 13
    float minimumTaxRate = 0;          // 14
    std::array<float, 6> threatWeight{};  // 15..19, [1..5] by relation level
    float warBudgetShare = 0;          // 20
    float peaceBudgetShare = 0;        // 21
    float developmentChance = 0;       // 22
    float churchShare = 0;             // 23
    float millShare = 0;               // 24
    float shipShare = 0;               // 25
    float universityChance = 0;        // 26
    std::array<float, kScienceFields + 1> researchShare{};  // 27..32, [1..6] by field
    float navalReluctance = 0;         // 33
    float upkeepHorizon = 0;           // 34
    float dominanceOverOwn = 0;        // 35
    float dominanceOverAverage = 0;    // 36
};

// A map cell chosen during a turn; row 0 means none.
struct Site {
    std::int16_t row = 0;
    std::int16_t column = 0;
    bool none() const { return row == 0; }
};

// Cells of the map in map order (rows, then columns), up to the whole map.
struct CellList {
    struct At {
        std::uint8_t row, column;
    };
    std::array<At, std::size_t(kMapSize) * kMapSize> cells;  // the first `count` are set
    std::size_t count = 0;
    const At* begin() const { return cells.data(); }
    const At* end() const { return cells.data() + count; }
    void add(int row, int col) { cells[count++] = At{std::uint8_t(row), std::uint8_t(col)}; }
};

// The working record of one computer turn, rebuilt from nothing every turn.
struct AiTurn {
    EmpireTable<float> landValue{};
    EmpireTable<float> lostValue{};
    float homeValue = 0;
    float strongestValue = 0;
    std::int16_t strongestEmpire = 0;
    EmpireTable<float> indirectRelation{};
    EmpireTable<float> lostShare{};
    EmpireTable<float> blocRatio{};
    EmpireTable<float> attackCost{};
    float averageValue = 0;
    float enemyValue = 0;
    float tradeBlocValue = 0;
    float friendBlocValue = 0;
    float allianceBlocValue = 0;
    std::int16_t target = 0;
    float bestCost = 999;
    std::int16_t coalition = 0;
    float seaThreat = 0;
    // How many more defenders each cell wants (negative: how many it can
    // spare); 0 on cells the empire does not own. [row][column], 1..15.
    std::array<std::array<float, kMapSize + 1>, kMapSize + 1> aiNeed{};
    std::int16_t millsComplete = 1;
    Site universitySite;
    Site landingSite;
    float neediestValue = 0;
    Site neediestSite;
    std::int16_t warNeighbours = 0;
    std::int16_t overseasEnemies = 0;
    std::int32_t budget = 0;
    // The current empire's cells, listed by buildNeedMap as it went over the
    // map. Nothing of a computer turn changes an owner, so the steps after it
    // go over these instead of the map; without a need map they look.
    bool ownListed = false;
    CellList own;

    float& need(int row, int col) { return aiNeed[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)]; }
    float need(int row, int col) const { return aiNeed[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)]; }
};

// Reads the 36 numbers of `fileName` (a plain file name in the working
// directory). Missing file: "File not found"; fewer than 36 numbers: "Input
// past end of file"; a name with a directory in it: "Bad file name" — each a
// FatalError naming the file.
AiProfile loadAiProfile(const std::string& fileName);
// The same, remembering the file's text and numbers in `memory`: the file is
// read again unless the file system vouches that it is the very file read
// before, unchanged (and so fails the same way), and a text equal to the one
// remembered is not converted again. With a change watch, a file it has
// reported nothing of since it last vouched for it is not looked up at all.
AiProfile loadAiProfile(const std::string& fileName, RememberedProfile& memory, ChangeWatch* watch = nullptr);
// The same with the game's memory of that file name.
AiProfile loadAiProfile(Game& game, const std::string& fileName);

// The computer player's turn for the current empire (the caller runs
// resolveTurn() and endTurn() after it).
// The current empire's computer turn. `recountedFor`: when the caller has
// just recounted (with that empire current) and changed nothing the recount
// reads since but the current empire, the turn's own recount is left out
// where it would change nothing; 0 recounts as always.
void playComputerTurn(Game& game, int recountedFor = 0);

// --- The steps of a computer turn, in the order playComputerTurn runs them ---

// The highest tax rate up to 25 % whose morale stays above the profile's floor
// (or the profile's minimum rate); leaves the morale of that rate computed.
// `afterRecount`: the map is as the last recount read it (the computer turn's
// own), so the morale count takes only what the recounts saw change.
void searchTaxRate(GameState& state, const AiProfile& profile, bool afterRecount = false);
// The floor the current empire's morale must stay above.
float taxMoraleFloor(const Empire& empire, const AiProfile& profile);
// The same search as the rule reads it, every rate from the top, over any
// morale: `moraleOf(state)` works out Empire.morale of the current empire at
// its tax rate (tests give morale that no economy gives).
template <typename MoraleOf>
void searchTaxRateBy(GameState& state, const AiProfile& profile, MoraleOf&& moraleOf) {
    Empire& e = state.emp(state.currentEmpire);
    const float floor = taxMoraleFloor(e, profile);
    int found = 0;
    for (int g = 25; g >= 1 && found == 0; --g) {
        e.taxRate = float(g / 100.0);
        moraleOf(state);
        if (e.morale > floor) found = g;
    }
    float best = found == 0 ? 0.0f : float(found / 100.0);
    if (best < profile.minimumTaxRate) best = profile.minimumTaxRate;
    e.taxRate = best;
    moraleOf(state);
}
// Land values, balance of power, attack costs and target, dominance,
// hostility and attitudes toward every empire.
void assessEmpires(Game& game, const AiProfile& profile, AiTurn& turn);
// The largest threat the empire expects from the sea.
void assessSeaThreat(const GameState& state, const AiProfile& profile, AiTurn& turn);

// Army deployment.
void buildNeedMap(Game& game, const AiProfile& profile, AiTurn& turn);
void moveArmies(GameState& state, AiTurn& turn);
void embarkAndLand(Game& game, AiTurn& turn);

// Spending: sellInDebt in deep debt, then the military budget, then by
// chance development or learning.
void spendGold(Game& game, const AiProfile& profile, AiTurn& turn);
void sellInDebt(Game& game, AiTurn& turn);
void spendMilitaryBudget(Game& game, const AiProfile& profile, AiTurn& turn);
void developLand(Game& game, const AiProfile& profile, AiTurn& turn);
void investInLearning(Game& game, const AiProfile& profile, AiTurn& turn);

// The defence multiplier of a cell: terrain bonus + 1 + 0.3 per fort. Always
// evaluated in double, never stored.
double defenceMultiplier(const GameState& state, int row, int col);
// The most research of field s that counts in one turn: INT(level³ × 1000).
std::int32_t researchCap(const GameState& state, int empire, int field);
