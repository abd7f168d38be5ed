// What stands at a file's name is not always a file: a FIFO, a device, a
// directory, a symbolic link. Nothing waits on one, nothing writes through
// one into the wrong place, and nothing replaces one with a file.
#include "console/fatal.h"
#include "console/textfile.h"
#include "flow/flow.h"
#include "platform/headless/keyfile.h"
#include "platform/png.h"
#include "resolution/economy.h"
#include "screens/screens.h"
#include "state/scenario.h"
#include "support/runner.h"

#include "reliability/fixture.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace {

namespace fs = std::filesystem;
using testsupport::RunEnd;
using testsupport::ScratchDirectory;
using testsupport::TestMachine;


// While it lives, every few seconds opens the FIFOs given for writing and
// closes them again: a reader stuck in open() on one then goes on (and reads
// an empty file), so a fault makes the test fail instead of hang.
struct FifoWatchdog {
    std::vector<std::string> fifos;
    std::atomic<bool> done{false};
    std::thread thread;
    explicit FifoWatchdog(std::vector<std::string> names) : fifos(std::move(names)) {
        for (const auto& f : fifos) ::mkfifo(f.c_str(), 0644);
        thread = std::thread([this] {
            while (!done) {
                for (int i = 0; i < 30 && !done; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(100));
                for (const auto& f : fifos) {
                    const int fd = ::open(f.c_str(), O_WRONLY | O_NONBLOCK);
                    if (fd >= 0) ::close(fd);
                }
            }
        });
    }
    ~FifoWatchdog() {
        done = true;
        thread.join();
    }
};

// Runs a command in the current directory, killed after 30 s; its exit status
// (124 when it had to be killed).
int runBounded(const std::string& command) {
    const int status = std::system(("timeout -s KILL 30 " + command + " >/dev/null 2>&1").c_str());
    if (!WIFEXITED(status)) return -1;
    const int code = WEXITSTATUS(status);
    return code == 137 ? 124 : code;
}

bool isFifo(const std::string& name) {
    struct stat st {};
    return ::lstat(name.c_str(), &st) == 0 && S_ISFIFO(st.st_mode);
}

}  // namespace

TEST(FileKinds, AFifoADeviceOrADirectoryAtADataFileIsRefusedAtOnce) {
    ScratchDirectory dir;
    FifoWatchdog fifos({"fifo.txt"});
    fs::create_directory("folder.txt");
    struct Case {
        std::string name;
        std::string text;
    };
    for (const Case& c : {Case{"fifo.txt", "Not a regular file"}, Case{"/dev/zero", "Not a regular file"},
                          Case{"/dev/null", "Not a regular file"}, Case{"folder.txt", "Path/File access error"}}) {
        SCOPED_TRACE(c.name);
        try {
            TextFile::openRead(c.name);
            ADD_FAILURE() << "read";
        } catch (const FatalError& e) {
            EXPECT_EQ(e.text, c.text);
            EXPECT_EQ(e.file, c.name);
        }
    }
}

// Where a player meets it: the motto read at start, a name typed at the
// scenario prompt; and the file checker.
TEST(FileKinds, TheProgramAndTheCheckerStopOnAFifoWithTheirError) {
    ScratchDirectory dir;
    reliability::copyShippedData();
    fs::remove("motto.txt");
    FifoWatchdog fifos({"motto.txt", "fifo.scn"});
    {
        TestMachine m({" "});
        const auto r = m.run([](Console& con) {
            Game g(con);
            runProgram(g);
        });
        EXPECT_EQ(r.end, RunEnd::Fatal);
        EXPECT_EQ(r.fatalText, "Not a regular file");
        EXPECT_EQ(r.fatalFileLine, "motto.txt");
    }
    fs::copy_file(std::string(VARDAN_DATA_DIR) + "/motto.txt", "motto.new");
    fs::remove("motto.txt");
    fs::rename("motto.new", "motto.txt");
    {
        TestMachine m({" ", " ", "f", "i", "f", "o", ".", "s", "c", "n", "\r"});
        const auto r = m.run([](Console& con) {
            Game g(con);
            runProgram(g);
        });
        EXPECT_EQ(r.end, RunEnd::Fatal);
        EXPECT_EQ(r.fatalText, "Not a regular file");
        EXPECT_EQ(r.fatalFileLine, "fifo.scn");
    }
    EXPECT_EQ(runBounded(std::string(VARDAN_CHECK_BIN) + " fifo.scn"), 1);
    EXPECT_EQ(runBounded(std::string(VARDAN_CHECK_BIN) + " --kind best fifo.scn"), 1);
}

TEST(FileKinds, AKeyFileMustBeARegularFileWithinItsLimits) {
    ScratchDirectory dir;
    reliability::copyShippedData();
    FifoWatchdog fifos({"keys.fifo"});
    fs::create_directory("keys.dir");
    EXPECT_EQ(runBounded(std::string(VARDAN_REPLAY_BIN) + " keys.dir"), 1);
    EXPECT_EQ(runBounded(std::string(VARDAN_REPLAY_BIN) + " keys.fifo"), 1);
    EXPECT_EQ(runBounded(std::string(VARDAN_REPLAY_BIN) + " /dev/null"), 1);
    // A few bytes of `repeat` must not become hundreds of megabytes of keys:
    // ten million keys at most (shown here on a limit of a thousand).
    EXPECT_EQ(platform::kMaxScriptKeys, 10'000'000u);
    EXPECT_EQ(platform::parseKeyScript("repeat 600 a\nrepeat 400 b\n", 1000).size(), 1000u);
    for (const char* over : {"repeat 600 a\nrepeat 401 b\n", "repeat 999 a\ntype ab\n", "repeat 1000 a\n\\r\n"}) {
        try {
            platform::parseKeyScript(over, 1000);
            ADD_FAILURE() << "more than a thousand keys taken: " << over;
        } catch (const std::runtime_error& e) {
            EXPECT_EQ(std::string(e.what()), "line 2: more than 1000 keys in all");
        }
    }
}

// The replay tool's final save replaces a regular file, writes through a link
// into the file it points to, and refuses anything else.
TEST(FileKinds, TheFinalSaveReplacesOnlyARegularFile) {
    ScratchDirectory dir;
    reliability::copyShippedData();
    dir.write("motto.keys", "\\s\n\\s\n\\r\n");  // to control selection of default.scn
    const std::string replay = std::string(VARDAN_REPLAY_BIN) + " motto.keys --final-save ";
    FifoWatchdog watch({"pipe.scn"});
    fs::create_symlink("nowhere/lost.scn", "dangling.scn");
    fs::create_directory("real");
    dir.write("real/final.scn", "old");
    fs::create_symlink("real/final.scn", "link.scn");
    dir.write("plain.scn", "old");
    const auto before = dir.entries();
    EXPECT_EQ(runBounded(replay + "pipe.scn"), 1);
    EXPECT_TRUE(isFifo("pipe.scn"));
    EXPECT_EQ(runBounded(replay + "dangling.scn"), 1);
    EXPECT_TRUE(fs::is_symlink("dangling.scn"));
    EXPECT_EQ(runBounded(replay + "link.scn"), 0);
    EXPECT_TRUE(fs::is_symlink("link.scn"));
    EXPECT_EQ(dir.read("real/final.scn").substr(0, 5), " 8 \r\n");
    EXPECT_EQ(runBounded(replay + "plain.scn"), 0);
    EXPECT_EQ(dir.read("plain.scn").substr(0, 5), " 8 \r\n");
    // nothing beside them: no temporary, no file in the place of the FIFO or link
    EXPECT_EQ(dir.entries(), before);
}

// A symbolic link bestturn.txt (the records kept in one place for several
// folders) stays a link: the victory updates the file it points to.
TEST(FileKinds, ASymlinkedBestResultsFileIsUpdatedWhereItPoints) {
    ScratchDirectory dir;
    reliability::copyShippedData();
    fs::create_directory("shared");
    fs::rename("bestturn.txt", "shared/bestturn.txt");
    fs::create_symlink("shared/bestturn.txt", "bestturn.txt");
    TestMachine m({" ", " "});
    const auto r = m.run([](Console& con) {
        Game g(con);
        GameState& s = g.state;
        reliability::setUpDuelWonByEmpireOne(s);
        showVictoryScreen(g);
    });
    EXPECT_EQ(r.end, RunEnd::Returned);
    EXPECT_TRUE(fs::is_symlink("bestturn.txt"));
    EXPECT_EQ(dir.read("shared/bestturn.txt").rfind("\"", 0), 0u);
    EXPECT_NE(dir.read("shared/bestturn.txt").find(",3,\"human\",\"03-15-1998\""), std::string::npos)
        << dir.read("shared/bestturn.txt");
    std::vector<std::string> shared;
    for (const auto& e : fs::directory_iterator("shared")) shared.push_back(e.path().filename().string());
    EXPECT_EQ(shared, std::vector<std::string>{"bestturn.txt"});  // nothing left beside it
}

// A file being written has no name until it is complete: nothing of it shows
// in the folder, so a kill can leave nothing behind.
TEST(FileKinds, AFileBeingWrittenHasNoNameUntilItIsComplete) {
    ScratchDirectory dir;
    {
        TextFile f = TextFile::create("save1.scn");
        f.writeText("half", End::NextLine);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{});
        ASSERT_TRUE(f.commit(false));
    }
    {
        TextFile f = TextFile::create("save1.scn");
        f.writeText("second", End::NextLine);
        EXPECT_FALSE(f.commit(false));  // never over an existing save
    }
    {
        TextFile f = TextFile::create("save1.scn");
        f.writeText("again", End::NextLine);
        EXPECT_EQ(dir.entries(), std::vector<std::string>{"save1.scn"});
        ASSERT_TRUE(f.commit(true));
    }
    EXPECT_EQ(dir.read("save1.scn"), "again\r\n");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"save1.scn"});
}

TEST(FileKinds, WhenEverySaveNumberIsTakenTheMessageSaysSo) {
    ScratchDirectory dir;
    GameState s;
    initConstants(s);
    initNewGame(s);
    s.empireCount = 1;
    s.currentEmpire = 1;
    s.emp(1).name = "Solo";
    s.emp(1).controller = "human";
    s.cell(8, 8).owner = 1;
    dir.write("save32767.scn", "taken");
    s.saveCounter = 32767;
    saveGame(s);
    EXPECT_EQ(s.message, "Save failed: no free number");
    EXPECT_EQ(s.saveCounter, 32767);
    EXPECT_EQ(dir.read("save32767.scn"), "taken");
    EXPECT_EQ(dir.entries(), std::vector<std::string>{"save32767.scn"});
}

// A screenshot is a new file written through the handle that created it:
// never an existing file, never through a link planted at its name.
TEST(FileKinds, AScreenshotIsWrittenOnlyIntoTheFileItCreated) {
    ScratchDirectory dir;
    std::uint8_t frame[4 * 3] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};
    std::uint8_t palette[256][3] = {};
    dir.write("vardan-0001.png", "mine");
    fs::create_symlink("elsewhere.txt", "vardan-0002.png");
    EXPECT_EQ(platform::createPng("vardan-0001.png", 4, 3, frame, palette), EEXIST);
    EXPECT_EQ(platform::createPng("vardan-0002.png", 4, 3, frame, palette), EEXIST);
    EXPECT_EQ(dir.read("vardan-0001.png"), "mine");
    EXPECT_FALSE(fs::exists("elsewhere.txt"));
    EXPECT_EQ(platform::createPng("vardan-0003.png", 4, 3, frame, palette), 0);
    EXPECT_EQ(dir.read("vardan-0003.png").substr(1, 3), "PNG");
}
