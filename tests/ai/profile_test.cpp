#include "ai/ai.h"
#include "console/fatal.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <string>
#include <thread>

namespace {

namespace fs = std::filesystem;

// Runs each test in a directory of its own: profiles are named relative to the
// working directory.
class ProfileFiles : public ::testing::Test {
protected:
    fs::path previous;
    fs::path dir;
    void SetUp() override {
        previous = fs::current_path();
        dir = fs::temp_directory_path() /
              ("vardan_ai_" + std::to_string(::getpid()) + "_" +
               std::string(::testing::UnitTest::GetInstance()->current_test_info()->name()));
        fs::create_directories(dir);
        fs::current_path(dir);
    }
    void TearDown() override {
        fs::current_path(previous);
        fs::remove_all(dir);
    }
    static void write(const std::string& name, const std::string& text) {
        std::ofstream(name, std::ios::binary) << text;
    }
    static std::string numbers(int count, const std::string& separator) {
        std::string text;
        for (int i = 1; i <= count; ++i) text += std::to_string(i) + ".5" + (i < count ? separator : "");
        return text;
    }
};

// Position k of the file holds k + 0.5: every field must come from its place.
void expectFilePositions(const AiProfile& p) {
    const float expected[] = {p.foodWeight, p.resourceWeight, p.lostLandWeight, p.indirectRelationWeight,
                              p.attackCostScale, p.attackCostSpread, p.distrustWeight, p.overseasPenalty,
                              p.hostilityTrust, p.tradeProposalRate, p.friendshipProposalRate,
                              p.allianceProposalRate, p.moraleFloorFactor, p.minimumTaxRate,
                              p.threatWeight[1], p.threatWeight[2], p.threatWeight[3], p.threatWeight[4],
                              p.threatWeight[5], p.warBudgetShare, p.peaceBudgetShare, p.developmentChance,
                              p.churchShare, p.millShare, p.shipShare, p.universityChance,
                              p.researchShare[1], p.researchShare[2], p.researchShare[3], p.researchShare[4],
                              p.researchShare[5], p.researchShare[6], p.navalReluctance, p.upkeepHorizon,
                              p.dominanceOverOwn, p.dominanceOverAverage};
    for (int k = 1; k <= 36; ++k) EXPECT_EQ(expected[k - 1], k + 0.5f) << "position " << k;
}

TEST_F(ProfileFiles, ReadsThirtySixNumbersInFileOrderWhateverTheLayout) {
    struct Case {
        const char* name;
        std::string text;
    } cases[] = {
        {"lines.ai", numbers(36, "\r\n") + "\r\n"},
        {"commas.ai", numbers(36, ",")},
        {"mixed.ai", numbers(36, " ,\n  ") + "\n"},
        {"bare_lf.ai", numbers(36, "\n")},
        {"more.ai", numbers(40, "\r\n")},  // the rest is never read
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        write(c.name, c.text);
        expectFilePositions(loadAiProfile(c.name));
    }
}

TEST_F(ProfileFiles, EmptyFieldCountsAsZero) {
    // Two commas in a row: the second number is 0 and the file still holds 36.
    write("gap.ai", "1.5,," + numbers(34, ","));
    const AiProfile p = loadAiProfile("gap.ai");
    EXPECT_EQ(p.foodWeight, 1.5f);
    EXPECT_EQ(p.resourceWeight, 0.0f);
    EXPECT_EQ(p.lostLandWeight, 1.5f);
    EXPECT_EQ(p.dominanceOverAverage, 34.5f);
}

TEST_F(ProfileFiles, ReadsSinglesFromTheirText) {
    write("exact.ai", "0.1\n" + numbers(35, "\n"));
    EXPECT_EQ(loadAiProfile("exact.ai").foodWeight, 0.1f);
}

TEST_F(ProfileFiles, BadFilesEndTheProgramNamingTheFile) {
    write("short.ai", numbers(35, "\n"));
    write("empty.ai", "");
    struct Case {
        std::string name;
        std::string text;
    } cases[] = {
        {"missing.ai", "File not found"},
        {"short.ai", "Input past end of file"},
        {"empty.ai", "Input past end of file"},
        {"../default.ai", "Bad file name"},
        {"sub/default.ai", "Bad file name"},
        {"sub\\default.ai", "Bad file name"},
        {"/tmp/default.ai", "Bad file name"},
        {"", "Bad file name"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        try {
            loadAiProfile(c.name);
            ADD_FAILURE() << "no error";
        } catch (const FatalError& e) {
            EXPECT_EQ(e.text, c.text);
            if (!c.name.empty()) {
                EXPECT_NE(e.fileLine().find(c.name), std::string::npos) << e.fileLine();
            }
        }
    }
}

TEST_F(ProfileFiles, EachTurnReadsTheFileAfresh) {
    write("live.ai", numbers(36, "\n"));
    EXPECT_EQ(loadAiProfile("live.ai").foodWeight, 1.5f);
    write("live.ai", "9\n" + numbers(35, "\n"));
    EXPECT_EQ(loadAiProfile("live.ai").foodWeight, 9.0f);
}

TEST_F(ProfileFiles, RememberedTextReadsLikeAFreshFileAtEveryStep) {
    // One empire's file as a modder edits it between turns: each read with the
    // memory must give what a read without it gives, numbers or error.
    const std::string good = numbers(36, "\r\n");
    const std::string edited = "9\r\n" + numbers(35, "\r\n");
    struct Step {
        const char* what;
        bool present;  // false: the file is removed
        std::string content;
    } steps[] = {
        {"first read", true, good},
        {"unchanged", true, good},
        {"edited", true, edited},
        {"cut short", true, numbers(35, "\r\n")},
        {"removed", false, ""},
        {"back to the first", true, good},
        {"same numbers, other layout", true, numbers(36, ",")},
        {"emptied", true, ""},
        {"edited again", true, edited},
    };
    RememberedProfile memory;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.present) {
            write("live.ai", step.content);
        } else {
            fs::remove("live.ai");
        }
        std::string freshError;
        AiProfile fresh;
        try {
            fresh = loadAiProfile("live.ai");
        } catch (const FatalError& e) {
            freshError = e.text + "|" + e.fileLine();
        }
        try {
            const AiProfile p = loadAiProfile("live.ai", memory);
            EXPECT_EQ(freshError, "");
            EXPECT_EQ(std::memcmp(&p, &fresh, sizeof p), 0);
        } catch (const FatalError& e) {
            EXPECT_EQ(e.text + "|" + e.fileLine(), freshError);
            EXPECT_NE(freshError, "");
        }
    }
}

// The file is left unread only while the file system vouches for it: the
// same file, size and times, both times old enough that a change since must
// show. Any change of them reads it again, and a file changed just now is
// read at every turn.
TEST_F(ProfileFiles, AnUnchangedSettledFileIsNotReadAgain) {
    const std::string good = numbers(36, "\r\n");
    const std::string sameSize = "9.5" + good.substr(3);
    ASSERT_EQ(sameSize.size(), good.size());
    write("calm.ai", good);
    write("recent.ai", good);
    std::this_thread::sleep_for(std::chrono::milliseconds(2100));  // both settle
    RememberedProfile memory, recentMemory;
    auto reads = [&](const std::string& name, RememberedProfile& m) {
        const AiProfile p = loadAiProfile(name, m);
        AiProfile fresh = loadAiProfile(name);
        EXPECT_EQ(std::memcmp(&p, &fresh, sizeof p), 0);
        return m.reads;
    };
    EXPECT_EQ(reads("calm.ai", memory), 1);
    EXPECT_EQ(reads("calm.ai", memory), 1);  // vouched for: not read
    EXPECT_EQ(reads("calm.ai", memory), 1);
    write("calm.ai", sameSize);  // same size, new times
    EXPECT_EQ(reads("calm.ai", memory), 2);
    EXPECT_EQ(loadAiProfile("calm.ai", memory).foodWeight, 9.5f);
    EXPECT_EQ(memory.reads, 3);  // changed just now: read every time
    fs::remove("calm.ai");
    EXPECT_THROW(loadAiProfile("calm.ai", memory), FatalError);
    write("calm.ai", "1\r\n");  // too short: the same error as a fresh read, every time
    for (int i = 0; i < 2; ++i) {
        try {
            loadAiProfile("calm.ai", memory);
            ADD_FAILURE() << "a short file read";
        } catch (const FatalError& e) {
            EXPECT_EQ(e.text, "Input past end of file");
        }
    }

    // Settled once, then touched: its new times are too recent to vouch.
    EXPECT_EQ(reads("recent.ai", recentMemory), 1);
    EXPECT_EQ(reads("recent.ai", recentMemory), 1);
    fs::permissions("recent.ai", fs::perms::owner_read, fs::perm_options::remove);
    fs::permissions("recent.ai", fs::perms::owner_read, fs::perm_options::add);  // a new change time
    EXPECT_EQ(reads("recent.ai", recentMemory), 2);
    EXPECT_EQ(reads("recent.ai", recentMemory), 3);
}

// With the kernel's change watch a file is not even looked up while nothing
// is reported of it, and every way of changing it is reported at once: no
// two-second wait, no settling. Each step changes the file (or not) and
// loads it: the numbers must be a fresh read's, and the file system is
// asked again exactly when something may have changed.
TEST_F(ProfileFiles, AWatchedFileIsLookedUpOnlyAfterAChange) {
    ChangeWatch watch;
    write("live.ai", numbers(36, "\r\n"));
    if (!watch.watch("live.ai")) GTEST_SKIP() << "no change watch on this file system";
    auto withFirst = [](const std::string& first) { return first + "\r\n" + numbers(36, "\r\n").substr(5); };
    fs::create_directories("elsewhere");
    struct Step {
        const char* what;
        std::function<void()> change;
        bool looksAgain;
    } steps[] = {
        {"first load", [] {}, true},
        {"unchanged", [] {}, false},
        {"unchanged again", [] {}, false},
        {"rewritten in place, same size, at once", [&] { write("live.ai", withFirst("7.5")); }, true},
        {"unchanged after the edit", [] {}, false},
        {"written through a hard link in another folder",
         [&] {
             fs::create_hard_link("live.ai", "elsewhere/link.ai");
             write("elsewhere/link.ai", withFirst("6.5"));
         },
         true},
        {"another file renamed over it",
         [&] {
             write("next.ai", withFirst("5.5"));
             fs::rename("next.ai", "live.ai");
         },
         true},
        {"its permissions changed",
         [] { fs::permissions("live.ai", fs::perms::others_read, fs::perm_options::remove); }, true},
        {"another file of the folder written", [] { write("other.ai", "1"); }, false},
        {"removed and written anew",
         [&] {
             fs::remove("live.ai");
             write("live.ai", withFirst("4.5"));
         },
         true},
    };
    RememberedProfile memory;
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        step.change();
        const long before = memory.lookups;
        const AiProfile p = loadAiProfile("live.ai", memory, &watch);
        const AiProfile fresh = loadAiProfile("live.ai");
        EXPECT_EQ(std::memcmp(&p, &fresh, sizeof p), 0);
        EXPECT_EQ(memory.lookups - before, step.looksAgain ? 1 : 0);
    }

    // Removed: the same error as a fresh read, at every load.
    fs::remove("live.ai");
    for (int i = 0; i < 2; ++i) EXPECT_THROW(loadAiProfile("live.ai", memory, &watch), FatalError);
}

// The watch learns of a report without asking the kernel, from a signal
// to the thread that made it: a change made on another thread (as another
// program would) must still be seen at the very next load, and a load asked
// on another thread than the watch's must see a change as well.
TEST_F(ProfileFiles, AWatchSeesChangesMadeAndAskedOnOtherThreads) {
    ChangeWatch watch;
    write("shared.ai", numbers(36, "\r\n"));
    if (!watch.watch("shared.ai")) GTEST_SKIP() << "no change watch on this file system";
    auto withFirst = [](const std::string& first) { return first + "\r\n" + numbers(36, "\r\n").substr(5); };
    RememberedProfile memory;
    loadAiProfile("shared.ai", memory, &watch);
    auto elsewhere = [](const std::function<void()>& f) { std::thread(f).join(); };
    struct Step {
        const char* what;
        std::function<void()> change;
        bool changedOnAnotherThread;
        bool askedOnAnotherThread;
    } steps[] = {
        {"rewritten", [&] { write("shared.ai", withFirst("3.5")); }, true, false},
        {"renamed over", [&] { write("next.ai", withFirst("2.5")); fs::rename("next.ai", "shared.ai"); }, true, false},
        {"touched", [] { fs::permissions("shared.ai", fs::perms::others_read, fs::perm_options::add); }, true, false},
        {"rewritten, asked elsewhere", [&] { write("shared.ai", withFirst("1.5")); }, false, true},
        {"rewritten and asked elsewhere", [&] { write("shared.ai", withFirst("0.5")); }, true, true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        if (step.changedOnAnotherThread) elsewhere(step.change);
        else step.change();
        const long before = memory.lookups;
        AiProfile p;
        auto load = [&] { p = loadAiProfile("shared.ai", memory, &watch); };
        if (step.askedOnAnotherThread) elsewhere(load);
        else load();
        EXPECT_EQ(memory.lookups - before, 1);
        const AiProfile fresh = loadAiProfile("shared.ai");
        EXPECT_EQ(std::memcmp(&p, &fresh, sizeof p), 0);
        // and unchanged since: not looked up again
        const long after = memory.lookups;
        loadAiProfile("shared.ai", memory, &watch);
        EXPECT_EQ(memory.lookups, after);
    }
}

// A symbolic link, or a name the watch cannot follow, is asked of the file
// system at every load, as without a watch.
TEST_F(ProfileFiles, ALinkedProfileIsLookedUpEveryTime) {
    ChangeWatch watch;
    write("target.ai", numbers(36, "\r\n"));
    fs::create_symlink("target.ai", "linked.ai");
    RememberedProfile memory;
    for (int i = 1; i <= 3; ++i) {
        loadAiProfile("linked.ai", memory, &watch);
        EXPECT_EQ(memory.lookups, i);
    }
    write("target.ai", "9.5\r\n" + numbers(35, "\r\n"));
    EXPECT_EQ(loadAiProfile("linked.ai", memory, &watch).foodWeight, 9.5f);
}

}  // namespace
