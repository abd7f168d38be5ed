// The data files that ship with the game: every scenario loads and is a fair,
// connected start; the terrain table, the AI profiles, the best results and
// the title picture have the shape and ranges the game relies on.
#include "console/fatal.h"
#include "console/textfile.h"
#include "state/scenario.h"
#include "support/runner.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <set>
#include <string>

namespace {

namespace fs = std::filesystem;

// A scratch folder holding a copy of data/.
struct DataFolder {
    // Built before the constructor body runs, so the scratch folder is already current while the
    // files are copied. Bare file names in the tests then reach the copies, and a relative
    // VARDAN_DATA_DIR would be looked up in the scratch folder too.
    testsupport::ScratchDirectory dir;
    DataFolder() {
        for (const auto& entry : fs::directory_iterator(VARDAN_DATA_DIR))
            if (entry.is_regular_file()) fs::copy_file(entry.path(), fs::path(dir.path()) / entry.path().filename());
    }
};

// True for negative whole numbers as well, so callers check the range separately.
bool isWhole(float x) { return std::floor(x) == x; }

}  // namespace

TEST(ShippedData, ScenariosLoadAndEveryEmpireCanBeReached) {
    DataFolder data;
    struct Expected {
        const char* file;
        int minEmpires, maxEmpires;
    };
    for (const Expected& x : {Expected{"default.scn", 7, 9}, Expected{"duel.scn", 2, 2}, Expected{"nine.scn", 9, 9}}) {
        SCOPED_TRACE(x.file);
        GameState s;
        initConstants(s);
        loadScenario(s, x.file);
        // The terrain table must be in place before the loops, which look up food and resources by
        // each cell's terrain number.
        loadTerrain(s);
        const int n = s.empireCount;
        EXPECT_GE(n, x.minEmpires);
        EXPECT_LE(n, x.maxEmpires);
        EXPECT_EQ(s.currentEmpire, 1);
        EXPECT_EQ(s.emp(1).controller, "human");
        // A repeated name leaves the set smaller than n, which the check after the loop catches.
        std::set<std::string> names;
        float leastFood = 1e9f, mostFood = 0;
        for (int e = 1; e <= n; ++e) {
            SCOPED_TRACE(s.emp(e).name);
            names.insert(s.emp(e).name);
            // The information screens give each empire a column of eight
            // characters: a longer name runs into its neighbour's.
            EXPECT_LE(s.emp(e).name.size(), 7u) << "the name runs into the next empire's column";
            const std::string& c = s.emp(e).controller;
            if (c != "human") {
                // The name is looked up in the current directory, which is the copied data folder.
                EXPECT_TRUE(fs::exists(c)) << c << " is not shipped";
            }
            if (std::string(x.file) == "default.scn" && e > 1) {
                EXPECT_EQ(c, "default.ai");
            }
            int cells = 0, coast = 0;
            float food = 0;
            for (int r = 1; r <= 15; ++r) {
                for (int col = 1; col <= 15; ++col) {
                    const Territory& t = s.cell(r, col);
                    if (t.owner != e) continue;
                    ++cells;
                    food += s.terrain[static_cast<std::size_t>(t.terrain)].food;
                    // onMap comes first so that a cell at the edge reads nothing outside the map.
                    // The break counts a cell once however many sea neighbours it has, and
                    // diagonal neighbours do not count.
                    for (auto [dr, dc] : {std::pair{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
                        if (onMap(r + dr, col + dc) && s.cell(r + dr, col + dc).terrain == 0) {
                            ++coast;
                            break;
                        }
                }
            }
            // A coast makes every empire reachable by sea.
            EXPECT_GT(cells, 0);
            EXPECT_GT(coast, 0);
            EXPECT_GT(s.emp(e).population, 0);
            // Fair: the same treasury for all, and land that feeds alike.
            EXPECT_EQ(s.emp(e).gold, s.emp(1).gold);
            EXPECT_EQ(s.emp(e).troopsEmbarked, 0);
            leastFood = std::min(leastFood, food);
            mostFood = std::max(mostFood, food);
            for (int o = 1; o <= n; ++o) {
                EXPECT_EQ(s.relation[e][o], s.relation[o][e]);
                EXPECT_EQ(s.relation[e][o], o == e ? 5 : 2);
            }
        }
        EXPECT_EQ(names.size(), static_cast<std::size_t>(n));
        EXPECT_GT(leastFood, 0.0f);
        // If the poorest empire's land yields 20, the richest may yield at most 30.
        EXPECT_LE(mostFood, leastFood * 1.5f);
        for (int r = 1; r <= 15; ++r) {
            for (int col = 1; col <= 15; ++col) {
                const Territory& t = s.cell(r, col);
                if (t.terrain == 0) {
                    // The loader refuses negative owners, so a sum of 0 means that both are 0.
                    EXPECT_EQ(t.owner + t.originalOwner, 0) << r << "," << col;
                }
                EXPECT_EQ(t.owner, t.originalOwner);
                EXPECT_EQ(t.incomingTroops, 0);
                // The resources number of a terrain is the most mills a cell of that terrain may
                // start with.
                EXPECT_LE(t.mills, s.terrain[static_cast<std::size_t>(t.terrain)].resources);
            }
        }
    }
}

TEST(ShippedData, TerrainTable) {
    DataFolder data;
    GameState s;
    initConstants(s);
    loadTerrain(s);
    // Starting with the sea's colour makes a land type that shares it fail as a duplicate. The
    // nine types then need nine different values from 2 to 15.
    std::set<float> colours{1.0f};  // the sea's
    for (int t = 1; t <= 9; ++t) {
        const TerrainType& k = s.terrain[static_cast<std::size_t>(t)];
        SCOPED_TRACE(k.name);
        EXPECT_FALSE(k.name.empty());
        EXPECT_GT(k.food, 0.0f);
        EXPECT_TRUE(isWhole(k.resources));
        EXPECT_GE(k.resources, 0.0f);
        EXPECT_LE(k.resources, 4.0f);
        EXPECT_GE(k.defenceBonus, 0.0f);
        EXPECT_LE(k.defenceBonus, 0.6f);
        EXPECT_TRUE(isWhole(k.colour));
        EXPECT_GE(k.colour, 2.0f);  // never black, never the sea's blue
        EXPECT_LE(k.colour, 15.0f);
        EXPECT_TRUE(colours.insert(k.colour).second) << "colour used twice";
    }
}

TEST(ShippedData, AiProfilesKeepTheBoundsTheDecisionsAssume) {
    DataFolder data;
    int profiles = 0;
    for (const auto& entry : fs::directory_iterator(data.dir.path())) {
        if (entry.path().extension() != ".ai") continue;
        ++profiles;
        const std::string name = entry.path().filename().string();
        SCOPED_TRACE(name);
        TextFile f = TextFile::openRead(name);
        float v[37] = {};
        for (int k = 1; k <= 36; ++k) v[k] = f.readSingle();
        EXPECT_TRUE(f.atEnd()) << "more than 36 numbers";
        // Shares and chances are fractions.
        for (int k : {6, 9, 10, 11, 12, 13, 14, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33}) {
            EXPECT_GE(v[k], 0.0f) << "position " << k;
            EXPECT_LE(v[k], 1.0f) << "position " << k;
        }
        for (int k = 15; k <= 19; ++k) EXPECT_GE(v[k], 0.0f) << "threat weight " << k - 14;
        // The standard player's guard against an enemy covers what it sends at
        // it; the others may weigh an enemy army lower (the deployment then
        // sends at most the cell's army), never below 0.
        if (name == "default.ai") {
            EXPECT_GE(v[15], 1.0f);
        }
        EXPECT_GT(v[1] + v[2], 0.0f);
        EXPECT_GE(v[34], 0.0f);
    }
    EXPECT_GE(profiles, 3);
    EXPECT_TRUE(fs::exists("default.ai"));
}

TEST(ShippedData, BestResultsMottoAndTitlePicture) {
    DataFolder data;
    {
        TextFile f = TextFile::openRead("bestturn.txt");
        for (int e = 1; e <= 9; ++e) {
            // Fields come in file order, so the ones not checked must still be read to reach the
            // next. A record is a text, a number, a text and a text of ten characters.
            f.readString();
            EXPECT_GE(f.readSingle(), 500.0f);  // the first victories set records
            f.readString();
            EXPECT_EQ(f.readString().size(), 10u);
        }
        EXPECT_TRUE(f.atEnd());
    }
    {
        TextFile f = TextFile::openRead("motto.txt");
        int lines = 0;
        while (!f.atEnd()) {
            EXPECT_LT(f.readLine().size(), 80u);
            ++lines;
        }
        EXPECT_GT(lines, 0);
        EXPECT_LT(lines, 30);
    }
    TextFile bmp = TextFile::openBinary("vdn.bmp");
    // A row of 400 pixels at 4 bits is 200 bytes, a multiple of four that needs no padding, so 300
    // rows take 60000. The 118 bytes before them are 14 of file header, 40 of information header
    // and 16 colours of 4 bytes. A wrong size stops the test before any position is read.
    ASSERT_EQ(bmp.size(), 60118);
    // Reads a number stored lowest byte first, so 0x42 then 0x4D gives 0x4D42. Positions count
    // from 1, one more than the offsets of the BMP format: the pixel data offset at byte 10 is
    // read at 11.
    auto word = [&](long at, int bytes) {
        bmp.seek(at);
        unsigned v = 0;
        for (int i = 0; i < bytes; ++i) v |= unsigned(bmp.readByte()) << (8 * i);
        return v;
    };
    EXPECT_EQ(word(1, 2), 0x4D42u);  // "BM"
    EXPECT_EQ(word(11, 4), 118u);    // pixel data offset
    EXPECT_EQ(word(15, 4), 40u);     // information header
    EXPECT_EQ(word(19, 4), 400u);
    EXPECT_EQ(word(23, 4), 300u);
    EXPECT_EQ(word(29, 2), 4u);      // bits per pixel
    EXPECT_EQ(word(31, 4), 0u);      // uncompressed
}
