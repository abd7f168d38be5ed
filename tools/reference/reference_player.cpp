/*
 * Plays whole games through the keyboard by answering the program's requests for a key. Both kinds
 * of request first run supply(), which refills the queue when it is empty and hands over a single
 * key. A turn opens the treasury, steps the tax one key at a time with a fresh look at the state,
 * then queues the rest of the turn in one go. A game decided or out of rounds ends by an exception
 * thrown from inside a key request, which playReferenceGame() turns into a result.
 */
#include "reference_player.h"

#include "reference_plan.h"

#include "console/console.h"
#include "flow/flow.h"
#include "platform/headless/headless.h"

#include "parallel_games.h"
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdio>
#include <deque>
#include <exception>
#include <mutex>
#include <thread>

namespace reference {
namespace {

// The machine the reference player sits at: a headless machine whose keys
// come from the player, one at a time, when the program asks for one.
class PlayerMachine : public platform::HeadlessPlatform {
public:
    PlayerMachine(const ReferenceSetup& setup, Game*& game) : setup_(setup), game_(game) {
        setClock(setup.clock);
        // The scenario prompt comes after the motto's and the title's keys.
        queue_ = {" ", " "};
        for (char ch : setup.scenario) queue_.push_back(std::string(1, ch));
        queue_.push_back("\r");
    }

    bool pollKey(platform::KeyEvent& event) override {
        supply();
        return HeadlessPlatform::pollKey(event);
    }
    platform::KeyEvent waitKey() override {
        supply();
        return HeadlessPlatform::waitKey();
    }
    void setInputOwner(int empire) override {
        if (playing_ && empire == setup_.empire) {
            turnStart_ = true;
            clearTones();  // a long game would otherwise keep every beep
        }
    }
    // A number is queued only where human control differs from what is wanted. With empires 1 to 3
    // all human, no opponent profile and empire 1 ours, the keys are "2", "3", "0". An opponent
    // profile goes straight into the state before that comparison.
    void showControlSelection(int empires, int) override {
        if (empires == 0 || !game_) return;
        GameState& s = game_->state;
        for (int e = 1; e <= s.empireCount; ++e) {
            if (e != setup_.empire && !setup_.opponent.empty()) s.emp(e).controller = setup_.opponent;
            const bool human = s.emp(e).controller == "human";
            if (human != (e == setup_.empire)) queue_.push_back(std::to_string(e));
        }
        queue_.push_back("0");
        playing_ = true;
    }

    Outcome outcome = Outcome::Undecided;
    bool stopped = false;
    long pressed = 0;
    std::vector<std::string> keys;

private:
    // Held by reference, so the setup must outlive the machine.
    const ReferenceSetup& setup_;
    Game*& game_;
    std::deque<std::string> queue_;
    bool playing_ = false;   // past control selection
    bool turnStart_ = false;
    enum class Tax { Off, Unknown, Up, Down, Leave } tax_ = Tax::Off;

    void give(const std::string& k) {
        ++pressed;
        if (setup_.keepKeys) keys.push_back(k);
        pushKey(k);
    }

    // Never returns: the outcome and the flag are set before the throw because playReferenceGame()
    // reads them after the stack has unwound.
    void stop(Outcome o) {
        outcome = o;
        stopped = true;
        throw platform::ProgramStop{platform::ProgramStop::Reason::ScriptEnded};
    }

    // Whether the game is decided for us, or has run its rounds.
    void judge(const GameState& s) {
        int mineCells = 0, others = 0;
        for (int r = 1; r <= kMapSize; ++r)
            for (int c = 1; c <= kMapSize; ++c) {
                const int o = s.cell(r, c).owner;
                if (o == setup_.empire) ++mineCells;
                else if (o != 0) ++others;
            }
        // The order matters, as stop() throws: a map with no owned cell left counts as lost, not
        // won.
        if (mineCells == 0 || s.emp(setup_.empire).controller != "human") stop(Outcome::Lost);
        if (others == 0) stop(Outcome::Won);
        // With 200 rounds asked for, round 200 is still played and the stop comes once the turn
        // reads 201.
        if (s.turn > setup_.rounds) stop(Outcome::Undecided);
    }

    void supply() {
        // A poll may leave its key unread; without this test repeated polls would pile up keys
        // chosen from a stale state.
        if (keysLeft() > 0) return;
        if (playing_ && queue_.empty()) judge(game_->state);
        if (queue_.empty() && turnStart_) {
            turnStart_ = false;
            tax_ = Tax::Unknown;
            queue_.push_back("t");
        } else if (queue_.empty() && tax_ != Tax::Off) {
            taxKey();
        }
        // Whatever else waits for a key, such as a report, gets a blank.
        if (queue_.empty()) queue_.push_back(" ");
        give(queue_.front());
        queue_.pop_front();
    }

    // On the treasury screen, just drawn: one key toward the tax rate.
    void taxKey() {
        const Empire& e = game_->state.emp(setup_.empire);
        const bool good = double(e.morale) >= kMoraleFloor;
        // Rounded, since a float rate such as 0.29 may come out just under 29 when multiplied by
        // 100.
        const int percent = int(std::floor(double(e.taxRate) * 100 + 0.5));
        if (tax_ == Tax::Unknown) tax_ = good ? Tax::Up : Tax::Down;
        // If 12 % is good and 13 % is not, "t" returns to 12 %. Leave then makes the next call go
        // on to the plan, which thus sees the state after that step back.
        if (tax_ == Tax::Up && !good) {
            queue_.push_back("t");  // one step back, to where it was good
            tax_ = Tax::Leave;
            return;
        }
        if (tax_ == Tax::Up && percent < kTaxCap) {
            queue_.push_back("T");
            return;
        }
        if (tax_ == Tax::Down && !good && percent > 0) {
            queue_.push_back("t");
            return;
        }
        // Back to the map, and the rest of the turn planned at once.
        tax_ = Tax::Off;
        queue_.push_back("\x1b");
        if (setup_.onTurn) setup_.onTurn(game_->state);
        for (std::string& key : planTurn(game_->state, setup_.empire)) queue_.push_back(std::move(key));
    }
};


}  // namespace

ReferenceResult playReferenceGame(const ReferenceSetup& setup) {
    Game* game = nullptr;
    // The machine is built before the game exists, so it holds a reference to this pointer and
    // sees the game once it is assigned below.
    PlayerMachine machine(setup, game);
    Console console(machine);
    Game g(console);
    game = &g;
    try {
        runProgram(g);
    } catch (const platform::ProgramStop&) {
        // A stop the player did not ask for is passed on rather than reported as undecided.
        if (!machine.stopped) throw;
    }
    ReferenceResult result;
    result.outcome = machine.outcome;
    result.rounds = g.state.turn;
    result.keys = machine.pressed;
    result.keyList = std::move(machine.keys);
    result.final = g.state;
    return result;
}

std::vector<ReferenceResult> playReferenceGames(const std::vector<ReferenceSetup>& setups, unsigned threads) {
    std::vector<ReferenceResult> results(setups.size());
    // Each game writes only its own slot of the presized vector, which keeps the order of the
    // setups.
    playInParallel(setups.size(), threads, [&](std::size_t k) { results[k] = playReferenceGame(setups[k]); });
    return results;
}

std::string keyFileText(const std::vector<std::string>& keys) {
    std::string out = "# keys of the reference player\n";
    for (const std::string& k : keys) {
        if (k == " ") out += "\\s";
        else if (k == "\r") out += "\\r";
        else if (k == "\x1b") out += "\\e";
        else if (k == "\\") out += "\\\\";
        else if (k == "#") out += "\\x23";
        else if (k.size() == 1 && k[0] > ' ' && k[0] < 127) out += k;
        else {
            // An extended key: NUL and its scan letter.
            char buf[8];
            // Without the cast a negative char would print as eight hex digits. NUL followed by
            // "H" becomes "\x00H"; a key must not be empty, or substr(1) throws.
            std::snprintf(buf, sizeof buf, "\\x%02X", static_cast<unsigned char>(k[0]));
            out += buf + k.substr(1);
        }
        out += "\n";
    }
    return out;
}

}  // namespace reference
