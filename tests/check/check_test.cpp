// vardan-check, run as a modder runs it: on the shipped files, and on copies
// of them with one slip each, for which it must name the line, the value, the
// field and what the field takes, and end with status 1.
#include "support/runner.h"

#include <gtest/gtest.h>

#include <sys/wait.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace fs = std::filesystem;
using testsupport::ScratchDirectory;

namespace {

// Returns the whole file as raw bytes, so it serves the title picture as well as the text files. A
// file that cannot be opened gives an empty string here, not an error.
std::string shipped(const std::string& name) {
    // Binary mode keeps the CR of each CR LF in the bytes; editedText counts on finding it there.
    std::ifstream in(fs::path(VARDAN_DATA_DIR) / name, std::ios::binary);
    std::ostringstream s;
    s << in.rdbuf();
    return s.str();
}

// The shipped file with line `line` (from 1, CR LF lines) replaced; with
// keepLines > 0 only the first keepLines lines are kept.
std::string editedText(const std::string& bytes, int line, const std::string& text, int keepLines = 0) {
    std::istringstream in(bytes);
    std::string out, l;
    for (int n = 1; std::getline(in, l); ++n) {
        if (keepLines > 0 && n > keepLines) break;
        // getline takes off the LF but leaves the CR, so a kept line needs only its LF back while
        // a replacement needs both. Every line written ends in LF, even if the last one of the
        // source had none.
        out += (n == line ? text + "\r" : l) + "\n";
    }
    return out;
}

std::string edited(const std::string& name, int line, const std::string& text, int keepLines = 0) {
    return editedText(shipped(name), line, text, keepLines);
}

// The exit status and everything printed, with standard output and standard error merged in one
// text, so a test need not know which of the two a message went to.
struct CheckRun {
    int status;
    std::string out;
};

// Runs the checker through the shell from inside the scratch folder, so files are given, and
// reported, by bare name. The arguments are left unquoted on purpose: the shell must expand
// patterns such as *.scn and split options from names. The two paths stand in single quotes, so
// blanks in them do no harm, but neither may contain a single quote itself.
CheckRun check(const ScratchDirectory& dir, const std::string& args) {
    // The order of the redirections matters: standard output goes to out.txt first, then standard
    // error is joined to it. The other way round, error messages would miss the file.
    const std::string command =
        "cd '" + dir.path() + "' && '" + VARDAN_CHECK_BIN + "' " + args + " >out.txt 2>&1";
    // Waits until the command has ended, so out.txt is complete when it is read below.
    const int status = std::system(command.c_str());
    // The result of system is a wait status, not an exit code, and has to be unpacked. If the
    // shell did not exit normally, or could not be started, -1 is returned, which equals neither
    // of the statuses the tests expect.
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, dir.read("out.txt")};
}

// One row of the table below: a file to write, how to call the checker on it, and what must come
// of it. Rows set the members by position, so a new member or a changed order touches every row.
struct Case {
    const char* what;
    // For the cases about a file that is not there, this is only a placeholder; args then names a
    // file that is never written.
    const char* file;     // written into the scratch folder
    // A std::string and not a C string, because the picture of another kind is padded with 70000
    // zero bytes, at the first of which a C string would end.
    std::string bytes;
    const char* args;     // "" checks `file` by its name
    // In these cases, 0 goes with warnings and notes, 1 with at least one error.
    int status;
    // Pieces of text that must each occur somewhere in the output. Their order is not checked, and
    // further output does not fail the case.
    std::vector<std::string> says;
};

}  // namespace

// All shipped files are put side by side in one folder because the checker looks for a scenario's
// profiles, terrain table and best results beside it. copy_file throws if the target exists, so no
// shipped file may bear the name of the added fixture.
TEST(Check, ShippedFilesAreGoodWithASummary) {
    ScratchDirectory dir;
    for (const auto& entry : fs::directory_iterator(VARDAN_DATA_DIR))
        if (entry.is_regular_file()) fs::copy_file(entry.path(), fs::path(dir.path()) / entry.path().filename());
    // The summary of a scenario of three empires, recorded on the first game's
    // former island; the shipped first.scn is checked beside it.
    fs::copy_file(fs::path(VARDAN_FIXTURES_DIR) / "first-three.scn", fs::path(dir.path()) / "first-three.scn");
    // The shell expands the patterns in the scratch folder, so a newly shipped scenario, profile
    // or help text is checked without a change here. Notes are allowed in the output, but the word
    // "warning" may not appear in it at all.
    const CheckRun r = check(dir, "*.scn terrain.typ *.ai bestturn.txt *.hlp motto.txt vdn.bmp");
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out.find("warning"), std::string::npos) << r.out;
    for (const char* s : {"default.scn: good: scenario of 8 empires, turn 1, empire 1 to move",
                          "duel.scn: good: scenario of 2 empires", "nine.scn: good: scenario of 9 empires",
                          "first-three.scn: good: scenario of 3 empires", "novice.ai: good: AI profile of 36 numbers",
                          "terrain.typ: good: terrain table of 9 types", "default.ai: good: AI profile of 36 numbers",
                          "bestturn.txt: good: best results of 9 empire slots", "how.hlp: good: help text of",
                          "motto.txt: good: motto of", "vdn.bmp: good: title picture of 60118 bytes"})
        EXPECT_NE(r.out.find(s), std::string::npos) << s << "\n" << r.out;
    // Land without owner, where no army may go, is told of.
    for (const char* s : {"default.scn: note: 16 land cells have no owner: no army can enter them",
                          "duel.scn: note: 33 land cells have no owner: no army can enter them",
                          "nine.scn: note: 3 land cells have no owner: no army can enter them"})
        EXPECT_NE(r.out.find(s), std::string::npos) << s << "\n" << r.out;
    // The standard player, which takes over every fallen human empire, keeps
    // the guard its attacks draw on within the cell's army.
    EXPECT_EQ(r.out.find("default.ai:15: note"), std::string::npos) << r.out;
    // Land per empire: the first empire of default.scn, a human, holds 17 cells.
    EXPECT_NE(r.out.find("  1  Aldmark          human             17"), std::string::npos) << r.out;
}

TEST(Check, SaysWhatIsWrongAndWhere) {
    // default.scn has one value per line before its map: line k holds value k.
    // Empire 2's record starts at value 9 + 31 + 1; its relation with empire 1
    // is item 16 of the record.
    const std::vector<Case> cases = {
        {"relation out of its scale", "bad.scn", edited("default.scn", 56, " 7 "), "", 1,
         {"bad.scn:56: error: value 56 (empire 2: relation with empire 1): \"7\" is outside the allowed 1 to 5 "
          "(1 war, 2 neutrality, 3 trade, 4 friendship, 5 alliance) (the game stops with \"Value out of range\")"}},
        {"population too big", "bad.scn", edited("default.scn", 12, " 99999999999 "), "", 1,
         {"bad.scn:12: error: value 12 (empire 1: population): \"99999999999\" does not fit; the field takes a "
          "whole number from -2147483648 to 2147483647 (the game stops with \"Overflow\")"}},
        {"too many empires", "bad.scn", edited("default.scn", 1, " 12 "), "", 1,
         {"bad.scn:1: error: value 1 (number of empires): \"12\" is outside the allowed 1 to 9"}},
        {"cut short in the map", "bad.scn", edited("default.scn", 0, "", 300), "", 1,
         {"bad.scn:300: error: the file ends after line 300, but value 903 (map layer 3 (terrain), row 14, column 1) "
          "is still to come; a scenario of 8 empires holds 2282 values (257 before the map, 2025 in the map)"}},
        {"controller reaching out of the folder", "bad.scn", edited("default.scn", 42, "../x.ai"), "", 1,
         {"bad.scn:42: error: value 42 (empire 2: controller (\"human\" or a profile file name)): \"../x.ai\" is "
          "not a plain file name"}},
        {"owner beyond the empires", "bad.scn", edited("default.scn", 258, " 9  0  0  0  0  0  0  0  0  0  0  0  0  0  0 "),
         "", 1, {"bad.scn:258: error: value 258 (map layer 1 (owner), row 1, column 1): \"9\" is outside the "
                 "allowed 0 to 8 (0 nobody, else an empire of the file)"}},
        {"a word for a number is read as 0", "typo.scn", edited("default.scn", 13, " l000 "), "", 0,
         {"typo.scn:13: warning: value 13 (empire 1: gold): \"l000\" is not a number; the game reads it as 0",
          "typo.scn: good: scenario of 8 empires"}},
        // A save from before armies were kept out of free land loads as it is.
        {"troops already in free land", "old.scn",
         edited("default.scn", 381, " 0  0  0  0  0  0  5  0  0  0  0  0  0  0  0 "), "", 0,
         {"old.scn: note: 16 land cells have no owner: no army can enter them",
          "old.scn: good: scenario of 8 empires"}},
        // The game stops on a missing profile at that empire's first turn: an error.
        {"missing profile, terrain table and best results", "lost.scn", edited("default.scn", 42, "lost.ai"), "", 1,
         {"lost.scn: error: empire 2's controller \"lost.ai\" is not a file beside the scenario",
          "lost.scn: warning: no terrain.typ beside the scenario", "lost.scn: warning: no bestturn.txt beside"}},
        {"names the screens cannot show", "names.scn", editedText(edited("default.scn", 10, "Aldmarkia"), 41, "Os\x82ga"),
         "", 0,
         {"names.scn: warning: empire 1's name \"Aldmarkia\" is 9 characters: the screens have room for 7",
          "names.scn: warning: empire 2's name \"Os\\x82ga\" holds bytes outside printable ASCII",
          "names.scn: good: scenario of 8 empires"}},
        {"a terrain colour that does not show on black", "terrain.typ", edited("terrain.typ", 5, " 0 "), "", 0,
         {"terrain.typ: warning: terrain 1 (plains) has map colour 0 (black)", "terrain.typ: good"}},
        {"help text the screen wraps and garbles", "how.hlp",
         "Fine line\r\n" + std::string(85, 'x') + "\r\nA bell\x07 and \x1b[2J\r\n", "", 0,
         {"how.hlp:2: warning: 85 characters: the screen has 80 columns",
          "how.hlp:3: warning: column 7: a byte outside printable ASCII (\"...A bell\\x07 and \\x1B[2J...\")",
          "how.hlp: good: help text of 3 lines"}},
        {"a motto longer than the screen", "motto.txt", [] {
             // Builds 31 lines, one more than the screen's 30 rows, so the case sits just past the
             // limit.
             std::string m;
             for (int i = 0; i < 31; ++i) m += "Wisdom\r\n";
             return m;
         }(), "", 0,
         {"motto.txt: warning: 31 lines: the screen has 30 rows", "motto.txt: good: motto of 31 lines"}},
        {"binary garbage is shown escaped", "junk.scn", std::string("\x1b[2J\x07\xff\x01\r\n"), "", 1,
         {"junk.scn:1: error: value 1 (number of empires): \"\\x1B[2J\\x07\\xFF\\x01\""}},
        {"a title picture cut short", "vdn.bmp", shipped("vdn.bmp").substr(0, 30000), "", 0,
         {"vdn.bmp: warning: 30000 bytes, 60118 needed: the missing rows of the picture stay black"}},
        {"a picture of another kind", "vdn.bmp", "GIF89a" + std::string(70000, '\0'), "", 0,
         {"vdn.bmp: warning: not a Windows bitmap"}},
        {"a missing help text", "x.txt", "", "nowhere.hlp", 1, {"nowhere.hlp: error: File not found"}},
        {"terrain table one record short", "terrain.typ", edited("terrain.typ", 0, "", 40), "", 1,
         {"terrain.typ:40: error: the file ends after line 40, but value 41 (terrain 9: name) is still to come"}},
        {"profile one number short", "short.ai", "1,.5,.5,1,.3,.3,.5,1,.5,.3,.2,.1,.9,.05,1.5,.5,.3,.1,0,.6,.3,.5,"
                                                 ".3,.3,.2,.2,.2,.2,.15,.1,.15,.2,.5,5,2\r\n", "", 1,
         {"short.ai:1: error: the file ends after line 1, but value 36 (dominanceOverAverage) is still to come"}},
        {"profile outside what the formulas assume", "odd.ai",
         "1\r\n0\r\n.5\r\n1\r\n.3\r\n.3\r\n.5\r\n1\r\n.5\r\n.3\r\n.2\r\n.1\r\n.9\r\n.05\r\n.5\r\n.5\r\n.3\r\n.1\r\n0\r\n"
         "1.6\r\n.3\r\n.5\r\n.3\r\n.3\r\n.2\r\n.2\r\n.2\r\n.2\r\n.15\r\n.1\r\n.15\r\n.2\r\n.5\r\n5\r\n2\r\n1.5\r\n7\r\n",
         "", 0,
         // Below 1 the deployment sends no more than the cell's army: the game plays on, a note says it.
         {"odd.ai:15: note: value 15 (threatWeight[1] (war)): 0.5 is outside the usual 1 to 100 (below 1 an attack "
          "would send more of the guard than stands in its cell; it is capped at the cell's army)",
          "odd.ai:20: warning: value 20 (warBudgetShare): 1.6 is outside the sensible 0 to 1",
          "odd.ai:37: warning: more values follow value 36, from \"7\" on; the game never reads them",
          "odd.ai: good: AI profile of 36 numbers"}},
        {"a war threat weight below 0", "neg.ai", edited("default.ai", 15, "-1"), "", 0,
         {"neg.ai:15: warning: value 15 (threatWeight[1] (war)): -1 is outside the sensible 0 to 100",
          "neg.ai: good: AI profile of 36 numbers"}},
        {"best results of eight slots", "bestturn.txt", edited("bestturn.txt", 0, "", 8), "", 1,
         {"bestturn.txt:8: error: the file holds 8 entries (entry 9 is missing or cut short): a scenario of more "
          "than 8 empires stops at control selection"}},
        {"turns that do not fit", "bestturn.txt", edited("bestturn.txt", 3, "\"A\",1e99,\"human\",\"01-01-2000\""), "",
         1, {"bestturn.txt:3: error: value 10 (entry 3 (empire slot 3): turns): \"1e99\" does not fit"}},
        {"a kind forced on an odd name", "mine.txt", shipped("default.ai"), "--kind ai mine.txt", 0,
         {"mine.txt: good: AI profile of 36 numbers"}},
        {"a name that tells nothing", "mine.txt", shipped("default.ai"), "", 1,
         {"mine.txt: error: cannot tell what kind of file this is"}},
        {"no such file", "x.txt", "", "nowhere.scn", 1, {"nowhere.scn: error: File not found"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // A fresh folder for each case, so that no file written for one case is found beside the
        // scenario of the next.
        ScratchDirectory dir;
        // A controller's profile missing beside the scenario is an error, so without this file the
        // scenarios expected to be good would end with status 1. The terrain table and best
        // results can stay away: their absence only gives warnings.
        dir.write("default.ai", shipped("default.ai"));
        dir.write(c.file, c.bytes);
        // Cases with args of their own either force the kind of file or name one that does not
        // exist.
        const CheckRun r = check(dir, c.args[0] ? c.args : c.file);
        EXPECT_EQ(r.status, c.status) << r.out;
        for (const std::string& s : c.says) EXPECT_NE(r.out.find(s), std::string::npos) << s << "\n" << r.out;
        // Whatever bytes a checked file holds, the output may contain only printable ASCII and
        // line feeds; even a tab or CR fails. The junk.scn case relies on this: its escape byte
        // must come out as the four characters \x1B and never reach a terminal raw. The unsigned
        // type makes a failure print byte 0xFF as 255 instead of a negative number.
        for (unsigned char ch : r.out) EXPECT_TRUE(ch == '\n' || (ch >= 0x20 && ch < 0x7F)) << int(ch);
    }
}
