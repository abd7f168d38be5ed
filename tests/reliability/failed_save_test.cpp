// Saves into a folder that cannot take them: a file system that is full and
// one that is read-only, both real. The game says "Save failed: " and why on
// the message line, leaves no half-written file, touches no earlier save,
// keeps its save counter and plays on.
//
// Permission bits do not stop root, so each case runs in a child process with
// a mount namespace of its own and a small tmpfs as its working directory
// (made read-only or filled up at the moment the test chooses); the mounts go
// with the child. Where the machine allows no mount namespace, the cases are
// skipped.
#include "console/fatal.h"
#include "flow/flow.h"
#include "resolution/economy.h"
#include "screens/screens.h"
#include "state/scenario.h"
#include "support/runner.h"
#include "support/screen.h"

#include "reliability/fixture.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sched.h>
#include <sstream>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

using testsupport::RunEnd;
using testsupport::TestMachine;

namespace {

namespace fs = std::filesystem;

constexpr int kSkip = 77;

// What the child found wrong, one line each.
struct Checks {
    std::string failures;
    void expect(bool ok, const std::string& what) {
        if (!ok) failures += what + "\n";
    }
};

bool writeProcFile(const char* path, const std::string& text) {
    const int fd = ::open(path, O_WRONLY);
    if (fd < 0) return false;
    const bool ok = ::write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    ::close(fd);
    return ok;
}

// A mount namespace of our own: as root directly, otherwise inside a user
// namespace where we are root.
bool ownMountNamespace() {
    if (::unshare(CLONE_NEWNS) != 0) {
        const uid_t uid = ::getuid();
        const gid_t gid = ::getgid();
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        writeProcFile("/proc/self/setgroups", "deny");
        if (!writeProcFile("/proc/self/uid_map", "0 " + std::to_string(uid) + " 1")) return false;
        if (!writeProcFile("/proc/self/gid_map", "0 " + std::to_string(gid) + " 1")) return false;
    }
    return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
}

// Runs body in a child on a fresh tmpfs of `size` (e.g. "1m") entered as the
// working directory; returns the child's failures, or skips.
std::string inSmallFileSystem(const char* size, const std::function<void(Checks&, const std::string& dir)>& body,
                              bool& skipped) {
    std::string dir = (fs::temp_directory_path() / "vardan-fs-XXXXXX").string();
    if (!::mkdtemp(dir.data())) return "cannot make a directory\n";
    int pipeFd[2];
    if (::pipe(pipeFd) != 0) return "no pipe\n";
    std::fflush(nullptr);
    const pid_t child = ::fork();
    if (child == 0) {
        ::close(pipeFd[0]);
        if (!ownMountNamespace() ||
            ::mount("tmpfs", dir.c_str(), "tmpfs", 0, (std::string("size=") + size).c_str()) != 0)
            ::_exit(kSkip);
        Checks checks;
        try {
            fs::current_path(dir);
            body(checks, dir);
        } catch (const std::exception& e) {
            checks.failures += std::string("exception: ") + e.what() + "\n";
        }
        const std::string& out = checks.failures;
        if (!out.empty() && ::write(pipeFd[1], out.data(), out.size()) < 0) ::_exit(2);
        ::_exit(0);
    }
    ::close(pipeFd[1]);
    std::string failures;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(pipeFd[0], buf, sizeof buf)) > 0) failures.append(buf, static_cast<std::size_t>(n));
    ::close(pipeFd[0]);
    int status = 0;
    ::waitpid(child, &status, 0);
    std::error_code ec;
    fs::remove_all(dir, ec);
    skipped = WIFEXITED(status) && WEXITSTATUS(status) == kSkip;
    if (!skipped && !(WIFEXITED(status) && WEXITSTATUS(status) == 0))
        failures += "the child ended with status " + std::to_string(status) + "\n";
    return failures;
}



// Writes until the file system has no room left.
void fillUp() {
    std::FILE* f = std::fopen("filler", "wb");
    if (!f) return;
    static const char block[4096] = {};
    while (std::fwrite(block, 1, sizeof block, f) == sizeof block) {
    }
    std::fclose(f);
    // Small writes too, down to the last byte.
    f = std::fopen("filler2", "wb");
    if (f) {
        while (std::fputc('x', f) != EOF && std::fflush(f) == 0) {
        }
        std::fclose(f);
    }
}

bool makeReadOnly(const std::string& dir) {
    return ::mount(nullptr, dir.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, nullptr) == 0;
}

constexpr int kFailedSaves = 20;

// A human's turn on the map screen: one good save, then the folder fails
// (`breakFolder`), then kFailedSaves saves, then the turn goes on and ends.
void saveIntoFailingFolder(Checks& checks, const std::string& dir, const std::function<bool(const std::string&)>& breakFolder,
                           const std::string& reason) {
    reliability::copyShippedData();
    std::vector<std::string> keys = {" ", " ", "\r", "0", "g"};
    const std::size_t firstFailing = keys.size() + 1;
    for (int k = 0; k < kFailedSaves; ++k) keys.push_back("g");
    const std::size_t afterFailures = keys.size() + 1;
    keys.insert(keys.end(), {"+", "E"});  // play goes on: a command, the end of the turn
    TestMachine m(keys);
    std::map<std::string, std::string> before;
    Game* game = nullptr;
    m.platform.onBeforeKey([&](std::size_t n) {
        if (n == firstFailing) {
            checks.expect(game && game->state.message == "Saved as: save1.scn", "the first save was made");
            checks.expect(breakFolder(dir), "the folder could be broken");
            before = testsupport::folderContents();
        }
        if (n > firstFailing && n <= afterFailures) {
            // The message line of the redrawn map screen, as the player reads it.
            const std::string screen = m.dump();
            checks.expect(screen.find("Save failed: " + reason) != std::string::npos,
                          "the map screen says why the save failed:\n" + screen);
            checks.expect(game->state.saveCounter == 2, "the save counter stays at 2");
            checks.expect(game->state.lastSaveFile == "save1.scn", "the last save is still save1.scn");
            checks.expect(testsupport::folderContents() == before, "nothing in the folder changed after save " + std::to_string(n));
        }
    });
    const auto result = m.run([&](Console& con) {
        Game g(con);
        game = &g;
        runProgram(g);
    });
    checks.expect(result.end == RunEnd::KeysRanOut,
                  "the game went on to the end of the keys (ended with " + result.fatalText + ")");
    checks.expect(game->state.unitSizeIndex == 2, "the command after the failed saves was carried out");
    checks.expect(testsupport::folderContents() == before, "the folder is as it was before the failed saves");
}

}  // namespace

TEST(FailedSave, ADiskFullSaveFailsCleanlyAndPlayGoesOn) {
    bool skipped = false;
    const std::string failures = inSmallFileSystem(
        "1m",
        [](Checks& checks, const std::string& dir) {
            saveIntoFailingFolder(
                checks, dir,
                [](const std::string&) {
                    fillUp();
                    return true;
                },
                "Disk full");
        },
        skipped);
    if (skipped) GTEST_SKIP() << "no mount namespace on this machine";
    EXPECT_EQ(failures, "");
}

TEST(FailedSave, ASaveIntoAReadOnlyFolderFailsCleanlyAndPlayGoesOn) {
    bool skipped = false;
    const std::string failures = inSmallFileSystem(
        "1m", [](Checks& checks, const std::string& dir) { saveIntoFailingFolder(checks, dir, makeReadOnly, "No access"); },
        skipped);
    if (skipped) GTEST_SKIP() << "no mount namespace on this machine";
    EXPECT_EQ(failures, "");
}

// The best results are rewritten after a victory; on a full disk the old file
// stays whole and the error names it.
TEST(FailedSave, BestResultsOnAFullDiskStayAsTheyWere) {
    bool skipped = false;
    const std::string failures = inSmallFileSystem(
        "1m",
        [](Checks& checks, const std::string&) {
            reliability::copyShippedData();
            TestMachine m({" ", " "});
            std::map<std::string, std::string> before;
            const auto result = m.run([&](Console& con) {
                Game g(con);
                GameState& s = g.state;
                reliability::setUpDuelWonByEmpireOne(s);
                fillUp();
                before = testsupport::folderContents();
                showVictoryScreen(g);
            });
            checks.expect(result.end == RunEnd::Fatal && result.fatalText == "Disk full",
                          "the rewrite ends with Disk full, not " + result.fatalText);
            checks.expect(result.fatalFileLine == "bestturn.txt", "the error names bestturn.txt");
            checks.expect(testsupport::folderContents() == before, "bestturn.txt and the folder are unchanged");
        },
        skipped);
    if (skipped) GTEST_SKIP() << "no mount namespace on this machine";
    EXPECT_EQ(failures, "");
}
