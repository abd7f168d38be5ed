// Scenario files: the layout value by value, round trips, saves that never
// overwrite, and bad files refused with the file and the value named.
#include "console/fatal.h"
#include "console/numbers.h"
#include "console/textfile.h"
#include "state/scenario.h"
#include "support/runner.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <iterator>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace {

using testsupport::ScratchDirectory;

// A small game of `n` empires with a value in every stored field that is easy
// to get wrong: names with commas and blanks, negative map values, singles
// that only survive through their shortest printed form.
GameState sampleState(int n) {
    GameState s;
    // These two calls come first because the code below sets only stored fields; the message, the
    // save counter and the rest keep what the calls gave them.
    initConstants(s);
    initNewGame(s);
    s.empireCount = static_cast<std::int16_t>(n);
    s.currentEmpire = static_cast<std::int16_t>(n > 1 ? 2 : 1);
    s.turn = 37;
    // Gives -189, -78, 33, 144, 255 and 366, so amounts of both signs pass through the file. Other
    // tests spell these numbers out and must change with this formula.
    for (int k = 1; k <= 6; ++k) s.investment[k] = k * 111 - 300;
    for (int e = 1; e <= n; ++e) {
        Empire& em = s.emp(e);
        // Names after the first have blanks at the front, doubled inside and at the end, so
        // trimming them or splitting at the comma would change them.
        em.name = e == 1 ? "Kingdom of Nowhere, East" : "  Realm " + std::to_string(e) + ", the  Far ";
        em.controller = e == 1 ? "human" : "default.ai";
        // Population is past the 16-bit range and gold is negative, so a narrower or unsigned
        // conversion would show.
        em.population = 123456 + e;
        em.gold = -4321 * e;
        em.ships = static_cast<std::int16_t>(3 * e);
        em.troopsAtSea = static_cast<std::int16_t>(e);
        em.troopsEmbarked = static_cast<std::int16_t>(e - 1);
        em.taxRate = 0.15f;
        em.trust = 1.0f / 3.0f;
        // The last term is close to the spacing of singles just above 1, about 0.00000012, so the
        // value can carry more digits than its printed form keeps.
        for (int k = 1; k <= 6; ++k) em.science[k] = 1.0f + 0.1f * static_cast<float>(k) + 1e-7f * static_cast<float>(e);
        for (int b = 1; b <= n; ++b) {
            // Both tables stay within the loader's limits: relation 1 to 5, with 5 for an empire
            // towards itself, and attitude -1 to 1. For e = 1 and b = 2 they are 1 + 3 % 5 = 4 and
            // 9 % 3 - 1 = -1.
            s.relation[e][b] = static_cast<std::int16_t>(e == b ? 5 : 1 + (e + b) % 5);
            s.attitude[e][b] = static_cast<std::int16_t>((e * 7 + b) % 3 - 1);
        }
    }
    for (int r = 1; r <= 15; ++r) {
        for (int c = 1; c <= 15; ++c) {
            Territory& t = s.cell(r, c);
            const bool sea = (r + c) % 4 == 0;
            t.terrain = static_cast<std::int16_t>(sea ? 0 : 1 + (r * c) % 9);
            // The remainder by n + 1 keeps owners within 0 to n, where 0 is nobody; sea cells get
            // 0 here and in originalOwner.
            t.owner = static_cast<std::int16_t>(sea ? 0 : (r + 2 * c) % (n + 1));
            t.originalOwner = static_cast<std::int16_t>(sea ? 0 : (2 * r + c) % (n + 1));
            t.forts = static_cast<std::int16_t>(r % 3);
            t.churches = static_cast<std::int16_t>(c % 4);
            t.universities = static_cast<std::int16_t>((r + c) % 2);
            t.mills = static_cast<std::int16_t>(c % 5);
            // Row and column can be read back from the value, 315 for row 3 and column 15, so
            // swapped or shifted cells show at once. The largest, 1515, fits 16 bits.
            t.army = static_cast<std::int16_t>(r * 100 + c);
            t.incomingTroops = static_cast<std::int16_t>(r == c ? -1 : 0);
        }
    }
    // With two empires the formula gives this cell the owner (1 + 2) % 3 = 0. Setting it by hand
    // gives empire 1 land for every n, and the loader refuses a map that nobody owns.
    s.cell(1, 1).terrain = 1;
    s.cell(1, 1).owner = 1;
    return s;
}

// Splits at CR LF and drops it. A closing CR LF adds no empty last element, while an empty line in
// the middle comes back as an empty string, so indexes match the lines of the file.
std::vector<std::string> lines(const std::string& text) {
    std::vector<std::string> out;
    std::size_t start = 0;
    while (start < text.size()) {
        std::size_t end = text.find("\r\n", start);
        if (end == std::string::npos) end = text.size();
        out.push_back(text.substr(start, end - start));
        // If no CR LF was found, end is the text size and this step moves start past it, which
        // ends the loop.
        start = end + 2;
    }
    return out;
}

// Puts CR LF after each line, the last included, so text that ends in CR LF survives lines
// followed by joinLines unchanged.
std::string joinLines(const std::vector<std::string>& ls) {
    std::string out;
    for (const auto& l : ls) out += l + "\r\n";
    return out;
}

// A single as it comes back from a file: through its printed form of at most
// seven digits, so 1/3 returns as .3333333.
float printed(float x) { return parseSingle(formatNumber(x)); }

// b holds the stored fields of a; with throughFile, b was read from a file
// written from a, and its singles passed through their printed form.
void expectSameStoredFields(const GameState& a, const GameState& b, bool throughFile = false) {
    // Only a's side goes through the printed form. The singles of b were already parsed from it,
    // so the match can be exact, without a tolerance.
    auto single = [&](float x) { return throughFile ? printed(x) : x; };
    // Leaves this helper on a mismatch, because the loops below index both games up to a's count;
    // the calling test itself goes on.
    ASSERT_EQ(a.empireCount, b.empireCount);
    EXPECT_EQ(a.currentEmpire, b.currentEmpire);
    EXPECT_EQ(a.turn, b.turn);
    EXPECT_EQ(a.investment, b.investment);
    for (int e = 1; e <= a.empireCount; ++e) {
        SCOPED_TRACE("empire " + std::to_string(e));
        const Empire& x = a.emp(e);
        const Empire& y = b.emp(e);
        EXPECT_EQ(x.name, y.name);
        EXPECT_EQ(x.controller, y.controller);
        EXPECT_EQ(x.population, y.population);
        EXPECT_EQ(x.gold, y.gold);
        EXPECT_EQ(x.ships, y.ships);
        EXPECT_EQ(x.troopsAtSea, y.troopsAtSea);
        EXPECT_EQ(x.troopsEmbarked, y.troopsEmbarked);
        EXPECT_EQ(single(x.taxRate), y.taxRate);
        EXPECT_EQ(single(x.trust), y.trust);
        for (int k = 1; k <= 6; ++k) EXPECT_EQ(single(x.science[k]), y.science[k]) << "science " << k;
        for (int o = 1; o <= a.empireCount; ++o) {
            EXPECT_EQ(a.relation[e][o], b.relation[e][o]);
            EXPECT_EQ(a.attitude[e][o], b.attitude[e][o]);
        }
    }
    for (int r = 1; r <= 15; ++r) {
        for (int c = 1; c <= 15; ++c) {
            const Territory& x = a.cell(r, c);
            const Territory& y = b.cell(r, c);
            SCOPED_TRACE("cell " + std::to_string(r) + "," + std::to_string(c));
            EXPECT_EQ(x.owner, y.owner);
            EXPECT_EQ(x.originalOwner, y.originalOwner);
            EXPECT_EQ(x.terrain, y.terrain);
            EXPECT_EQ(x.forts, y.forts);
            EXPECT_EQ(x.churches, y.churches);
            EXPECT_EQ(x.universities, y.universities);
            EXPECT_EQ(x.mills, y.mills);
            EXPECT_EQ(x.army, y.army);
            EXPECT_EQ(x.incomingTroops, y.incomingTroops);
        }
    }
}

// Loads a file that must be refused and returns the error by value for the caller to examine. If
// the load succeeds, the test is marked failed and an error with no text comes back, so the
// caller's checks still run.
FatalError loadError(GameState& s, const std::string& file) {
    try {
        loadScenario(s, file);
    } catch (const FatalError& e) {
        return e;
    }
    ADD_FAILURE() << file << " was accepted";
    return FatalError("");
}

}  // namespace

TEST(ScenarioFile, EveryStoredFieldRoundTrips) {
    ScratchDirectory dir;
    for (int n : {1, 3, 9}) {
        SCOPED_TRACE("empires " + std::to_string(n));
        GameState original = sampleState(n);
        // The second and third passes write over round.scn and expect true, so a write with these
        // arguments must replace an existing file.
        ASSERT_TRUE(writeScenario(original, "round.scn", true));
        GameState loaded;
        initConstants(loaded);
        loadScenario(loaded, "round.scn");
        // The names keep their commas and blanks; the controller is read as a
        // field, which drops leading blanks only.
        expectSameStoredFields(original, loaded, true);
        EXPECT_NE(loaded.emp(1).trust, original.emp(1).trust);  // 1/3 needs more than seven digits
        EXPECT_EQ(loaded.emp(1).taxRate, 0.15f);
        // Writing what was read gives the same file again.
        const std::string first = dir.read("round.scn");
        // The loaded singles came from seven-digit text and print as that text again, so the two
        // files can be compared byte for byte.
        ASSERT_TRUE(writeScenario(loaded, "again.scn", true));
        EXPECT_EQ(dir.read("again.scn"), first);
    }
}

TEST(ScenarioFile, LayoutValueByValue) {
    ScratchDirectory dir;
    for (int n : {2, 9}) {
        GameState s = sampleState(n);
        ASSERT_TRUE(writeScenario(s, "layout.scn", true));
        const std::string text = dir.read("layout.scn");
        const std::vector<std::string> ls = lines(text);
        // One value per line before the map: 9 + N * (15 + 2N), that is 47
        // for two empires and 306 for nine; then 135 map rows.
        const std::size_t before = static_cast<std::size_t>(9 + n * (15 + 2 * n));
        EXPECT_EQ(before, n == 2 ? 47u : 306u);
        // Nine layers of 15 rows make the 135. A wrong count must stop the test here, because the
        // fixed indexes below could reach outside the vector.
        ASSERT_EQ(ls.size(), before + 135);
        EXPECT_EQ(text.substr(text.size() - 2), "\r\n");
        EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), std::count(text.begin(), text.end(), '\r'));
        // A number without a minus sign has a blank in its place, and a blank follows each number.
        EXPECT_EQ(ls[0], " " + std::to_string(n) + " ");
        EXPECT_EQ(ls[1], " 2 ");
        EXPECT_EQ(ls[3], "-189 ");                       // investment 1
        EXPECT_EQ(ls[9], "Kingdom of Nowhere, East");    // a name line as it is
        EXPECT_EQ(ls[10], "human");
        EXPECT_EQ(ls[13], " 3 ");                        // ships
        EXPECT_EQ(ls[16], " .15 ");                      // tax rate
        EXPECT_EQ(ls[17], " .3333333 ");                 // trust
        // Layer 8 (army) row 1 and layer 9 (incoming troops) row 1, whose
        // first value is -1.
        std::string armyRow, incomingRow = "-1 ";
        for (int c = 1; c <= 15; ++c) armyRow += " " + std::to_string(100 + c) + " ";
        for (int c = 2; c <= 15; ++c) incomingRow += " 0 ";
        // A layer takes 15 lines, so layer 8 starts 7 * 15 = 105 lines into the map: at index 152
        // for two empires and 411 for nine.
        EXPECT_EQ(ls[before + 7 * 15], armyRow);
        EXPECT_EQ(ls[before + 8 * 15], incomingRow);
    }
}

TEST(ScenarioFile, NumbersAnyLayoutAndTextWhereANumberBelongs) {
    ScratchDirectory dir;
    GameState s = sampleState(2);
    ASSERT_TRUE(writeScenario(s, "a.scn", true));
    std::vector<std::string> ls = lines(dir.read("a.scn"));
    // The header on one line with commas and blanks; letters after the
    // population and where the gold belongs (read as VAL reads them); an empty
    // line between two numbers; a controller with leading blanks.
    std::vector<std::string> changed = {" 2 , 2, 37 -189  -78 33 144 255 366"};
    changed.insert(changed.end(), ls.begin() + 9, ls.end());
    changed[3] = " 123457abc ";
    changed[4] = "gold";
    changed.insert(changed.begin() + 4, "");
    ASSERT_EQ(changed[22], "default.ai");
    changed[22] = "   default.ai";
    dir.write("b.scn", joinLines(changed));
    GameState loaded;
    loadScenario(loaded, "b.scn");
    // A word where the gold belongs reads as 0, while 123457abc still gives 123457, so gold is the
    // only expected value that changes.
    s.emp(1).gold = 0;
    expectSameStoredFields(s, loaded, true);
}

TEST(ScenarioFile, BadFilesAreRefusedNamingFileAndValue) {
    ScratchDirectory dir;
    GameState good = sampleState(3);
    ASSERT_TRUE(writeScenario(good, "good.scn", true));
    const std::vector<std::string> ls = lines(dir.read("good.scn"));
    // Gives 72. Before the map a line holds one value, so line index i is value i + 1; a map line
    // holds 15, so the expected errors there count 225 values to a layer.
    const int mapStart = 9 + 3 * (15 + 6);  // values before the map
    // Layers and rows count from 1: mapLine(3, 1) is 72 + 30 = 102, the first terrain row, whose
    // first value is number 72 + 450 + 1 = 523.
    auto mapLine = [&](int layer, int row) { return static_cast<std::size_t>(mapStart + (layer - 1) * 15 + row - 1); };
    auto withLine = [&](std::size_t index, const std::string& text) {
        std::vector<std::string> c = ls;
        c[index] = text;
        return joinLines(c);
    };
    // Swaps only the first number of a layer's first row. The search starts at 1 to pass the blank
    // in front of an unsigned number, so the kept part begins with the blank after it and v needs
    // none of its own.
    auto firstMapValue = [&](int layer, const std::string& v) {
        std::string row = ls[mapLine(layer, 1)];
        return withLine(mapLine(layer, 1), v + row.substr(row.find(' ', 1)));
    };
    // Each 0 is a legal owner by itself, so only the owner layer as a whole is wrong, and the
    // expected place is the bare file name with no value number.
    std::vector<std::string> noLand = ls;
    for (int r = 1; r <= 15; ++r) {
        std::string zeros;
        for (int c = 1; c <= 15; ++c) zeros += " 0 ";
        noLand[mapLine(1, r)] = zeros;
    }
    std::string truncated = joinLines(ls);
    // A row of the last layer is 15 * 3 + 2 = 47 bytes, 705 for the layer. Cutting 700 leaves its
    // first five bytes, so the file ends among the incoming troops.
    truncated.resize(truncated.size() - 700);

    struct Case {
        const char* what;
        std::string contents;
        std::string error;
        // Left empty where a file runs out early: then only the file name at the start of the
        // reported place is checked, not the value number.
        std::string fileLine;
    };
    const std::string valueOfOwner = "bad.scn: value " + std::to_string(mapStart + 1);
    // Relations of the first empire start at line index 9 + 15 = 24, which is value 25, and its
    // attitudes three lines later at value 28. An army of 40000 is reported as Overflow because it
    // is past 32767, the largest 16-bit value.
    const std::vector<Case> cases = {
        {"no empires", withLine(0, " 0 "), "Number of empires must be 1 to 9", "bad.scn: value 1"},
        {"twelve empires", withLine(0, " 12 "), "Number of empires must be 1 to 9", "bad.scn: value 1"},
        {"current empire 0", withLine(1, " 0 "), "Value out of range", "bad.scn: value 2"},
        {"current empire past N", withLine(1, " 4 "), "Value out of range", "bad.scn: value 2"},
        {"relation 0", withLine(9 + 15, " 0 "), "Value out of range", "bad.scn: value 25"},
        {"relation 6", withLine(9 + 16, " 6 "), "Value out of range", "bad.scn: value 26"},
        {"attitude 2", withLine(9 + 18, " 2 "), "Value out of range", "bad.scn: value 28"},
        {"attitude -2", withLine(9 + 20, "-2 "), "Value out of range", "bad.scn: value 30"},
        {"owner past N", firstMapValue(1, " 4"), "Value out of range", valueOfOwner},
        {"owner negative", firstMapValue(1, "-1"), "Value out of range", valueOfOwner},
        {"original owner past N", firstMapValue(2, " 4"), "Value out of range",
         "bad.scn: value " + std::to_string(mapStart + 225 + 1)},
        {"terrain 10", firstMapValue(3, " 10"), "Value out of range",
         "bad.scn: value " + std::to_string(mapStart + 450 + 1)},
        {"army too large", firstMapValue(8, " 40000"), "Overflow",
         "bad.scn: value " + std::to_string(mapStart + 7 * 225 + 1)},
        {"controller with a directory", withLine(10, "ai/default.ai"), "Controller is not a plain file name",
         "bad.scn: value 11"},
        {"controller outside", withLine(10, "../default.ai"), "Controller is not a plain file name",
         "bad.scn: value 11"},
        {"absolute controller", withLine(10, "/etc/passwd"), "Controller is not a plain file name",
         "bad.scn: value 11"},
        {"empty controller", withLine(10, ""), "Controller is not a plain file name", "bad.scn: value 11"},
        {"no land", joinLines(noLand), "No empire owns any land", "bad.scn"},
        {"empty file", "", "Input past end of file", ""},
        {"truncated", truncated, "Input past end of file", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        dir.write("bad.scn", c.contents);
        // The game under test has two empires while the altered files come from a game of three,
        // so a partial copy from file to game would show in the comparison.
        GameState s = sampleState(2);
        const GameState before = s;
        const auto filesBefore = dir.entries();
        const FatalError e = loadError(s, "bad.scn");
        EXPECT_EQ(e.text, c.error);
        if (c.fileLine.empty())
            EXPECT_EQ(e.fileLine().rfind("bad.scn", 0), 0u) << e.fileLine();
        else
            EXPECT_EQ(e.fileLine(), c.fileLine);
        // Nothing of the bad file reaches the game, and nothing is written.
        expectSameStoredFields(before, s);
        EXPECT_EQ(dir.entries(), filesBefore);
    }
    // A file that is not there is reported by name alone, as no value has been reached.
    GameState s;
    const FatalError missing = loadError(s, "missing.scn");
    EXPECT_EQ(missing.text, "File not found");
    EXPECT_EQ(missing.fileLine(), "missing.scn");
}

TEST(SaveGame, NamesCounterAndMessage) {
    ScratchDirectory dir;
    GameState s = sampleState(2);
    // The counter starts at 1, so the two saves take numbers 1 and 2, and afterwards it holds the
    // next number to try, 3.
    saveGame(s);
    EXPECT_EQ(s.message, "Saved as: save1.scn");
    EXPECT_EQ(s.lastSaveFile, "save1.scn");
    saveGame(s);
    EXPECT_EQ(s.message, "Saved as: save2.scn");
    EXPECT_EQ(s.saveCounter, 3);
    GameState loaded;
    loadScenario(loaded, "save2.scn");
    expectSameStoredFields(s, loaded, true);
    // Comparing the whole list also shows that saving leaves no helper file behind.
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"save1.scn", "save2.scn"}));
}

TEST(SaveGame, NeverOverwritesAndANewGameStartsAtTheFirstFreeNumber) {
    ScratchDirectory dir;
    // With 1, 2 and 4 taken, the first save must skip to 3 and the second past 4 to 5. These
    // contents are not scenarios, so a name counts as taken whatever the file holds.
    dir.write("save1.scn", "an older game");
    dir.write("save2.scn", "another one");
    dir.write("save4.scn", "and one more");
    GameState s = sampleState(2);
    saveGame(s);
    EXPECT_EQ(s.message, "Saved as: save3.scn");
    EXPECT_EQ(s.lastSaveFile, "save3.scn");
    EXPECT_EQ(s.saveCounter, 4);
    saveGame(s);
    EXPECT_EQ(s.message, "Saved as: save5.scn");
    EXPECT_EQ(s.saveCounter, 6);
    EXPECT_EQ(dir.read("save1.scn"), "an older game");
    EXPECT_EQ(dir.read("save2.scn"), "another one");
    EXPECT_EQ(dir.read("save4.scn"), "and one more");

    initNewGame(s);  // a new game counts from 1 again: the first free is 6
    saveGame(s);
    EXPECT_EQ(s.message, "Saved as: save6.scn");
    EXPECT_EQ(s.saveCounter, 7);
    EXPECT_EQ(dir.entries(), (std::vector<std::string>{"save1.scn", "save2.scn", "save3.scn", "save4.scn",
                                                       "save5.scn", "save6.scn"}));
}

TEST(SaveGame, AFailedSaveChangesNothingButTheMessage) {
    ScratchDirectory dir;
    // A working directory that no longer exists: nothing can be written.
    std::filesystem::create_directory("gone");
    std::filesystem::current_path("gone");
    // Removed by its full path while it is the current directory. Relative names can then no
    // longer be created, so the save fails without any change to permissions, which a privileged
    // user would bypass.
    std::filesystem::remove(dir.path() + "/gone");
    GameState s = sampleState(2);
    // These differ from the values of a new game, so a failed save that reset or advanced them
    // would be noticed.
    s.saveCounter = 5;
    s.lastSaveFile = "save4.scn";
    saveGame(s);
    EXPECT_EQ(s.message.rfind("Save failed: ", 0), 0u) << s.message;
    // The wording of the reason may vary between systems, so the test asks only that something
    // follows the prefix.
    EXPECT_GT(s.message.size(), std::string("Save failed: ").size());
    EXPECT_EQ(s.saveCounter, 5);
    EXPECT_EQ(s.lastSaveFile, "save4.scn");
    // Back to a directory that exists. The listing then shows that the save did not fall back to
    // the parent folder.
    std::filesystem::current_path(dir.path());
    EXPECT_TRUE(dir.entries().empty());
}

TEST(TerrainFile, ReadsNineRecords) {
    ScratchDirectory dir;
    std::string text;
    // Record t has a name line, then food t and resources 2 around a comma, then defence bonus .25
    // and colour t + 5 parted by blanks. That covers both separators and a comma inside a name.
    for (int t = 1; t <= 9; ++t)
        text += "Land, type " + std::to_string(t) + "\r\n " + std::to_string(t) + " , 2\r\n .25  " +
                std::to_string(t + 5) + "\r\n";
    dir.write("terrain.typ", text);
    GameState s;
    initConstants(s);
    loadTerrain(s);
    // Entry 0 comes from initConstants; the nine records of the file fill entries 1 to 9.
    EXPECT_EQ(s.terrain[0].name, "sea");
    EXPECT_EQ(s.terrain[3].name, "Land, type 3");
    EXPECT_EQ(s.terrain[9].food, 9.0f);
    EXPECT_EQ(s.terrain[9].resources, 2.0f);
    EXPECT_EQ(s.terrain[9].defenceBonus, 0.25f);
    EXPECT_EQ(s.terrain[9].colour, 14.0f);

    // The text is 284 bytes, so 142 remain: four whole records of 31 bytes, and the fifth up to
    // the comma after its food value.
    dir.write("terrain.typ", text.substr(0, text.size() / 2));
    GameState t;
    initConstants(t);
    try {
        loadTerrain(t);
        ADD_FAILURE() << "a short terrain file was accepted";
    } catch (const FatalError& e) {
        EXPECT_EQ(e.text, "Input past end of file");
        EXPECT_EQ(e.fileLine().rfind("terrain.typ", 0), 0u);
    }
    // Four records were complete, so an empty first name means the table is filled only once the
    // whole file has been read.
    EXPECT_EQ(t.terrain[1].name, "");  // nothing of the short file is kept
}

TEST(ScenarioFile, DamagedFilesNeverLetAValueOutsideItsTable) {
    ScratchDirectory dir;
    GameState good = sampleState(4);
    ASSERT_TRUE(writeScenario(good, "good.scn", true));
    const std::vector<std::string> ls = lines(dir.read("good.scn"));
    const char* junk[] = {" 0 ", "-1 ", " 10 ", " 99999 ", "-40000 ", " 3.5 ", " x ", "", ",,", " 1E+30 ", "human", "../x"};
    // The fixed seed repeats the same damage on each run, so a failing trial can be reproduced.
    std::mt19937 gen(12345);
    int refused = 0;
    for (int trial = 0; trial < 400; ++trial) {
        std::vector<std::string> damaged = ls;
        for (int k = 0; k < 3; ++k) {
            // The three hits of a trial may fall on the same line. About a quarter cut characters
            // out; the others, and hits on lines of three characters or fewer, replace the line
            // with junk.
            auto& line = damaged[gen() % damaged.size()];
            if (gen() % 4 == 0 && line.size() > 3) {
                // The position stays below the line's length, as erase requires, and a count that
                // runs past the end stops there.
                line.erase(gen() % line.size(), 1 + gen() % 3);
            } else {
                line = junk[gen() % std::size(junk)];
            }
        }
        // About one trial in ten also loses its tail, possibly down to an empty file.
        if (gen() % 10 == 0) damaged.resize(gen() % damaged.size());
        dir.write("damaged.scn", joinLines(damaged));
        GameState s;
        initConstants(s);
        // Both outcomes are allowed, since some junk is legal where it lands, such as human as an
        // empire's name. A trial ends in an error naming the file or has to pass the range checks
        // below.
        try {
            loadScenario(s, "damaged.scn");
        } catch (const FatalError& e) {
            ++refused;
            EXPECT_EQ(e.fileLine().rfind("damaged.scn", 0), 0u) << e.text;
            continue;
        }
        const int n = s.empireCount;
        // Checked first because n bounds the owner checks and the loops over the empire tables.
        ASSERT_GE(n, 1);
        ASSERT_LE(n, 9);
        ASSERT_GE(s.currentEmpire, 1);
        ASSERT_LE(s.currentEmpire, n);
        bool land = false;
        for (int r = 1; r <= 15; ++r)
            for (int c = 1; c <= 15; ++c) {
                const Territory& t = s.cell(r, c);
                ASSERT_TRUE(t.owner >= 0 && t.owner <= n && t.originalOwner >= 0 && t.originalOwner <= n);
                ASSERT_TRUE(t.terrain >= 0 && t.terrain <= 9);
                land = land || t.owner != 0;
            }
        ASSERT_TRUE(land);
        for (int a = 1; a <= n; ++a) {
            ASSERT_TRUE(isPlainFileName(s.emp(a).controller));
            for (int b = 1; b <= n; ++b) {
                ASSERT_TRUE(s.relation[a][b] >= 1 && s.relation[a][b] <= 5);
                ASSERT_TRUE(s.attitude[a][b] >= -1 && s.attitude[a][b] <= 1);
            }
        }
    }
    EXPECT_GT(refused, 100);  // the damage is mostly noticed
}
