// Several programs in one folder at once: victories at the same moment keep
// every record, and programs killed while saving leave every old file whole
// and nothing else behind. Each test starts a few processes, bounded in count
// and time, that end by themselves or are killed by the test.
#include "console/fatal.h"
#include "console/textfile.h"
#include "flow/flow.h"
#include "resolution/economy.h"
#include "screens/screens.h"
#include "state/best_results.h"
#include "state/scenario.h"
#include "support/play_folder.h"
#include "support/runner.h"

#include "reliability/fixture.h"

#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <filesystem>
#include <random>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testsupport::RunEnd;
using testsupport::ScratchDirectory;
using testsupport::TestMachine;


// A child process: waits until the parent lets all children go at once (the
// pipe closes), runs the body, ends with 0 when it returned normally.
pid_t startChild(const int gate[2], const std::function<bool()>& body) {
    const pid_t pid = ::fork();
    if (pid != 0) return pid;
    ::close(gate[1]);
    // A child that outlives a broken test ends by itself.
    ::alarm(60);
    char c;
    while (::read(gate[0], &c, 1) > 0) {
    }
    bool ok = false;
    try {
        ok = body();
    } catch (...) {
    }
    ::_exit(ok ? 0 : 1);
}

// Empire `winner` of nine wins in `turns` turns.
bool win(int winner, int turns) {
    TestMachine m({" ", " "});
    const auto r = m.run([&](Console& con) {
        Game g(con);
        GameState& s = g.state;
        initConstants(s);
        initNewGame(s);
        loadScenario(s, "nine.scn");
        loadTerrain(s);
        for (int row = 1; row <= kMapSize; ++row)
            for (int c = 1; c <= kMapSize; ++c)
                if (s.cell(row, c).owner != 0) s.cell(row, c).owner = static_cast<std::int16_t>(winner);
        s.turn = static_cast<std::int16_t>(turns);
        recountAggregates(s);
        showVictoryScreen(g);
    });
    return r.end == RunEnd::Returned;
}

std::size_t countSaves() {
    std::size_t n = 0;
    for (const auto& e : fs::directory_iterator(".")) n += e.path().filename().string().rfind("save", 0) == 0;
    return n;
}

}  // namespace

TEST(Concurrency, VictoriesAtTheSameMomentKeepEveryRecord) {
    ScratchDirectory dir;
    reliability::copyShippedData();
    constexpr int kGames = 6;
    const auto entries = dir.entries();
    for (int trial = 0; trial < 4; ++trial) {
        SCOPED_TRACE("trial " + std::to_string(trial));
        fs::copy_file(std::string(VARDAN_DATA_DIR) + "/bestturn.txt", "bestturn.txt",
                      fs::copy_options::overwrite_existing);
        int gate[2];
        ASSERT_EQ(::pipe(gate), 0);
        std::vector<pid_t> children;
        for (int k = 1; k <= kGames; ++k) {
            children.push_back(startChild(gate, [k, trial] { return win(k, 10 * k + trial); }));
        }
        ::close(gate[0]);
        ::close(gate[1]);  // all go
        for (pid_t pid : children) {
            int status = 0;
            ASSERT_EQ(::waitpid(pid, &status, 0), pid);
            EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
        }
        TextFile f = TextFile::openRead("bestturn.txt");
        for (int k = 1; k <= kMaxEmpires; ++k) {
            const BestResult b = readBestResult(f);
            if (k <= kGames) {
                EXPECT_EQ(b.turns, float(10 * k + trial)) << "slot " << k;
                EXPECT_EQ(b.date, "03-15-1998") << "slot " << k;
            } else {
                EXPECT_EQ(b.turns, 999.0f) << "slot " << k;  // the shipped record, untouched
            }
        }
        // nothing left beside the records: no lock file, no temporary
        EXPECT_EQ(dir.entries(), entries);
    }
}

// Programs saving again and again, killed at random moments: every file that
// was there before is whole, every new file is a whole save, nothing else.
TEST(Concurrency, ProgramsKilledWhileSavingLeaveEveryFileWholeAndNothingElse) {
    ScratchDirectory dir;
    reliability::copyShippedData();
    dir.write("save1.scn", dir.read("duel.scn"));
    dir.write("saving.keys", "\\s\n\\s\n\\r\n0\nrepeat 3000 g\n");
    const auto before = testsupport::folderContents();
    std::mt19937 rng(8);
    for (int round = 0; round < 5; ++round) {
        std::vector<pid_t> children;
        for (int k = 0; k < 4; ++k) {
            const pid_t pid = ::fork();
            if (pid == 0) {
                ::execl(VARDAN_REPLAY_BIN, VARDAN_REPLAY_BIN, "saving.keys", static_cast<char*>(nullptr));
                ::_exit(127);
            }
            children.push_back(pid);
        }
        // Once saves are being written (however slow the build), each program
        // is killed a random moment later.
        const std::size_t start = countSaves();
        const auto limit = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (countSaves() == start && std::chrono::steady_clock::now() < limit)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        for (pid_t pid : children) {
            std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 40000)(rng)));
            ::kill(pid, SIGKILL);
        }
        for (pid_t pid : children) ::waitpid(pid, nullptr, 0);
    }
    const auto after = testsupport::folderContents();
    int saves = 0;
    for (const auto& [name, bytes] : after) {
        SCOPED_TRACE(name);
        const auto old = before.find(name);
        if (old != before.end()) {
            EXPECT_EQ(bytes, old->second);
            continue;
        }
        ASSERT_EQ(name.rfind("save", 0), 0u);
        ASSERT_EQ(name.substr(name.size() - 4), ".scn");
        GameState s;
        initConstants(s);
        EXPECT_NO_THROW(loadScenario(s, name));
        EXPECT_EQ(bytes.substr(0, 5), " 8 \r\n");
        ++saves;
    }
    EXPECT_GT(saves, 0);  // the kills did come while saving
}

// An autosaving game killed again and again at random moments: the autosave
// is always a whole save, and no temporary of it outlives the next write
// (one planted as a killed game of long ago would have left it goes too).
TEST(Concurrency, KilledAutosavesLeaveNoTemporaryBehind) {
    ScratchDirectory dir;
    reliability::copyShippedData();
    // Two humans: an autosave at every turn of each, some 300 a run.
    std::string keys = testsupport::kOpeningKeys + "\\r\n2\n0\n";
    for (int turn = 0; turn < 150; ++turn) keys += "\\s\nE\nrepeat 40 \\s\n";
    dir.write("autosaving.keys", keys);
    const pid_t gone = ::fork();
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    dir.write(".autosave.scn." + std::to_string(gone) + ".4", dir.read("default.scn"));
    const auto run = [] {
        const pid_t pid = ::fork();
        if (pid == 0) {
            ::alarm(60);  // a child that outlives a broken test ends by itself
            ::execl(VARDAN_REPLAY_BIN, VARDAN_REPLAY_BIN, "--autosave", "autosaving.keys", static_cast<char*>(nullptr));
            ::_exit(127);
        }
        return pid;
    };
    std::mt19937 rng(29);
    for (int kill = 0; kill < 50; ++kill) {
        const pid_t pid = run();
        std::this_thread::sleep_for(std::chrono::microseconds(std::uniform_int_distribution<int>(0, 150000)(rng)));
        ::kill(pid, SIGKILL);
        ::waitpid(pid, nullptr, 0);
    }
    int status = 0;
    ::waitpid(run(), &status, 0);
    ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
    for (const auto& name : dir.entries()) EXPECT_NE(name.rfind(".autosave.scn", 0), 0u) << "left behind: " << name;
    GameState s;
    initConstants(s);
    EXPECT_NO_THROW(loadScenario(s, "autosave.scn"));
}

// A holder that never lets go makes the next one give up with an error after
// its wait, not hang; the lock file goes with the last holder.
TEST(Concurrency, ALockHeldForEverEndsTheWaitWithAnError) {
    ScratchDirectory dir;
    dir.write("bestturn.txt", "");
    {
        const FileLock first("bestturn.txt");
        EXPECT_TRUE(first.held());
        EXPECT_TRUE(fs::exists("bestturn.txt.lock"));
        try {
            const FileLock second("bestturn.txt", 0.2);
            ADD_FAILURE() << "locked twice";
        } catch (const FatalError& e) {
            EXPECT_EQ(e.text, "Permission denied");
            EXPECT_EQ(e.file, "bestturn.txt");
        }
    }
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"bestturn.txt"});
}
