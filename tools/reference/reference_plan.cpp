#include "reference_plan.h"

#include "flow/flow.h"
#include "resolution/economy.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <utility>
#include <vector>

namespace reference {
namespace {

constexpr double kReserve = 200;      // gold kept back from spending
constexpr int kWarRound = 30;         // war from this round on, developed or not
constexpr double kWarUpkeepShare = 0.5;  // of the taxes, at most, for the upkeep of soldiers
constexpr int kKeysPerTurn = 4000;    // a turn's plan never runs away

const std::string kUp("\0H", 2), kDown("\0P", 2), kLeft("\0K", 2), kRight("\0M", 2);
const int kSteps[8] = {0, 1, 2, 5, 10, 20, 50, 100};

struct Cell {
    int r = 0, c = 0;
};

// The neighbours in the game's order: up, down, left, right.
template <typename F>
void forNeighbours(int r, int c, F f) {
    if (r > 1) f(r - 1, c, kUp);
    if (r < kMapSize) f(r + 1, c, kDown);
    if (c > 1) f(r, c - 1, kLeft);
    if (c < kMapSize) f(r, c + 1, kRight);
}

std::size_t ix(int e) { return static_cast<std::size_t>(e); }

double multiplier(const GameState& s, const Territory& t) {
    return double(s.terrain[ix(t.terrain)].defenceBonus) + 1 + t.forts * double(0.3f);
}

// The best the owner of `t` can put up against an attack on it: its army at
// the luckiest draw, and the volunteers of its own land at theirs.
double defenceEstimate(const GameState& s, const Territory& t) {
    const Empire& o = s.emp(t.owner);
    double d = t.army * double(o.science[military]) * multiplier(s, t) * 1.1;
    if (t.originalOwner == t.owner && o.foodCapacity > 0) {
        const double m = double(s.emp(t.originalOwner).morale);
        d += double(o.population) * double(s.terrain[ix(t.terrain)].food) * m * m / (o.foodCapacity * 20.0 + 0.02);
    }
    return d;
}

// One turn's keys, made from a copy of the state at the start of the map
// screen (after the tax was set), with what each key will do kept in the copy.
class TurnPlan {
public:
    TurnPlan(const GameState& live, int me) : s_(live), me_(me) {
        recountAggregates(s_);
        assignProfessions(s_);
        computeMorale(s_);
        row_ = s_.cursorRow;
        column_ = s_.cursorColumn;
        unit_ = s_.unitSizeIndex;
        const TreasuryFlow& flow = computeTreasuryFlow(s_, me_);
        taxes_ = double(flow.peasants) + flow.fishers + flow.workers + flow.merchants;
        flowTotal_ = flow.total;
        budget_ = double(s_.emp(me_).gold) - kReserve - std::max(0, -flow.total);
    }

    std::deque<std::string> make() {
        balance();
        defend();
        const bool millsWanting = buildMills();
        const bool churchesWanting = buildChurches();
        if ((!millsWanting && !churchesWanting) || s_.turn >= kWarRound) makeWar();
        else offerPeace(0);
        buildForts();
        research();
        setAttitudes();
        keys_.push_back("E");
        return std::move(keys_);
    }

private:
    GameState s_;
    int me_;
    std::deque<std::string> keys_;
    int row_ = 1, column_ = 1, unit_ = 1;
    double budget_ = 0;
    double taxes_ = 0;  // this turn's taxes, at the rate just set
    int flowTotal_ = 0;  // and the turn's whole balance
    bool declared_ = false;
    std::vector<std::pair<int, std::string>> attitudes_;  // for the diplomacy screen

    Empire& me() { return s_.emp(me_); }
    bool mine(int r, int c) const { return s_.cell(r, c).owner == me_; }
    bool foreign(int r, int c) const {
        const int o = s_.cell(r, c).owner;
        return o != 0 && o != me_;
    }
    int relationWith(int e) const { return s_.relation[ix(me_)][ix(e)]; }
    bool full() const { return keys_.size() > kKeysPerTurn; }

    std::vector<Cell> ownCells() const {
        std::vector<Cell> v;
        for (int r = 1; r <= kMapSize; ++r)
            for (int c = 1; c <= kMapSize; ++c)
                if (mine(r, c)) v.push_back({r, c});
        return v;
    }

    // --- Keys ------------------------------------------------------------------
    void press(const std::string& k) { keys_.push_back(k); }
    void goTo(int r, int c) {
        for (char k : cursorKeysTo(row_, column_, r, c)) press(std::string(1, k));
        row_ = r;
        column_ = c;
    }
    void unitSize(int index) {
        while (unit_ < index) press("+"), ++unit_;
        while (unit_ > index) press("-"), --unit_;
    }
    // `key` pressed at unit sizes from the largest down, `n` units in all.
    void inUnits(const std::string& key, int n) {
        for (int i = 7; i >= 1 && n > 0; --i)
            while (n >= kSteps[i] && !full()) {
                unitSize(i);
                press(key);
                n -= kSteps[i];
            }
    }
    bool afford(double price) const { return budget_ >= price; }
    void spend(double price) {
        budget_ -= price;
        me().gold = static_cast<std::int32_t>(std::lround(double(me().gold) - price));
    }

    // Raises up to `n` armies on an own cell, as the budget and the people
    // allow; for war (not for defence) only while the upkeep of all soldiers
    // stays within a share of the taxes.
    int raise(int r, int c, int n, bool forWar = false) {
        const double price = double(s_.price.armyPrice);
        n = std::min(n, int(std::floor(budget_ / price)));
        if (forWar) n = std::min(n, int(std::floor(kWarUpkeepShare * taxes_ / double(s_.price.armyUpkeep))) - me().soldiers);
        n = std::min(n, std::max(0, me().population - me().soldiers - 1));
        n = std::min(n, 32767 - s_.cell(r, c).incomingTroops);
        if (n <= 0) return 0;
        goTo(r, c);
        inUnits("a", n);
        s_.cell(r, c).incomingTroops = static_cast<std::int16_t>(s_.cell(r, c).incomingTroops + n);
        me().soldiers += n;
        spend(n * price);
        return n;
    }

    // --- Defence ---------------------------------------------------------------
    // The garrison a cell wants: enough to stand 0.8 of the strongest foreign
    // army next to it (0.4 while its owner is not at war with us).
    int garrisonWanted(int row, int column) const {
        double threat = 0;
        forNeighbours(row, column, [&](int r, int c, const std::string&) {
            if (!foreign(r, c)) return;
            const Territory& n = s_.cell(r, c);
            const double weight = relationWith(n.owner) == war ? 0.8 : 0.4;
            threat = std::max(threat, n.army * double(s_.emp(n.owner).science[military]) * weight);
        });
        const double per = double(s_.emp(me_).science[military]) * multiplier(s_, s_.cell(row, column));
        return int(std::ceil(threat / per));
    }

    void defend() {
        for (const Cell& k : ownCells()) {
            const Territory& t = s_.cell(k.r, k.c);
            const int want = garrisonWanted(k.r, k.c) - (t.army + t.incomingTroops);
            if (want > 0) raise(k.r, k.c, want);
        }
    }

    // A turn that loses gold sends soldiers home ("A", one a key) until their
    // upkeep no longer eats the treasury: first what stands beyond a cell's
    // wanted garrison, then from the largest garrisons, one left in each.
    void balance() {
        if (flowTotal_ >= 0) return;
        int n = int(std::ceil(-flowTotal_ / double(s_.price.armyUpkeep)));
        for (const bool beyondWanted : {true, false}) {
            std::vector<Cell> cells = ownCells();
            std::stable_sort(cells.begin(), cells.end(), [this](const Cell& a, const Cell& b) {
                return s_.cell(a.r, a.c).army > s_.cell(b.r, b.c).army;
            });
            for (const Cell& k : cells) {
                Territory& t = s_.cell(k.r, k.c);
                const int keep = beyondWanted ? std::max(1, garrisonWanted(k.r, k.c)) : 1;
                const int units = std::min(n, t.army - keep);
                if (units <= 0 || full()) continue;
                goTo(k.r, k.c);
                for (int i = 0; i < units; ++i) press("A");
                t.army = static_cast<std::int16_t>(t.army - units);
                me().soldiers -= units;
                const double resale = units * double(s_.price.armyResale);
                budget_ += resale;
                me().gold = static_cast<std::int32_t>(std::lround(double(me().gold) + resale));
                n -= units;
            }
        }
    }

    // --- Development -----------------------------------------------------------
    double localPopulation(const Territory& t) const {
        const Empire& e = s_.emp(me_);
        return std::floor(double(e.population) * double(s_.terrain[ix(t.terrain)].food) / (e.foodCapacity + 0.001));
    }

    bool buildChurches() {
        struct Want {
            Cell k;
            int churches;
        };
        std::vector<Want> wants;
        for (const Cell& k : ownCells()) {
            const Territory& t = s_.cell(k.r, k.c);
            const int need = int(std::ceil(localPopulation(t) / 20)) - t.churches;
            if (need > 0) wants.push_back({k, need});
        }
        std::stable_sort(wants.begin(), wants.end(), [](const Want& a, const Want& b) { return a.churches > b.churches; });
        const double price = double(s_.price.churchPrice);
        bool wanting = false;
        for (const Want& w : wants) {
            int n = std::min(w.churches, int(std::floor(budget_ / price)));
            if (n < w.churches) wanting = true;
            if (n <= 0 || full()) continue;
            goTo(w.k.r, w.k.c);
            for (int i = 0; i < n; ++i) press("c");
            s_.cell(w.k.r, w.k.c).churches = static_cast<std::int16_t>(s_.cell(w.k.r, w.k.c).churches + n);
            spend(n * price);
        }
        return wanting;
    }

    bool buildMills() {
        const double price = double(s_.price.millPrice);
        bool wanting = false;
        for (const Cell& k : ownCells()) {
            Territory& t = s_.cell(k.r, k.c);
            const int room = int(std::floor(double(s_.terrain[ix(t.terrain)].resources))) - t.mills;
            if (room <= 0) continue;
            const int n = std::min(room, int(std::floor(budget_ / price)));
            if (n < room) wanting = true;
            if (n <= 0 || full()) continue;
            goTo(k.r, k.c);
            for (int i = 0; i < n; ++i) press("m");
            t.mills = static_cast<std::int16_t>(t.mills + n);
            spend(n * price);
        }
        return wanting;
    }

    void buildForts() {
        const double price = double(s_.price.fortPrice);
        for (const Cell& k : ownCells()) {
            int wanted = 0;
            forNeighbours(k.r, k.c, [&](int r, int c, const std::string&) {
                if (foreign(r, c)) wanted = std::max(wanted, relationWith(s_.cell(r, c).owner) == war ? 2 : 1);
            });
            Territory& t = s_.cell(k.r, k.c);
            if (t.forts >= wanted || !afford(price) || full()) continue;
            goTo(k.r, k.c);
            press("f");
            t.forts = static_cast<std::int16_t>(t.forts + 1);
            spend(price);
        }
    }

    // Research up to what counts this turn: agriculture, which feeds the
    // people who pay the taxes, and military, which every battle multiplies;
    // agriculture first while it is below 2, then the lower of the two.
    void research() {
        bool open = false;
        const bool agricultureFirst =
            me().science[agriculture] < 2 || me().science[agriculture] <= me().science[military];
        const int first = agricultureFirst ? agriculture : military;
        for (const int field : {first, first == agriculture ? int(military) : int(agriculture)}) {
            const auto f = static_cast<std::size_t>(field);
            const double level = double(me().science[f]);
            const double cap = std::floor(level * level * level * 1000) - s_.investment[f];
            const int hundreds = int(std::floor(std::min(cap, budget_) / 100));
            if (hundreds <= 0 || full()) continue;
            if (!open) press("s");
            open = true;
            for (int i = 0; i < hundreds / 10; ++i) press(std::string(1, char('a' + field - 1)));
            for (int i = 0; i < hundreds % 10; ++i) press(std::to_string(field));
            s_.investment[f] += hundreds * 100;
            spend(hundreds * 100.0);
        }
        if (open) press("\x1b");
    }

    // --- War -------------------------------------------------------------------
    // The neighbour whose cells next to ours hold the fewest soldiers; 0 when
    // no empire shares a land border with us.
    int weakestNeighbour() const {
        std::array<long, kMaxEmpires + 1> army{};
        std::array<bool, kMaxEmpires + 1> touches{};
        for (int r = 1; r <= kMapSize; ++r)
            for (int c = 1; c <= kMapSize; ++c) {
                if (!foreign(r, c)) continue;
                bool next = false;
                forNeighbours(r, c, [&](int nr, int nc, const std::string&) { next = next || mine(nr, nc); });
                if (!next) continue;
                touches[ix(s_.cell(r, c).owner)] = true;
                army[ix(s_.cell(r, c).owner)] += s_.cell(r, c).army;
            }
        // One war at a time: an empire already at war with us goes first.
        auto before = [&](int a, int b) {
            const bool warA = relationWith(a) == war, warB = relationWith(b) == war;
            return warA != warB ? warA : army[ix(a)] < army[ix(b)];
        };
        int best = 0;
        for (int e = 1; e <= s_.empireCount; ++e)
            if (e != me_ && touches[ix(e)] && (best == 0 || before(e, best))) best = e;
        return best;
    }

    void declareWarOn(int e) {
        if (declared_ || relationWith(e) == war) return;
        declared_ = true;
        attitudes_.push_back({e, "-"});
    }

    // Peace offered ("+") to every empire at war with us but the one we
    // fight; the relation rises when it offers the same.
    void offerPeace(int target) {
        for (int e = 1; e <= s_.empireCount; ++e)
            if (e != me_ && e != target && s_.emp(e).landCount > 0 && relationWith(e) == war)
                attitudes_.push_back({e, "+"});
    }

    // The diplomacy screen once, for every attitude of the turn.
    void setAttitudes() {
        if (attitudes_.empty()) return;
        press("d");
        for (const auto& [e, key] : attitudes_) {
            press(std::to_string(e));
            press(key);
        }
        press("\x1b");
    }

    void makeWar() {
        const int target = weakestNeighbour();
        offerPeace(target);
        if (target != 0) landWar(target);
        else seaWar();
    }

    void landWar(int target) {
        const double mil = double(me().science[military]);
        // Target cells next to ours, the weakest first.
        struct Aim {
            Cell k;
            double defence;
        };
        std::vector<Aim> aims;
        for (int r = 1; r <= kMapSize; ++r)
            for (int c = 1; c <= kMapSize; ++c) {
                if (s_.cell(r, c).owner != target) continue;
                bool next = false;
                forNeighbours(r, c, [&](int nr, int nc, const std::string&) { next = next || mine(nr, nc); });
                if (next) aims.push_back({{r, c}, defenceEstimate(s_, s_.cell(r, c))});
            }
        std::stable_sort(aims.begin(), aims.end(), [](const Aim& a, const Aim& b) { return a.defence < b.defence; });
        for (const Aim& a : aims) {
            // All but one unit of every own cell next to it.
            struct From {
                Cell k;
                std::string arrow;
                int units;
            };
            std::vector<From> from;
            int total = 0;
            forNeighbours(a.k.r, a.k.c, [&](int r, int c, const std::string&) {
                if (!mine(r, c) || s_.cell(r, c).army <= 1) return;
                // The arrow from that cell toward the aim.
                const std::string arrow = r < a.k.r ? kDown : r > a.k.r ? kUp : c < a.k.c ? kRight : kLeft;
                from.push_back({{r, c}, arrow, s_.cell(r, c).army - 1});
                total += s_.cell(r, c).army - 1;
            });
            if (total * mil * 0.9 <= 1.5 * a.defence || full()) continue;
            declareWarOn(target);
            for (const From& f : from) {
                goTo(f.k.r, f.k.c);
                inUnits(f.arrow, f.units);
                s_.cell(f.k.r, f.k.c).army = static_cast<std::int16_t>(s_.cell(f.k.r, f.k.c).army - f.units);
            }
        }
        // The rest of the gold into armies next to the weakest cell left.
        if (aims.empty()) return;
        const Aim& a = aims.front();
        Cell best{0, 0};
        forNeighbours(a.k.r, a.k.c, [&](int r, int c, const std::string&) {
            if (mine(r, c) && best.r == 0) best = {r, c};
        });
        if (best.r != 0) raise(best.r, best.c, 1000, true);
    }

    bool coastal(int r, int c) const {
        bool sea = false;
        forNeighbours(r, c, [&](int nr, int nc, const std::string&) { sea = sea || s_.cell(nr, nc).terrain == 0; });
        return sea;
    }

    // The living empire with the fewest soldiers, and its coastal cell of the
    // lowest defence, with the sea cell next to it and the arrow from there.
    void seaWar() {
        int target = 0;
        for (int e = 1; e <= s_.empireCount; ++e)
            if (e != me_ && s_.emp(e).landCount > 0 && (target == 0 || s_.emp(e).soldiers < s_.emp(target).soldiers))
                target = e;
        if (target == 0) return;
        Cell aim{0, 0}, sea{0, 0};
        std::string arrow;
        double defence = 0;
        for (int r = 1; r <= kMapSize; ++r)
            for (int c = 1; c <= kMapSize; ++c) {
                if (s_.cell(r, c).owner != target) continue;
                forNeighbours(r, c, [&](int nr, int nc, const std::string& toSea) {
                    if (s_.cell(nr, nc).terrain != 0) return;
                    const double d = defenceEstimate(s_, s_.cell(r, c));
                    if (aim.r != 0 && d >= defence) return;
                    aim = {r, c};
                    sea = {nr, nc};
                    defence = d;
                    // The arrow back from the sea cell onto the aim.
                    arrow = toSea == kUp ? kDown : toSea == kDown ? kUp : toSea == kLeft ? kRight : kLeft;
                });
            }
        if (aim.r == 0) return;
        const double mil = double(me().science[military]);
        const int needed = int(std::ceil(1.5 * defence / (mil * 0.9))) + 1;
        if (me().troopsAtSea >= needed && me().troopsAtSea >= 1) {
            declareWarOn(target);
            goTo(sea.r, sea.c);
            inUnits(arrow, me().troopsAtSea);
            me().troopsAtSea = 0;
            return;
        }
        // Ships for the force, then troops aboard from the coast.
        const int wantShips = std::max(needed, 10) - me().ships;
        const double shipPrice = double(s_.price.shipPrice);
        const int ships = std::min(wantShips, int(std::floor(budget_ / 2 / shipPrice)));
        if (ships > 0) {
            goTo(sea.r, sea.c);
            inUnits("n", ships);
            me().ships = static_cast<std::int16_t>(me().ships + ships);
            spend(ships * shipPrice);
        }
        for (const Cell& k : ownCells()) {
            if (!coastal(k.r, k.c)) continue;
            Territory& t = s_.cell(k.r, k.c);
            const int free = me().ships - me().troopsAtSea - me().troopsEmbarked;
            const int units = std::min(free, t.army - 2);
            if (units <= 0 || full()) continue;
            std::string arrow2;
            forNeighbours(k.r, k.c, [&](int nr, int nc, const std::string& a) {
                if (arrow2.empty() && s_.cell(nr, nc).terrain == 0) arrow2 = a;
            });
            goTo(k.r, k.c);
            inUnits(arrow2, units);
            t.army = static_cast<std::int16_t>(t.army - units);
            me().troopsEmbarked = static_cast<std::int16_t>(me().troopsEmbarked + units);
        }
        // The rest into armies on the coast, to go aboard next turn.
        for (const Cell& k : ownCells())
            if (coastal(k.r, k.c)) {
                raise(k.r, k.c, 1000, true);
                break;
            }
    }
};

}  // namespace

std::deque<std::string> planTurn(const GameState& live, int me) { return TurnPlan(live, me).make(); }

}  // namespace reference
