// Scenario files (the save format too) and the terrain table.
//
// A scenario is read value by value in a fixed order; the reader trusts the
// layout but not the values: anything that would later index outside a table
// (an owner beyond the empire count, a terrain beyond the table, a relation
// level or attitude outside its scale) is refused at once, naming the file and
// the value's position, so that a bad file can never make the game read memory
// it does not own. The state is only replaced when the whole file was good.
#include "state/scenario.h"

#include "console/fatal.h"
#include "console/textfile.h"

#include <filesystem>
#include <system_error>

namespace {

constexpr int kLayers = 9;
// Every number from the counter up to the last a counter holds is taken.
constexpr const char* kNoFreeNumber = "no free number";

// Reads an int16 and refuses it when it lies outside lo..hi.
std::int16_t readRanged(TextFile& f, int lo, int hi) {
    std::int16_t v = f.readInt16();
    if (v < lo || v > hi) f.failAtValue("Value out of range");
    return v;
}

// A name is printed at every redraw of the map screen and rewritten into the
// best results: far longer than any screen row is no name.
std::string readName(TextFile& f) {
    std::string name = f.readLine();
    if (name.size() > kMaxNameLength) f.failAtValue("Name too long");
    return name;
}

void readEmpire(TextFile& f, GameState& s, int e) {
    const int n = s.empireCount;
    Empire& em = s.emp(e);
    em.name = readName(f);
    // The best results keep the name between double quotes, which cannot
    // hold one.
    if (em.name.find('"') != std::string::npos) f.failAtValue("Name holds a double quote");
    em.controller = f.readString();
    // A controller names a profile file the game will open; it must stay in
    // the working directory, and be written back as it was read: in a save as
    // the plain text up to the line end, in the best results between double
    // quotes. So no comma or line end (a quoted field could hold them), no
    // leading blank (dropped on reading) and no double quote.
    if (!isPlainFileName(em.controller) || em.controller.size() > kMaxNameLength ||
        em.controller.find_first_of(",\r\n\"") != std::string::npos || em.controller[0] == ' ')
        f.failAtValue("Controller is not a plain file name");
    em.population = f.readInt32();
    em.gold = f.readInt32();
    em.ships = f.readInt16();
    em.troopsAtSea = f.readInt16();
    em.troopsEmbarked = f.readInt16();
    em.taxRate = f.readSingle();
    em.trust = f.readSingle();
    for (int k = 1; k <= kScienceFields; ++k) em.science[static_cast<std::size_t>(k)] = f.readSingle();
    auto& rel = s.relation[static_cast<std::size_t>(e)];
    for (int b = 1; b <= n; ++b) rel[static_cast<std::size_t>(b)] = readRanged(f, war, alliance);
    auto& att = s.attitude[static_cast<std::size_t>(e)];
    for (int b = 1; b <= n; ++b) att[static_cast<std::size_t>(b)] = readRanged(f, -1, 1);
}

// The reason of a failed save as the message line can hold it: the line has
// room for 22 characters, "Save failed: " and nine more.
std::string shortReason(const std::string& text) {
    // Longer than the frame (it shows "Save failed: no free n"), but a folder
    // with every number taken is rare enough to be said in plain words.
    if (text == kNoFreeNumber) return text;
    if (text == "Permission denied") return "No access";
    if (text == "Path not found" || text == "File not found") return "No folder";
    if (text == "Bad file name") return "Bad name";
    if (text.size() <= 9) return text;  // "Disk full"
    return "I/O error";
}

}  // namespace

void loadScenario(GameState& state, const std::string& fileName) {
    GameState s = state;
    {
        TextFile f = TextFile::openRead(fileName, kMaxScenarioSize);
        s.empireCount = f.readInt16();
        if (s.empireCount < 1 || s.empireCount > kMaxEmpires)
            f.failAtValue("Number of empires must be 1 to 9");
        const int n = s.empireCount;
        s.currentEmpire = readRanged(f, 1, n);
        s.turn = f.readInt16();
        for (int k = 1; k <= kScienceFields; ++k) s.investment[static_cast<std::size_t>(k)] = f.readInt32();
        for (int e = 1; e <= n; ++e) readEmpire(f, s, e);
        for (int k = 1; k <= kLayers; ++k) {
            for (int r = 1; r <= kMapSize; ++r) {
                for (int c = 1; c <= kMapSize; ++c) {
                    std::int16_t& v = mapLayer(s.cell(r, c), k);
                    if (k <= 2)
                        v = readRanged(f, 0, n);
                    else if (k == 3)
                        v = readRanged(f, 0, 9);
                    else
                        v = f.readInt16();
                }
            }
        }
        // Without a single owned cell there is nobody to give the first turn to.
        bool anyLand = false;
        for (int r = 1; r <= kMapSize; ++r)
            for (int c = 1; c <= kMapSize; ++c)
                if (s.cell(r, c).owner != 0) anyLand = true;
        if (!anyLand) throw FatalError("No empire owns any land", fileName);
    }
    state = std::move(s);
}

void loadTerrain(GameState& state) { loadTerrain(state, "terrain.typ"); }

void loadTerrain(GameState& state, const std::string& fileName) {
    std::array<TerrainType, 10> t = state.terrain;
    {
        TextFile f = TextFile::openRead(fileName, kMaxTerrainSize);
        for (std::size_t k = 1; k <= 9; ++k) {
            t[k].name = readName(f);
            t[k].food = f.readSingle();
            t[k].resources = f.readSingle();
            t[k].defenceBonus = f.readSingle();
            t[k].colour = f.readSingle();
        }
    }
    state.terrain = std::move(t);
}

bool writeScenario(const GameState& s, const std::string& fileName, bool replace) {
    TextFile f = TextFile::create(fileName);
    const int n = s.empireCount;
    f.writeNumber(s.empireCount, End::NextLine);
    f.writeNumber(s.currentEmpire, End::NextLine);
    f.writeNumber(s.turn, End::NextLine);
    for (int k = 1; k <= kScienceFields; ++k) f.writeNumber(s.investment[static_cast<std::size_t>(k)], End::NextLine);
    // A file written for a count outside the tables (the replay tool writes
    // whatever stands in memory) still must not step outside them.
    const int records = n < 0 ? 0 : (n > kMaxEmpires ? kMaxEmpires : n);
    for (int e = 1; e <= records; ++e) {
        const Empire& em = s.emp(e);
        f.writeText(em.name, End::NextLine);
        f.writeText(em.controller, End::NextLine);
        f.writeNumber(em.population, End::NextLine);
        f.writeNumber(em.gold, End::NextLine);
        f.writeNumber(em.ships, End::NextLine);
        f.writeNumber(em.troopsAtSea, End::NextLine);
        f.writeNumber(em.troopsEmbarked, End::NextLine);
        f.writeNumber(em.taxRate, End::NextLine);
        f.writeNumber(em.trust, End::NextLine);
        for (int k = 1; k <= kScienceFields; ++k) f.writeNumber(em.science[static_cast<std::size_t>(k)], End::NextLine);
        for (int b = 1; b <= records; ++b)
            f.writeNumber(s.relation[static_cast<std::size_t>(e)][static_cast<std::size_t>(b)], End::NextLine);
        for (int b = 1; b <= records; ++b)
            f.writeNumber(s.attitude[static_cast<std::size_t>(e)][static_cast<std::size_t>(b)], End::NextLine);
    }
    for (int k = 1; k <= kLayers; ++k) {
        for (int r = 1; r <= kMapSize; ++r) {
            for (int c = 1; c <= kMapSize; ++c) f.writeNumber(mapLayer(s.cell(r, c), k), End::Stay);
            f.writeText("", End::NextLine);
        }
    }
    return f.commit(replace);
}

void saveGame(GameState& state) {
    // Never overwrite: the first save<n>.scn from the counter on that does not
    // exist yet. commit(false) also refuses a file that appears meanwhile.
    int n = state.saveCounter < 1 ? 1 : state.saveCounter;
    try {
        while (true) {
            if (n > 32767) throw FatalError(kNoFreeNumber);
            std::string name = "save" + std::to_string(n) + ".scn";
            std::error_code ec;
            if (!std::filesystem::exists(name, ec) && !ec && writeScenario(state, name, false)) {
                state.message = "Saved as: " + name;
                state.lastSaveFile = name;
                state.saveCounter = static_cast<std::int16_t>(n < 32767 ? n + 1 : 32767);
                return;
            }
            if (ec) throw FatalError(ec.message());
            ++n;
        }
    } catch (const FatalError& e) {
        state.message = "Save failed: " + shortReason(e.text);
    }
}
