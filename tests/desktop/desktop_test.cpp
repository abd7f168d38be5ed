// The desktop programs' command lines, the settings file and the game folder.
#include "desktop/command_line.h"
#include "desktop/files.h"
#include "desktop/game_folder.h"
#include "desktop/settings.h"
#include "support/runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

using desktop::ParsedCommandLine;
using Outcome = ParsedCommandLine::Outcome;

// The flag beside each name says whether the option takes a value. The error rows below lean on
// it: "--scale" alone lacks its value, and "--nosound=yes" brings one that is not wanted.
const std::vector<desktop::OptionDef> kVardanOptions = {
    {"--fullscreen", false}, {"--window", false}, {"--scale", true}, {"--nosound", false}, {"--folder", true}};

}  // namespace

// Each row is parsed from left to right and the first deciding argument settles the outcome:
// "--version" before "--bogus" gives Version, while "--bogus" before "--help" gives Error.
TEST(CommandLine, GoodAndBadCommandLines) {
    struct Case {
        std::vector<std::string> args;
        Outcome outcome;
        std::string error;      // part of the message
        std::string scale;      // the value of --scale when Run
    };
    const std::vector<Case> cases = {
        {{}, Outcome::Run, "", ""},
        {{"--fullscreen", "--scale", "3"}, Outcome::Run, "", "3"},
        {{"--scale=4", "--nosound"}, Outcome::Run, "", "4"},
        {{"--scale", "2", "--scale", "5"}, Outcome::Run, "", "5"},   // the last one counts
        {{"--help"}, Outcome::Help, "", ""},
        {{"-h"}, Outcome::Help, "", ""},
        {{"--version", "--bogus"}, Outcome::Version, "", ""},       // it wins over what follows
        {{"--bogus", "--help"}, Outcome::Error, "unknown option '--bogus'", ""},
        {{"foo.scn"}, Outcome::Error, "unexpected argument 'foo.scn'", ""},
        {{"--", "--help"}, Outcome::Error, "unexpected argument '--help'", ""},
        {{"--scale"}, Outcome::Error, "'--scale' needs a value", ""},
        {{"--nosound=yes"}, Outcome::Error, "'--nosound' takes no value", ""},
        {{"-x"}, Outcome::Error, "unknown option '-x'", ""},
        {{"--full"}, Outcome::Error, "unknown option '--full'", ""},  // no guessing at abbreviations
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const auto& a : c.args) shown += a + " ";
        // The 0 is the number of operands allowed, so "foo.scn" is refused. After "--" even
        // "--help" is a plain operand, and is refused for the same reason.
        const ParsedCommandLine p = desktop::parseCommandLine(c.args, kVardanOptions, 0);
        EXPECT_EQ(p.outcome, c.outcome) << shown;
        if (c.outcome == Outcome::Error) {
            EXPECT_NE(p.error.find(c.error), std::string::npos) << shown << p.error;
        }
        if (c.outcome == Outcome::Run) {
            // An option that was not given has the empty string as its value, which is what the
            // row without arguments expects. A repeated "--scale" yields 5 from 2 and 5.
            EXPECT_EQ(p.value("--scale"), c.scale) << shown;
        }
    }
    // One operand where a program takes one (vardan-replay's key file); "-" is one.
    const auto one = desktop::parseCommandLine({"-", "--autosave"}, {{"--autosave", false}}, 1);
    // A lone "-" counts as an operand although it starts with a dash, unlike "-x" above. The
    // option after it is still recognised, so operands and options may be mixed.
    ASSERT_EQ(one.outcome, Outcome::Run);
    EXPECT_EQ(one.operands, std::vector<std::string>{"-"});
    EXPECT_TRUE(one.has("--autosave"));
}

// Both bounds belong to the range, so 8 passes with a maximum of 8. The text must be digits from
// end to end: a sign, a leading space or a trailing letter refuses it, and 99999999999, too big
// for a 32-bit int, must be refused and not wrap into the range.
TEST(CommandLine, WholeNumbers) {
    int v = -1;
    EXPECT_TRUE(desktop::parseWhole("8", 1, 8, v));
    EXPECT_EQ(v, 8);
    for (const char* bad : {"", "0", "9", "-1", "+2", "2x", " 2", "99999999999"})
        EXPECT_FALSE(desktop::parseWhole(bad, 1, 8, v)) << bad;
}

TEST(Settings, ReadsGoodLinesAndNamesTheBadOnes) {
    // Warnings give the line's place in the whole text, with comment lines counted too. The volume
    // line is therefore number 5 although it is only the fourth setting. Spaces around key and
    // value and a carriage return before the newline are ignored.
    const std::string text =
        "# my settings\n"
        "fullscreen = on\n"
        "scale=3\n"
        "  sound = off  \r\n"
        "volume = 250\n"          // out of range: default kept
        "autosave = maybe\n"      // bad value
        "readable_colours = yes\n"
        "window = 1280x960\n"
        "colour = red\n"          // unknown key
        "just words\n"
        "\n";
    const desktop::SettingsText r = desktop::parseSettings(text, "vardan.cfg");
    EXPECT_TRUE(r.settings.fullscreen);
    EXPECT_EQ(r.settings.scale, 3);
    EXPECT_FALSE(r.settings.sound);
    EXPECT_EQ(r.settings.volume, 100);
    EXPECT_TRUE(r.settings.autosave);
    EXPECT_TRUE(r.settings.readableColours);
    EXPECT_EQ(r.settings.windowWidth, 1280);
    EXPECT_EQ(r.settings.windowHeight, 960);
    // The count must hold before the warnings are indexed, so this check ends the test when it
    // fails.
    ASSERT_EQ(r.warnings.size(), 4u);
    EXPECT_NE(r.warnings[0].find("vardan.cfg:5: cannot read \"volume = 250\""), std::string::npos) << r.warnings[0];
    EXPECT_NE(r.warnings[1].find("vardan.cfg:6:"), std::string::npos);
    EXPECT_NE(r.warnings[2].find("vardan.cfg:9:"), std::string::npos);
    EXPECT_NE(r.warnings[3].find("vardan.cfg:10:"), std::string::npos);
    // Binary rubbish is named escaped, never printed raw.
    const auto rubbish = desktop::parseSettings(std::string("\x01\xff=\x1b[2J\n"), "f");
    // The value holds a raw escape sequence that a terminal would obey if the warning were printed
    // as it stands. The warning must therefore show the byte as the text \x1B.
    ASSERT_EQ(rubbish.warnings.size(), 1u);
    EXPECT_EQ(rubbish.warnings[0].find('\x1b'), std::string::npos);
    EXPECT_NE(rubbish.warnings[0].find("\\x1B[2J"), std::string::npos) << rubbish.warnings[0];
    for (const char* bad : {"window = 10x10", "window = 800", "scale = 0", "volume = -1", "sound ="})
        EXPECT_EQ(desktop::parseSettings(bad, "f").warnings.size(), 1u) << bad;
}

TEST(Settings, WritingKeepsThePlayersLinesAndReadsBack) {
    desktop::Settings s;
    s.fullscreen = true;
    s.volume = 40;
    s.windowWidth = 900;
    s.windowHeight = 700;
    // The old text has a comment, an unknown key and the volume twice. The new value takes the
    // place of the first volume line, the second is dropped, and the other two lines stay where
    // they were.
    const std::string previous = "# mine\nvolume = 80\nwhatever = 1\nvolume = 20\n";
    const std::string written = desktop::formatSettings(s, previous);
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    // Settings the old text did not name, such as fullscreen and window, have to come after these
    // lines.
    EXPECT_EQ(written.rfind("# mine\nvolume = 40\nwhatever = 1\n", 0), 0u) << written;
    EXPECT_EQ(written.find("volume = 20"), std::string::npos);  // a key twice: written once
    const auto back = desktop::parseSettings(written, "f");
    EXPECT_EQ(back.settings, s);
    EXPECT_EQ(back.warnings.size(), 1u);  // only the player's unknown line
    EXPECT_EQ(desktop::parseSettings(desktop::formatSettings({}, ""), "f").settings, desktop::Settings{});
}

TEST(Settings, SavedAtomicallyIntoTheXdgFolder) {
    testsupport::ScratchDirectory dir;
    ::setenv("XDG_CONFIG_HOME", dir.path().c_str(), 1);
    // The path is taken while the variable points into the scratch folder. The later changes to
    // the environment do not alter this string, so the loads and saves below stay inside the
    // scratch folder.
    const std::string path = desktop::settingsPath();
    EXPECT_EQ(path, dir.path() + "/vardan/vardan.cfg");
    ::setenv("XDG_CONFIG_HOME", "relative", 1);  // not absolute: ignored
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(desktop::settingsPath(), "/home/someone/.config/vardan/vardan.cfg");
    ::unsetenv("XDG_CONFIG_HOME");

    // A missing file: the defaults, no warning.
    auto loaded = desktop::loadSettings(path);
    EXPECT_EQ(loaded.settings, desktop::Settings{});
    EXPECT_TRUE(loaded.warnings.empty());
    desktop::Settings s;
    s.sound = false;
    std::string error;
    // The test never makes the vardan folder itself, so saving has to create it along with the
    // file.
    ASSERT_TRUE(desktop::saveSettings(path, s, error)) << error;
    EXPECT_EQ(desktop::loadSettings(path).settings, s);
    // Nothing but the file is left in its folder.
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(dir.path() + "/vardan"))
        names.push_back(e.path().filename().string());
    EXPECT_EQ(names, std::vector<std::string>{"vardan.cfg"});
    // A folder that cannot be made (a file stands in its place): false with the reason.
    dir.write("plain", "x");
    desktop::Settings u;
    EXPECT_FALSE(desktop::saveSettings(dir.path() + "/plain/vardan/vardan.cfg", u, error));
    EXPECT_FALSE(error.empty());
    // A folder that cannot be written: false with the reason, the old file kept.
    if (::geteuid() != 0) {
        ::chmod((dir.path() + "/vardan").c_str(), 0555);
        // Root ignores permission bits, so this case runs only for other users. Mode 0555 forbids
        // new names in the folder but does not stop writing over an existing file, so the expected
        // failure shows that a save goes through a new name. The mode is put back afterwards.
        desktop::Settings t;
        EXPECT_FALSE(desktop::saveSettings(path, t, error));
        EXPECT_FALSE(error.empty());
        ::chmod((dir.path() + "/vardan").c_str(), 0755);
        EXPECT_EQ(desktop::loadSettings(path).settings, s);
    }
}

// A known key with a bad value gets the range for that key. An unknown key, or a line without an
// equals sign, gets the list of all keys instead.
TEST(Settings, AWarningSaysWhatTheSettingTakes) {
    const struct {
        const char* line;
        const char* says;
    } cases[] = {
        {"volume = loud", "(volume is a whole number from 0 to 100)"},
        {"sound = maybe", "(sound is on or off)"},
        {"scale = 9", "(scale is auto or a whole number from 1 to 8)"},
        {"window = big", "(window is none or WIDTHxHEIGHT, from 64x48 to 16384x16384)"},
        {"pace = soon", "(pace is off or a whole number of seconds from 1 to 3600)"},
        {"colour = red", "(the settings are fullscreen, scale, window, sound, volume, autosave, readable_colours, pace)"},
        {"just words", "(the settings are fullscreen, "},
    };
    for (const auto& c : cases) {
        const auto r = desktop::parseSettings(c.line, "vardan.cfg");
        ASSERT_EQ(r.warnings.size(), 1u) << c.line;
        EXPECT_NE(r.warnings[0].find(c.says), std::string::npos) << r.warnings[0];
    }
}

TEST(Settings, ManyBadLinesGiveAFewWarningsAndACount) {
    std::string text = "sound = off\n";
    // These 25 lines are numbers 2 to 26 of the text. Each is 209 characters long, which lets the
    // last check tell a shortened quotation from a full one.
    for (int i = 0; i < 25; ++i) text += "volume = " + std::string(200, 'x') + "\n";
    const auto r = desktop::parseSettings(text, "vardan.cfg");
    EXPECT_FALSE(r.settings.sound);
    ASSERT_EQ(r.warnings.size(), desktop::kMaxWarnings + 1);
    EXPECT_NE(r.warnings[desktop::kMaxWarnings - 1].find("vardan.cfg:11: "), std::string::npos);
    EXPECT_EQ(r.warnings.back(), "vardan.cfg: 15 more lines that cannot be read were skipped; their settings keep the default");
    text += "sound = maybe\n";
    EXPECT_EQ(desktop::parseSettings(text, "f").warnings.back(),
              "f: 16 more lines that cannot be read were skipped; their settings keep the default");
    // Eleven bad lines are one over the limit, which calls for the singular wording.
    EXPECT_EQ(desktop::parseSettings("a\nb\nc\nd\ne\nf\ng\nh\ni\nj\nk\n", "f").warnings.back(),
              "f: 1 more line that cannot be read was skipped; its setting keeps the default");
    // A long line is named by its start.
    EXPECT_LT(r.warnings[0].size(), 200u) << r.warnings[0];
}

// Whatever stands at the settings file's name, the game starts at once with
// the defaults and one line saying why; a rewrite never puts a file in the
// place of something that is not one.
TEST(Settings, OnlyARegularFileOfReasonableSizeIsRead) {
    testsupport::ScratchDirectory dir;
    const std::string path = dir.path() + "/vardan.cfg";
    const struct {
        const char* what;
        // The call returns nothing because ASSERT_EQ, used in the FIFO case, needs a void
        // function. A failure there leaves only the lambda and not the whole test.
        std::function<void()> make;
        const char* says;
    } cases[] = {
        {"a FIFO", [&] { ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0); }, "not a regular file"},
        {"a folder", [&] { std::filesystem::create_directory(path); }, "a folder, not a file"},
        {"a link to /dev/zero", [&] { std::filesystem::create_symlink("/dev/zero", path); }, "not a regular file"},
        {"one byte past 64 KB",
         [&] { dir.write("vardan.cfg", "sound = off\n" + std::string(desktop::kMaxSettingsFile - 11, '#')); },
         "larger than 64 KB"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        c.make();
        // Opening a FIFO that has no writer would normally block, and /dev/zero never ends, so the
        // kind of file has to be settled before its contents are read.
        const auto r = desktop::loadSettings(path);
        // The oversized file begins with a valid "sound = off", yet nothing of it may be applied:
        // the file is refused as a whole.
        EXPECT_EQ(r.settings, desktop::Settings{});
        ASSERT_EQ(r.warnings.size(), 1u);
        EXPECT_EQ(r.warnings[0], path + ": " + c.says + "; default settings used");
        std::string error;
        // The oversized case is left out because a regular file already stands at that name. For
        // the others the save must fail, and symlink_status looks at the entry itself without
        // following the link.
        if (std::string(c.what) != std::string("one byte past 64 KB")) {
            EXPECT_FALSE(desktop::saveSettings(path, {}, error));
            EXPECT_FALSE(std::filesystem::is_regular_file(std::filesystem::symlink_status(path)));
        }
        // Frees the name for the next case. For a symbolic link this removes the link and leaves
        // its target alone.
        std::filesystem::remove_all(path);
    }
    // 64 KB itself is still read.
    dir.write("vardan.cfg", "sound = off\n" + std::string(desktop::kMaxSettingsFile - 12, '#'));
    // The first line is 12 characters with its newline, so padding of the limit less 12 gives
    // exactly the limit, while less 11 above gives one byte more. The padding is a single comment
    // line and sets nothing.
    EXPECT_FALSE(desktop::loadSettings(path).settings.sound);
}

// A settings file kept elsewhere through a symbolic link: the link stays, the
// file it points to gets the new values, and nothing else is left in either
// folder; temporaries a killed game left beside the file go at the next write.
TEST(Settings, RewrittenThroughALinkLeavingNothingBehind) {
    testsupport::ScratchDirectory dir;
    std::filesystem::create_directories(dir.path() + "/config/vardan");
    std::filesystem::create_directories(dir.path() + "/dotfiles");
    dir.write("dotfiles/vardan.cfg", "# mine\nsound = on\n");
    const std::string link = dir.path() + "/config/vardan/vardan.cfg";
    // The target is relative to the folder holding the link and not to the working directory, so a
    // save has to resolve it from there.
    std::filesystem::create_symlink("../../dotfiles/vardan.cfg", link);
    // A process that has ended: its pid is no one's now.
    const pid_t gone = ::fork();
    // The child leaves through _exit so that it does not run the test program's exit handlers or
    // flush its copied buffers. The wait that follows reaps it, since an unreaped child would
    // still hold its pid.
    if (gone == 0) ::_exit(0);
    ::waitpid(gone, nullptr, 0);
    // The pid in the name tells whose temporary it is. Both endings used below, a number and
    // "tmp", must be recognised as leftovers.
    const std::string stale = "." + std::string("vardan.cfg.") + std::to_string(gone);
    dir.write("dotfiles/" + stale + ".3", "half");
    dir.write("dotfiles/" + stale + ".tmp", "half");
    // One of a process that runs (this one's parent) is left alone.
    const std::string running = ".vardan.cfg." + std::to_string(::getppid()) + ".1";
    dir.write("dotfiles/" + running, "being written");

    desktop::Settings s;
    s.sound = false;
    std::string error;
    ASSERT_TRUE(desktop::saveSettings(link, s, error)) << error;
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_EQ(dir.read("dotfiles/vardan.cfg").rfind("# mine\nsound = off\n", 0), 0u) << dir.read("dotfiles/vardan.cfg");
    EXPECT_EQ(desktop::loadSettings(link).settings, s);
    std::vector<std::string> left;
    for (const char* folder : {"/config/vardan", "/dotfiles"})
        for (const auto& e : std::filesystem::directory_iterator(dir.path() + folder))
            left.push_back(e.path().filename().string());
    std::sort(left.begin(), left.end());
    // Both folders go into one sorted list, so "vardan.cfg" appears twice: once as the link and
    // once as the file it points to. The dot sorts the live process's temporary first.
    EXPECT_EQ(left, (std::vector<std::string>{running, "vardan.cfg", "vardan.cfg"}));
}

TEST(GameFolder, AFolderHoldsAGameWhenAnyDataFileIsThere) {
    testsupport::ScratchDirectory dir;
    EXPECT_FALSE(desktop::holdsGame(dir.path()));
    dir.write("notes.txt", "x");
    EXPECT_FALSE(desktop::holdsGame(dir.path()));
    for (const char* name : {"terrain.typ", "save3.scn", "how.hlp", "mine.ai", "motto.txt"}) {
        // A fresh folder for each name shows that every one of these files is enough by itself.
        // The ending alone does not decide for text files: "motto.txt" counts, while "notes.txt"
        // above does not.
        testsupport::ScratchDirectory d;
        d.write(name, "x");
        EXPECT_TRUE(desktop::holdsGame(d.path())) << name;
    }
    ::setenv("XDG_DATA_HOME", "/data/here", 1);
    // The same rule as for the settings path: an absolute XDG folder is used, and a relative one
    // is passed over in favour of the folder under HOME.
    EXPECT_EQ(desktop::defaultGameFolder(), "/data/here/vardan");
    ::setenv("XDG_DATA_HOME", "rel", 1);
    ::setenv("HOME", "/home/someone", 1);
    EXPECT_EQ(desktop::defaultGameFolder(), "/home/someone/.local/share/vardan");
    ::unsetenv("XDG_DATA_HOME");
}
