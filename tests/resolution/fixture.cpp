/*
 * Sets up small, fully known game states and turns the outcome of a resolution step into values
 * that tests can compare. A Table starts from the ordinary new game and overwrites it with fixed
 * empires and a fixed seed; land(), human() and keys() then shape it before the step runs.
 * Afterwards the screen is read back as rows, the state as one text, and the key and draw counts
 * tell how often the step waited or used chance. Because a seed repeats its draws, drawsOf() can
 * predict the numbers the step will meet.
 */
#include "fixture.h"

#include "support/screen.h"

#include <sstream>

namespace restest {

std::vector<std::string> screenRows(const Console& console) {
    std::vector<std::string> rows;
    for (int r = 1; r <= Console::kRows; ++r) rows.push_back(testsupport::screenLine(console, r));
    return rows;
}

int colourAt(const Console& console, int row, int col) { return testsupport::cellColour(console, row, col); }

std::string dump(const GameState& s) {
    std::ostringstream out;
    // Nine significant digits tell any two different single-precision values apart, so a tiny
    // drift still shows in the text.
    out.precision(9);
    for (int e = 0; e <= kMaxEmpires; ++e) {
        const Empire& x = s.emp(e);
        out << "empire " << e << ": " << x.name << '|' << x.controller << " pop " << x.population << " gold "
            << x.gold << " ships " << x.ships << " atSea " << x.troopsAtSea << " embarked " << x.troopsEmbarked
            << " tax " << x.taxRate << " trust " << x.trust << " science";
        for (int f = 1; f <= kScienceFields; ++f) out << ' ' << x.science[std::size_t(f)];
        out << " land " << x.landCount << " naval " << x.navalShare << " morale " << x.morale << " jobs "
            << x.peasants << ' ' << x.fishers << ' ' << x.workers << ' ' << x.merchants << ' ' << x.unemployed
            << " soldiers " << x.soldiers << " buildings " << x.fortCount << ' ' << x.churchCount << ' '
            << x.universityCount << ' ' << x.millCount << " food " << x.foodCapacity << " tradeArea "
            << x.tradeArea << '\n';
    }
    for (int r = 1; r <= kMapSize; ++r)
        for (int c = 1; c <= kMapSize; ++c) {
            const Territory& t = s.cell(r, c);
            // Untouched sea is skipped to keep the text short; one non-zero value among these
            // three is enough to print the cell.
            if (t.terrain == 0 && t.owner == 0 && t.incomingTroops == 0) continue;
            out << "cell " << r << ',' << c << ": " << t.owner << ' ' << t.originalOwner << ' ' << t.terrain << ' '
                << t.forts << ' ' << t.churches << ' ' << t.universities << ' ' << t.mills << ' ' << t.army << ' '
                << t.incomingTroops << " morale " << t.morale << '\n';
        }
    for (int a = 0; a <= kMaxEmpires; ++a) {
        out << "relations " << a << ':';
        for (int b = 0; b <= kMaxEmpires; ++b) out << ' ' << s.relation[a][b] << '/' << s.attitude[a][b];
        out << " info " << s.infoLevel[a] << '\n';
    }
    out << "investment";
    for (int f = 1; f <= kScienceFields; ++f) out << ' ' << s.investment[std::size_t(f)];
    out << "\ncurrent " << s.currentEmpire << " turn " << s.turn << '\n';
    return out.str();
}

// Each candidate gets a new generator, so `fits` may draw as often as it likes. Some seed must
// satisfy it, as the loop has no other end.
std::uint32_t seedWhere(const std::function<bool(Random&)>& fits) {
    for (std::uint32_t seed = 1;; ++seed) {
        Random r;
        r.seed(seed);
        if (fits(r)) return seed;
    }
}

std::vector<float> drawsOf(std::uint32_t seed, int count) {
    Random r;
    r.seed(seed);
    std::vector<float> v;
    for (int i = 0; i < count; ++i) v.push_back(r.randomUnit());
    return v;
}

Table::Table(int empires, std::uint32_t seed) {
    initConstants(s);
    initNewGame(s);
    game.random.seed(seed);
    s.empireCount = std::int16_t(empires);
    s.currentEmpire = 1;
    s.turn = 1;
    s.terrain[1] = TerrainType{"plains", 1.0f, 1.0f, 0.2f, 2.0f};
    s.terrain[2] = TerrainType{"hills", 2.0f, 2.0f, 0.5f, 6.0f};
    // Slot 0 is blank because empires count from 1, which leaves names for at most nine.
    const char* names[] = {"", "Arda", "Brin", "Cael", "Dorn", "Eryn", "Fenn", "Gorm", "Hald", "Isen"};
    for (int e = 1; e <= empires; ++e) {
        Empire& x = s.emp(e);
        x.name = names[e];
        x.controller = "default.ai";
        x.population = 1000;
        x.trust = 0.5f;
        x.taxRate = 0.2f;
        x.morale = 1;
        for (int f = 1; f <= kScienceFields; ++f) x.science[std::size_t(f)] = 1;
        for (int o = 1; o <= empires; ++o) s.relation[e][o] = std::int16_t(e == o ? 5 : 2);
    }
    s.humanPlayers = 0;
}

// Writes only owner, original owner and terrain. Army and buildings keep their values, and
// landCount and foodCapacity are not updated, so tests set those themselves.
Territory& Table::land(int row, int col, int owner, int original, int terrain) {
    Territory& t = s.cell(row, col);
    t.owner = std::int16_t(owner);
    t.originalOwner = std::int16_t(original < 0 ? owner : original);
    t.terrain = std::int16_t(terrain);
    return t;
}

void Table::human(int e) {
    s.emp(e).controller = "human";
    s.humanPlayers = 0;
    for (int x = 1; x <= s.empireCount; ++x)
        if (s.emp(x).controller == "human") ++s.humanPlayers;
}

void Table::keys(int n) {
    for (int i = 0; i < n; ++i) platform.pushKey("x");
    // waits() is the keys pushed less the keys left, 100 - 99 = 1 for one wait, so keys have to be
    // queued through here.
    keysPushed += std::size_t(n);
}

std::vector<std::string> Table::report() const {
    auto rows = screen();
    while (!rows.empty() && rows.back().empty()) rows.pop_back();
    return rows;
}

}  // namespace restest
