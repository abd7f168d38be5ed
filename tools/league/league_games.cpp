/*
 * Plays single games without a person at the keys and condenses each one into a GameRecord. A game
 * of computer players is stepped turn by turn in the fixed order begin, play, resolve, end, and
 * the figures are taken between these steps by comparing the state before and after. A reference
 * game is played elsewhere as a whole, and only its final state is turned into a record. Many
 * games run side by side, each with its own platform, console and state, and each fills its own
 * slot in the result.
 */
#include "league_games.h"

#include "ai/ai.h"
#include "console/console.h"
#include "flow/computer_game.h"
#include "flow/flow.h"
#include "platform/headless/headless.h"
#include "reference/reference_player.h"
#include "resolution/economy.h"
#include "resolution/resolution.h"

#include "parallel_games.h"
#include <algorithm>
#include <atomic>
#include <exception>
#include <limits>
#include <mutex>
#include <thread>

namespace league {
namespace {

using Owners = std::array<std::int16_t, kMapSize * kMapSize>;

// Flattens the map row by row: cell (1, 1) goes to index 0 and cell (2, 1) to index kMapSize. The
// incoming-troops snapshot in playRecordedGame uses the same formula.
Owners owners(const GameState& s) {
    Owners o{};
    for (int r = 1; r <= kMapSize; ++r)
        for (int c = 1; c <= kMapSize; ++c) o[static_cast<std::size_t>((r - 1) * kMapSize + c - 1)] = s.cell(r, c).owner;
    return o;
}

std::int16_t rel(const GameState& s, int a, int b) {
    return s.relation[static_cast<std::size_t>(a)][static_cast<std::size_t>(b)];
}

template <typename T>
bool atLimit(T v) {
    // Meant for integer types, where min() is the negative end; for a floating type it would be
    // the smallest positive value.
    return v == std::numeric_limits<T>::max() || v == std::numeric_limits<T>::min();
}

}  // namespace

GameRecord playReferenceRecord(const GameSetup& setup) {
    reference::ReferenceSetup r;
    r.scenario = setup.scenario;
    r.opponent = setup.controllers.empty() ? std::string() : setup.controllers.front();
    r.empire = kReferenceEmpire;
    r.clock = setup.clock;
    r.rounds = setup.rounds;
    const reference::ReferenceResult played = reference::playReferenceGame(r);
    GameRecord rec;
    rec.empireCount = played.final.empireCount;
    rec.rounds = played.rounds;
    rec.storeAtLimit = storeAtLimit(played.final);
    // An outcome that is neither a win nor a loss becomes 3. After a loss winner stays 0, so only
    // this field tells a lost game from an undecided one.
    rec.reference = played.outcome == reference::Outcome::Won ? 1 : played.outcome == reference::Outcome::Lost ? 2 : 3;
    if (rec.reference == 1) rec.winner = kReferenceEmpire;
    for (int e = 1; e <= rec.empireCount; ++e) {
        rec.empires[static_cast<std::size_t>(e)].controller = played.final.emp(e).controller;
        rec.names[static_cast<std::size_t>(e)] = played.final.emp(e).name;
    }
    return rec;
}

bool storeAtLimit(const GameState& s) {
    // Investments are scanned in full, while the empire figures below are read only for the
    // empires in play.
    for (const std::int32_t v : s.investment)
        if (atLimit(v)) return true;
    for (int e = 1; e <= s.empireCount; ++e) {
        const Empire& m = s.emp(e);
        if (atLimit(m.population) || atLimit(m.gold) || atLimit(m.ships) || atLimit(m.troopsAtSea) ||
            atLimit(m.troopsEmbarked))
            return true;
    }
    for (int r = 1; r <= kMapSize; ++r)
        for (int c = 1; c <= kMapSize; ++c) {
            const Territory& t = s.cell(r, c);
            if (atLimit(t.forts) || atLimit(t.churches) || atLimit(t.universities) || atLimit(t.mills) ||
                atLimit(t.army) || atLimit(t.incomingTroops))
                return true;
        }
    return false;
}

GameRecord playRecordedGame(const GameSetup& setup) {
    if (setup.reference) return playReferenceRecord(setup);
    platform::HeadlessPlatform platform;
    Console console(platform);
    Game g(console);
    GameState& s = g.state;
    startComputerGame(g, setup.scenario, setup.clock);
    GameRecord rec;
    rec.empireCount = s.empireCount;
    for (int e = 1; e <= s.empireCount; ++e) {
        const auto i = static_cast<std::size_t>(e);
        // With two controllers and offset 1, empire 1 gets (0 + 1) % 2 = 1, the second, and empire
        // 2 gets (1 + 1) % 2 = 0, the first.
        if (!setup.controllers.empty())
            s.emp(e).controller = setup.controllers[(i - 1 + setup.offset) % setup.controllers.size()];
        rec.empires[i].controller = s.emp(e).controller;
        rec.names[i] = s.emp(e).name;
    }
    int keptRound = 0;
    while (s.turn <= setup.rounds) {
        if (!beginComputerTurn(g)) break;
        // Each empire's turn passes here, so keptRound lets only the first turn of a round add a
        // row.
        if (setup.keepLand && keptRound < s.turn) {
            keptRound = s.turn;
            std::array<std::int16_t, kMaxEmpires + 1> land{};
            for (int e = 1; e <= s.empireCount; ++e) land[static_cast<std::size_t>(e)] = s.emp(e).landCount;
            rec.land.push_back(land);
        }
        const int cur = s.currentEmpire;
        EmpireRecord& me = rec.empires[static_cast<std::size_t>(cur)];
        // The sums below grow once per turn of this empire, so dividing them by turnsPlayed gives
        // its averages.
        me.turnsPlayed += 1;
        for (int b = 1; b <= s.empireCount; ++b) {
            if (b == cur || s.emp(b).landCount == 0) continue;
            if (rel(s, cur, b) == alliance) me.allies += 1;
            if (rel(s, cur, b) >= tradeRelation) me.partners += 1;
        }
        me.tradeArea += s.emp(cur).tradeArea;
        if (s.turn == kScienceRound) {
            double science = 0;
            for (int k = 1; k <= kScienceFields; ++k) science += s.emp(cur).science[static_cast<std::size_t>(k)];
            me.aliveAtScienceRound = true;
            me.scienceAtScienceRound = science / kScienceFields;
        }
        // Troops already on their way must not count again. If a foreign cell held 10 incoming
        // before the orders and 25 after, that is one attack; unowned cells and the empire's own
        // are left out.
        std::array<std::int16_t, kMapSize * kMapSize> incoming{};
        for (int r = 1; r <= kMapSize; ++r)
            for (int c = 1; c <= kMapSize; ++c)
                incoming[static_cast<std::size_t>((r - 1) * kMapSize + c - 1)] = s.cell(r, c).incomingTroops;
        playComputerTurn(g);
        // Checked after the orders and again after the resolution, since a count may leave its
        // limit in between. Once set, the flag stays and the scan is skipped.
        if (!rec.storeAtLimit) rec.storeAtLimit = storeAtLimit(s);
        for (int r = 1; r <= kMapSize; ++r)
            for (int c = 1; c <= kMapSize; ++c) {
                const Territory& t = s.cell(r, c);
                if (t.owner != 0 && t.owner != cur &&
                    t.incomingTroops > incoming[static_cast<std::size_t>((r - 1) * kMapSize + c - 1)])
                    me.attacks += 1;
            }
        // Decided once, before the turn is resolved and ended, so that both owner snapshots belong
        // to the same turn.
        const bool opening = s.turn <= kOpeningRounds;
        const Owners before = opening ? owners(s) : Owners{};
        resolveTurn(g);
        if (!rec.storeAtLimit) rec.storeAtLimit = storeAtLimit(s);
        endTurn(g);
        if (opening) {
            const Owners after = owners(s);
            for (std::size_t k = 0; k < after.size(); ++k)
                if (before[k] != after[k]) rec.openingChanges += 1;
        }
    }
    // The survivor is looked up by landCount, so the totals are brought up to date first.
    recountAggregates(s);
    rec.rounds = s.turn;
    // With several empires left, winner keeps its 0.
    if (countLivingEmpires(s) == 1)
        for (int e = 1; e <= s.empireCount; ++e)
            if (s.emp(e).landCount > 0) rec.winner = e;
    return rec;
}

std::vector<GameRecord> playAll(const std::vector<GameSetup>& setups, unsigned threads) {
    // Sized before the games start, so no element moves while others are being written.
    std::vector<GameRecord> records(setups.size());
    playInParallel(setups.size(), threads, [&](std::size_t k) { records[k] = playRecordedGame(setups[k]); });
    return records;
}

}  // namespace league
