// Bad files of every kind the game reads, each met by the real program where
// a player would meet it: the program ends with the error text and the file it
// concerns (or, where the rules read the file anyway, plays on), and nothing
// in the folder is written, changed or left behind.
#include "console/fatal.h"
#include "flow/flow.h"
#include "support/runner.h"
#include "support/screen.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>

using testsupport::RunEnd;
using testsupport::ScratchDirectory;
using testsupport::TestMachine;

namespace {

namespace fs = std::filesystem;

std::string shipped(const std::string& name) {
    std::ifstream f(std::string(VARDAN_DATA_DIR) + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}


std::string garbage(std::size_t size, unsigned seed) {
    std::mt19937 rng(seed);
    std::string s(size, '\0');
    for (char& c : s) c = static_cast<char>(rng() & 0xFF);
    return s;
}

// The keys that take a player from the start to the moment the file is read.
std::vector<std::string> keysToReach(const std::string& file) {
    const std::vector<std::string> start = {" ", " ", "\r"};  // motto, title, default scenario
    std::vector<std::string> keys = start;
    if (file == "default.ai") {
        // Empire 1 handed to the computer: nobody plays, the spectator's "n"
        // plays its turn, which reads its profile.
        keys.insert(keys.end(), {"1", "0", "n"});
    } else if (file == "about.hlp") {
        keys.insert(keys.end(), {"0", "h", "1", std::string("\0Q", 2), std::string("\0P", 2), "\x1b", "9"});
    } else if (file == "motto.txt") {
        keys = {" "};
    } else if (file == "vdn.bmp") {
        keys = {" ", " "};
    }
    return keys;
}

struct Outcome {
    RunEnd end;
    std::string text;
    std::string fileLine;
};

Outcome play(const std::string& file, const std::string* contents) {
    ScratchDirectory dir;
    for (const auto& entry : fs::directory_iterator(VARDAN_DATA_DIR))
        if (entry.is_regular_file()) fs::copy_file(entry.path(), entry.path().filename());
    if (contents)
        dir.write(file, *contents);
    else
        fs::remove(file);
    const auto before = testsupport::folderContents();
    TestMachine m(keysToReach(file));
    const auto result = m.run([&](Console& con) {
        Game g(con);
        runProgram(g);
    });
    // Nothing written, nothing changed, nothing left half-done.
    EXPECT_EQ(testsupport::folderContents(), before) << file;
    if (result.end == RunEnd::Fatal) {
        // The error stands on the screen as the player sees it, the file named under it.
        const std::string screen = m.dump();
        EXPECT_NE(screen.find(result.fatalText), std::string::npos) << screen;
        EXPECT_NE(screen.find("Hit any key to return to system"), std::string::npos) << screen;
        EXPECT_EQ(result.exitStatus, 1);
    }
    return {result.end, result.fatalText, result.fatalFileLine};
}

struct Case {
    const char* what;
    std::string file;
    std::string contents;    // ignored for "missing"
    RunEnd end;              // Fatal, or KeysRanOut when the game plays on
    std::string text;        // the error text
    std::string fileLine;    // the line naming the file (and the value)
};

}  // namespace

TEST(BadFiles, EveryKindOfFileAndFaultGivesItsErrorAndChangesNothing) {
    const std::string big(10 * 1024 * 1024, '7');  // one 10 MB line of digits
    const std::string enormousLine(512 * 1024, 'x');
    std::string manyLines;  // 10 MB of short lines, as a long text would be
    while (manyLines.size() < big.size()) manyLines += "A line of a very long help text.\r\n";
    const std::string scn = shipped("default.scn");
    const std::string terrain = shipped("terrain.typ");
    const std::string profile = shipped("default.ai");
    const std::string best = shipped("bestturn.txt");
    const std::string help = shipped("about.hlp");
    const std::string motto = shipped("motto.txt");
    const std::string title = shipped("vdn.bmp");
    auto half = [](const std::string& s) { return s.substr(0, s.size() / 2); };
    // The file with its line `line` (from 1) replaced.
    auto replaceLine = [](const std::string& s, int line, const std::string& with) {
        std::size_t at = 0;
        for (int k = 1; k < line; ++k) at = s.find('\n', at) + 1;
        const std::size_t end = s.find_first_of("\r\n", at);
        return s.substr(0, at) + with + s.substr(end);
    };
    const RunEnd Fatal = RunEnd::Fatal, Plays = RunEnd::KeysRanOut;
    const std::vector<Case> cases = {
        // missing
        {"missing scenario", "default.scn", "", Fatal, "File not found", "default.scn"},
        {"missing terrain", "terrain.typ", "", Fatal, "File not found", "terrain.typ"},
        {"missing profile", "default.ai", "", Fatal, "File not found", "default.ai"},
        {"missing best results", "bestturn.txt", "", Fatal, "File not found", "bestturn.txt"},
        {"missing help", "about.hlp", "", Fatal, "File not found", "about.hlp"},
        {"missing motto", "motto.txt", "", Fatal, "File not found", "motto.txt"},
        {"missing title picture", "vdn.bmp", "", Fatal, "File not found", "vdn.bmp"},
        // empty
        {"empty scenario", "default.scn", "", Fatal, "Input past end of file", "default.scn"},
        {"empty terrain", "terrain.typ", "", Fatal, "Input past end of file", "terrain.typ"},
        {"empty profile", "default.ai", "", Fatal, "Input past end of file", "default.ai"},
        {"empty best results", "bestturn.txt", "", Fatal, "Input past end of file", "bestturn.txt"},
        {"empty help: an empty page", "about.hlp", "", Plays, "", ""},
        {"empty motto", "motto.txt", "", Plays, "", ""},
        {"empty title picture: black", "vdn.bmp", "", Plays, "", ""},
        // truncated
        {"truncated scenario", "default.scn", half(scn), Fatal, "Input past end of file", "default.scn"},
        {"truncated terrain", "terrain.typ", half(terrain), Fatal, "Input past end of file", "terrain.typ"},
        {"truncated profile", "default.ai", half(profile), Fatal, "Input past end of file", "default.ai"},
        {"truncated best results", "bestturn.txt", half(best), Fatal, "Input past end of file", "bestturn.txt"},
        {"truncated help", "about.hlp", half(help), Plays, "", ""},
        {"truncated title picture", "vdn.bmp", half(title), Plays, "", ""},
        // text where a number belongs: read as VAL reads it (0), refused where 0 is no valid value
        {"text for the empire count", "default.scn", replaceLine(scn, 1, "eight"), Fatal,
         "Number of empires must be 1 to 9", "default.scn: value 1"},
        {"text for the current empire", "default.scn", replaceLine(scn, 2, "first"), Fatal, "Value out of range",
         "default.scn: value 2"},
        {"text for a food value reads 0", "terrain.typ", replaceLine(terrain, 2, "plenty"), Plays, "", ""},
        {"text for a profile weight reads 0", "default.ai", replaceLine(profile, 8, "high"), Plays, "", ""},
        // numbers out of range
        {"nine hundred empires", "default.scn", replaceLine(scn, 1, " 900 "), Fatal, "Number of empires must be 1 to 9",
         "default.scn: value 1"},
        {"a turn past 32767", "default.scn", replaceLine(scn, 3, " 40000 "), Fatal, "Overflow", "default.scn: value 3"},
        {"gold past 32 bits", "default.scn", replaceLine(scn, 13, " 3000000000 "), Fatal, "Overflow",
         "default.scn: value 13"},
        {"a single past its range", "terrain.typ", replaceLine(terrain, 2, " 1E+39 "), Fatal, "Overflow",
         "terrain.typ: value 2"},
        {"a profile number past a single", "default.ai", replaceLine(profile, 3, " 1E+40 "), Fatal, "Overflow",
         "default.ai: value 3"},
        {"record turns past a single", "bestturn.txt", "\"A\",1E+39,\"human\",\"01-01-2000\"\r\n" + best, Fatal,
         "Overflow", "bestturn.txt: value 2"},
        // binary garbage
        {"garbage scenario", "default.scn", garbage(5000, 1), Fatal, "Number of empires must be 1 to 9",
         "default.scn: value 1"},
        {"garbage terrain", "terrain.typ", garbage(5000, 2), Fatal, "Input past end of file", "terrain.typ"},
        {"garbage profile", "default.ai", garbage(5000, 3), Fatal, "Input past end of file", "default.ai"},
        {"garbage best results", "bestturn.txt", garbage(5000, 4), Fatal, "Input past end of file", "bestturn.txt"},
        {"garbage help", "about.hlp", garbage(5000, 5), Plays, "", ""},
        {"garbage motto", "motto.txt", garbage(5000, 6), Plays, "", ""},
        {"garbage title picture", "vdn.bmp", garbage(5000, 7), Plays, "", ""},
        // enormous lines, within the size limits
        {"an enormous empire count", "default.scn", std::string(60000, '9') + "\r\n" + scn, Fatal, "Overflow",
         "default.scn: value 1"},
        {"an enormous help line", "about.hlp", enormousLine + "\r\n" + help, Plays, "", ""},
        {"an enormous motto", "motto.txt", std::string(60000, 'x'), Plays, "", ""},
        // names past 255 bytes, texts the files cannot hold
        {"an enormous terrain name", "terrain.typ", std::string(256, 'x') + "\r\n" + terrain.substr(terrain.find('\n') + 1),
         Fatal, "Name too long", "terrain.typ: value 1"},
        {"an enormous empire name", "default.scn", replaceLine(scn, 10, std::string(10 * 1024, 'N')), Fatal,
         "Name too long", "default.scn: value 10"},
        {"a double quote in an empire name", "default.scn", replaceLine(scn, 10, "The \"Great\" Khanate"), Fatal,
         "Name holds a double quote", "default.scn: value 10"},
        {"a comma in a quoted controller", "default.scn", replaceLine(scn, 11, "\"def,ault.ai\""), Fatal,
         "Controller is not a plain file name", "default.scn: value 11"},
        // files past the limit of their kind
        {"a 10 MB scenario", "default.scn", big, Fatal, "File too large", "default.scn"},
        {"a 10 MB profile", "default.ai", big, Fatal, "File too large", "default.ai"},
        {"a 10 MB best results", "bestturn.txt", big, Fatal, "File too large", "bestturn.txt"},
        {"a 10 MB help text", "about.hlp", manyLines, Fatal, "File too large", "about.hlp"},
        {"a profile past 64 KB", "default.ai", profile + std::string(64 * 1024, ' '), Fatal, "File too large",
         "default.ai"},
        {"a motto past 64 KB", "motto.txt", std::string(64 * 1024 + 1, 'x'), Fatal, "File too large", "motto.txt"},
        {"a terrain table past 64 KB", "terrain.typ", terrain + std::string(64 * 1024, '\n'), Fatal,
         "File too large", "terrain.typ"},
        {"a title picture past 1 MB", "vdn.bmp", title + std::string(1 << 20, '\0'), Fatal, "File too large",
         "vdn.bmp"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const bool missing = std::string(c.what).rfind("missing", 0) == 0;
        const Outcome o = play(c.file, missing ? nullptr : &c.contents);
        EXPECT_EQ(o.end, c.end);
        EXPECT_EQ(o.text, c.text);
        EXPECT_EQ(o.fileLine, c.fileLine);
    }
}
