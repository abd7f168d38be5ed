// The whole game in one record. Every other part of the game reads and writes
// these fields directly; derived fields are rebuilt from the map and the stored
// fields by recountAggregates() and its companions whenever they are needed.
//
// Index conventions: empires 1..empireCount (index 0 = no empire); science
// fields 1..6; map cells [row][column], both 1..15 (row 1 at the top). Index 0
// of the 1-based tables is unused. Types are as the game stores them: int16,
// int32 and single (float).
#pragma once

#include <array>
#include <cstdint>
#include <string>

constexpr int kMaxEmpires = 9;
constexpr int kMapSize = 15;
constexpr int kScienceFields = 6;

// Science field numbers.
enum ScienceField : int { agriculture = 1, industry = 2, trade = 3, sailing = 4, military = 5, medicine = 6 };

// Relation levels.
enum RelationLevel : int { war = 1, neutrality = 2, tradeRelation = 3, friendship = 4, alliance = 5 };

struct Empire {
    // stored
    std::string name;
    std::string controller;        // "human" or an AI profile file name
    std::int32_t population = 0;
    std::int32_t gold = 0;
    std::int16_t ships = 0;
    std::int16_t troopsAtSea = 0;
    std::int16_t troopsEmbarked = 0;
    float taxRate = 0;
    float trust = 0;
    std::array<float, kScienceFields + 1> science{};  // 1..6
    // working copy during control selection
    std::string controllerChoice;
    // derived
    std::int16_t landCount = 0;
    float navalShare = 0;
    float morale = 0;
    std::int32_t peasants = 0, fishers = 0, workers = 0, merchants = 0, unemployed = 0;
    std::int32_t soldiers = 0;
    std::int16_t fortCount = 0, churchCount = 0, universityCount = 0, millCount = 0;
    std::int32_t foodCapacity = 0;
    float tradeArea = 0;
};

struct Territory {
    // the nine stored layers, in file order
    std::int16_t owner = 0;
    std::int16_t originalOwner = 0;
    std::int16_t terrain = 0;
    std::int16_t forts = 0;
    std::int16_t churches = 0;
    std::int16_t universities = 0;
    std::int16_t mills = 0;
    std::int16_t army = 0;
    std::int16_t incomingTroops = 0;
    // derived
    float morale = 0;
    std::int16_t frontDistance = 0;
};

struct TerrainType {
    std::string name;
    float food = 0;
    float resources = 0;
    float defenceBonus = 0;
    float colour = 0;  // rounded to the nearest integer where used
};

struct BestResult {
    std::string name;
    float turns = 0;
    std::string controller;
    std::string date;
};

// An empire's gold flows of one turn; positive is income.
struct TreasuryFlow {
    std::int32_t peasants = 0, fishers = 0, workers = 0, merchants = 0, mills = 0, interest = 0;
    std::int32_t forts = 0, churches = 0, universities = 0, navy = 0, army = 0;
    std::int32_t total = 0;
};

struct PriceTable {
    float fortPrice = 0, fortUpkeep = 0, fortResale = 0;
    float churchPrice = 0, churchUpkeep = 0, churchResale = 0;
    float universityPrice = 0, universityUpkeep = 0, universityResale = 0;
    float millPrice = 0, millUpkeep = 0, millResale = 0;
    float shipPrice = 0, shipUpkeep = 0, shipResale = 0;
    float armyPrice = 0, armyUpkeep = 0, armyResale = 0;
};

template <typename T>
using EmpireTable = std::array<T, kMaxEmpires + 1>;  // 0..9
template <typename T>
using EmpireMatrix = std::array<std::array<T, kMaxEmpires + 1>, kMaxEmpires + 1>;
using TerritoryMap = std::array<std::array<Territory, kMapSize + 1>, kMapSize + 1>;  // [1..15][1..15]

// What the last morale count of the whole map worked out, and from what:
// an empire whose cells, figures and terrains are as they were then gets
// the same morale again, to the last bit, without working it out. Derived
// like the cells' morale; never stored.
struct MoraleMemory {
    bool known = false;
    // Each cell's owner, original owner, terrain and churches, packed, by
    // the cell's place in the map array.
    std::array<std::uint64_t, std::size_t(kMapSize + 1) * (kMapSize + 1)> cells{};
    std::array<std::uint32_t, 10> food{};  // the bits of each terrain's food
    struct Figures {
        bool known = false;
        std::int32_t population = 0, foodCapacity = 0, unemployed = 0, gold = 0;
        std::uint32_t taxRate = 0, trust = 0;  // bits
        float sum = 0;                         // of the cells' morale
        bool operator==(const Figures&) const = default;
    };
    std::array<Figures, kMaxEmpires + 1> empire{};
    // The morale each cell was given, by its place; and each empire's cells,
    // in map order, by their places (row * 16 + column).
    std::array<float, std::size_t(kMapSize + 1) * (kMapSize + 1)> cellMorale{};
    std::array<std::array<std::uint8_t, std::size_t(kMapSize) * kMapSize>, kMaxEmpires + 1> place{};
    std::array<std::uint16_t, kMaxEmpires + 1> count{};
};

// What the last recount read of every cell and the sums it took from them,
// while the counts are plain sums (every owner an empire of the game or
// nobody, no building count below 0, every terrain's food a whole number): a
// recount compares each cell with what was read and takes only the cells that
// differ out of the sums and in again. With the naval shares and trade areas
// it worked out, and from what. Derived; never stored.
struct RecountMemory {
    bool known = false;
    std::uint32_t generation = 0;  // one more at every recount
    std::int16_t empireCount = 0;
    std::array<std::uint32_t, 10> food{};  // the bits of each terrain's food
    // Each cell's layers as read: owner, original owner, terrain, forts;
    // churches, universities, mills, army (side by side, as in the cell);
    // incoming troops.
    struct alignas(16) Words {
        std::uint64_t low = 0, high = 0;
    };
    std::array<Words, std::size_t(kMapSize) * kMapSize> cells{};
    std::array<std::int16_t, std::size_t(kMapSize) * kMapSize> incoming{};
    // By owner 0..9.
    std::array<std::int32_t, kMaxEmpires + 1> land{}, forts{}, churches{}, universities{}, mills{}, foodSum{}, army{};
    std::int32_t incomingSum = 0, incomingCells = 0;
    std::array<std::array<std::int16_t, kMaxEmpires + 1>, kMaxEmpires + 1> border{};
    // For the morale: the cells (by their number in map order) whose owner,
    // original owner, terrain or churches may be other here than in the
    // morale's memory; every cell but these is the same in both. All of
    // them, when too many or not known.
    bool moraleAll = true;
    std::uint16_t moraleCellCount = 0;
    std::array<std::uint8_t, std::size_t(kMapSize) * kMapSize> moraleCells{};
    // The shares: valid while no cell changed owner since they were worked
    // out, with these ships (before any empire without land lost its own)
    // and relations.
    bool sharesKnown = false;
    std::array<std::int16_t, kMaxEmpires + 1> ships{};
    std::array<std::array<std::int16_t, kMaxEmpires + 1>, kMaxEmpires + 1> relation{};
    std::array<float, kMaxEmpires + 1> navalShare{}, tradeArea{};
};

// What the last remembered recount (rememberAggregates) read and wrote: a
// recount that would read the same is the same, and writes the same again.
// Derived; never stored.
struct AggregateMemory {
    bool known = false;
    // What it read: the empires, the current one, each terrain's food (its
    // bits), the relations, every empire's ships and troops afloat, and each
    // cell's nine layers (but the original owner, which comes with them):
    // those are in the recount's own memory, while no recount ran since
    // (the same generation).
    std::int16_t empireCount = 0, currentEmpire = 0;
    std::uint32_t generation = 0;
    bool anyIncoming = false;  // troops under way on some cell
    std::array<std::uint32_t, 10> food{};
    std::array<std::array<std::int16_t, kMaxEmpires + 1>, kMaxEmpires + 1> relation{};
    std::array<std::array<std::int16_t, 3>, kMaxEmpires + 1> afloat{};  // ships, troops at sea, embarked
    // What it wrote, empires 0..empireCount.
    struct Counts {
        std::int16_t landCount = 0, fortCount = 0, churchCount = 0, universityCount = 0, millCount = 0, ships = 0;
        std::int32_t foodCapacity = 0, soldiers = 0;
        float navalShare = 0, tradeArea = 0;
    };
    std::array<Counts, kMaxEmpires + 1> counts{};
    std::array<std::array<std::int16_t, kMaxEmpires + 1>, kMaxEmpires + 1> border{};
};

struct GameState {
    EmpireTable<Empire> empire{};
    TerritoryMap map{};
    std::array<TerrainType, 10> terrain{};  // 0 = sea, 1..9 from terrain.typ

    EmpireMatrix<std::int16_t> relation{};  // 1..5, kept symmetric
    EmpireMatrix<std::int16_t> attitude{};  // -1, 0, +1; one-sided
    EmpireMatrix<std::int16_t> border{};    // derived
    EmpireTable<std::int16_t> infoLevel{};  // derived: 0 none, 1 general, 2 full
    EmpireTable<std::int16_t> spyCost{};    // derived

    // turn bookkeeping (stored)
    std::int16_t empireCount = 0;
    std::int16_t currentEmpire = 0;
    std::int16_t turn = 0;
    std::array<std::int32_t, kScienceFields + 1> investment{};  // 1..6
    // not stored
    float uprisingEmpire = 0;
    float uprisingStrength = 0;
    std::int16_t livingEmpires = 0;
    std::int16_t humanPlayers = 0;
    std::int16_t cursorColumn = 0;
    std::int16_t cursorRow = 0;
    std::int16_t unitSizeIndex = 0;
    std::int16_t detailsVisible = 0;
    std::string message;
    std::int16_t saveCounter = 0;
    std::string lastSaveFile;
    std::string scenarioFile;

    TreasuryFlow treasuryFlow{};           // the one flow, overwritten by each computeTreasuryFlow
    std::array<BestResult, 10> bestResult{};  // 1..9
    float spectatorStopTurn = 0;           // belongs to the program run
    MoraleMemory moraleMemory{};           // derived: see computeMorale()
    AggregateMemory aggregateMemory{};     // derived: see rememberAggregates()
    RecountMemory recountMemory{};         // derived: see recountAggregates()

    // constants, set by initConstants()
    EmpireTable<std::int16_t> empireColour{};
    std::array<std::string, kScienceFields + 1> scienceFieldName{};
    std::array<std::int16_t, 8> unitSizeSteps{};  // 1..7
    PriceTable price{};

    Empire& emp(int e) { return empire[static_cast<std::size_t>(e)]; }
    const Empire& emp(int e) const { return empire[static_cast<std::size_t>(e)]; }
    Territory& cell(int row, int col) { return map[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)]; }
    const Territory& cell(int row, int col) const { return map[static_cast<std::size_t>(row)][static_cast<std::size_t>(col)]; }
};

// Sets the constants, the cursor to the map centre and the welcome message.
void initConstants(GameState& state);
// saveCounter = 1, unitSizeIndex = 1; nothing else.
void initNewGame(GameState& state);

// The nine stored map layers of a cell by their number in the scenario file:
// 1 owner, 2 original owner, 3 terrain, 4 forts, 5 churches, 6 universities,
// 7 mills, 8 army, 9 incoming troops.
std::int16_t& mapLayer(Territory& t, int layer);
std::int16_t mapLayer(const Territory& t, int layer);

// True for the four neighbours inside the map.
inline bool onMap(int row, int col) { return row >= 1 && row <= kMapSize && col >= 1 && col <= kMapSize; }
