// Every file the game writes reads back to the values written: random saves
// with every text a scenario may hold, random best results with every text
// their reader may give, and the texts that cannot be stored refused on
// reading, naming the file and the value.
#include "console/fatal.h"
#include "console/numbers.h"
#include "console/textfile.h"
#include "state/best_results.h"
#include "state/scenario.h"
#include "support/runner.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace {

using testsupport::ScratchDirectory;

struct Draw {
    std::mt19937 rng;
    explicit Draw(unsigned seed) : rng(seed) {}
    int between(int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); }
    bool chance(double p) { return std::bernoulli_distribution(p)(rng); }
    // A text of up to `max` bytes, each any byte but those in `banned`,
    // favouring the ones that trouble readers: blanks, commas, quotes, tabs.
    std::string text(int max, const std::string& banned) {
        static const std::string tricky = " ,\"\t\r\n#\\'x\x1a";
        std::string s;
        const int n = between(0, chance(0.1) ? max : std::min(max, 24));
        while (static_cast<int>(s.size()) < n) {
            const char c = chance(0.4) ? tricky[static_cast<std::size_t>(between(0, int(tricky.size()) - 1))]
                                       : static_cast<char>(between(0, 255));
            if (banned.find(c) == std::string::npos) s += c;
        }
        return s;
    }
    // A single as the files hold it: the value of its printed form.
    float single() {
        float x;
        switch (between(0, 4)) {
        case 0: x = 0; break;
        case 1: x = static_cast<float>(between(-100000, 100000)) / 1000.0f; break;
        case 2: x = std::ldexp(static_cast<float>(between(1, 1 << 23)), between(-140, 104)); break;
        case 3: x = -std::ldexp(static_cast<float>(between(1, 1 << 23)), between(-140, 104)); break;
        default: x = std::uniform_real_distribution<float>(0, 1)(rng); break;
        }
        return parseSingle(formatNumber(x));
    }
    std::int16_t int16() { return static_cast<std::int16_t>(between(-32768, 32767)); }
};

// Bytes no name read as a whole line can hold (the line end, the DOS end of
// file), and the double quote the best results cannot keep.
const std::string kNotInNames = std::string("\r\n\x1a\"", 4);

// A controller as the scenario reader takes it: a plain file name that reads
// back as written (no comma, line end, quote or leading blank).
std::string controller(Draw& d) {
    if (d.chance(0.3)) return "human";
    for (;;) {
        std::string c = d.text(255, std::string("/\\\0,\r\n\"\x1a", 8));
        if (isPlainFileName(c) && c[0] != ' ') return c;
    }
}

GameState randomState(Draw& d) {
    GameState s;
    initConstants(s);
    initNewGame(s);
    const int n = d.between(1, kMaxEmpires);
    s.empireCount = static_cast<std::int16_t>(n);
    s.currentEmpire = static_cast<std::int16_t>(d.between(1, n));
    s.turn = d.int16();
    for (int k = 1; k <= kScienceFields; ++k) s.investment[k] = static_cast<std::int32_t>(d.rng());
    for (int e = 1; e <= n; ++e) {
        Empire& em = s.emp(e);
        em.name = d.text(static_cast<int>(kMaxNameLength), kNotInNames);
        em.controller = controller(d);
        em.population = static_cast<std::int32_t>(d.rng());
        em.gold = static_cast<std::int32_t>(d.rng());
        em.ships = d.int16();
        em.troopsAtSea = d.int16();
        em.troopsEmbarked = d.int16();
        em.taxRate = d.single();
        em.trust = d.single();
        for (int k = 1; k <= kScienceFields; ++k) em.science[k] = d.single();
        for (int b = 1; b <= n; ++b) {
            s.relation[e][b] = static_cast<std::int16_t>(d.between(1, 5));
            s.attitude[e][b] = static_cast<std::int16_t>(d.between(-1, 1));
        }
    }
    for (int r = 1; r <= kMapSize; ++r)
        for (int c = 1; c <= kMapSize; ++c) {
            Territory& t = s.cell(r, c);
            t.owner = static_cast<std::int16_t>(d.between(0, n));
            t.originalOwner = static_cast<std::int16_t>(d.between(0, n));
            t.terrain = static_cast<std::int16_t>(d.between(0, 9));
            t.forts = d.int16();
            t.churches = d.int16();
            t.universities = d.int16();
            t.mills = d.int16();
            t.army = d.int16();
            t.incomingTroops = d.int16();
        }
    s.cell(8, 8).owner = 1;
    return s;
}

void expectSameStored(const GameState& a, const GameState& b) {
    ASSERT_EQ(a.empireCount, b.empireCount);
    EXPECT_EQ(a.currentEmpire, b.currentEmpire);
    EXPECT_EQ(a.turn, b.turn);
    EXPECT_EQ(a.investment, b.investment);
    for (int e = 1; e <= a.empireCount; ++e) {
        const Empire& x = a.emp(e);
        const Empire& y = b.emp(e);
        EXPECT_EQ(x.name, y.name) << "empire " << e;
        EXPECT_EQ(x.controller, y.controller) << "empire " << e;
        EXPECT_EQ(x.population, y.population);
        EXPECT_EQ(x.gold, y.gold);
        EXPECT_EQ(x.ships, y.ships);
        EXPECT_EQ(x.troopsAtSea, y.troopsAtSea);
        EXPECT_EQ(x.troopsEmbarked, y.troopsEmbarked);
        EXPECT_EQ(x.taxRate, y.taxRate);
        EXPECT_EQ(x.trust, y.trust);
        EXPECT_EQ(x.science, y.science);
        for (int o = 1; o <= a.empireCount; ++o) {
            EXPECT_EQ(a.relation[e][o], b.relation[e][o]);
            EXPECT_EQ(a.attitude[e][o], b.attitude[e][o]);
        }
    }
    for (int r = 1; r <= kMapSize; ++r)
        for (int c = 1; c <= kMapSize; ++c)
            for (int k = 1; k <= 9; ++k)
                EXPECT_EQ(mapLayer(a.cell(r, c), k), mapLayer(b.cell(r, c), k)) << r << "," << c << " layer " << k;
}

}  // namespace

TEST(RoundTrip, RandomSavesWithEveryAllowedTextReadBackTheSame) {
    ScratchDirectory dir;
    Draw d(19);
    for (int round = 0; round < 200; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        const GameState original = randomState(d);
        ASSERT_TRUE(writeScenario(original, "round.scn", true));
        GameState loaded;
        initConstants(loaded);
        ASSERT_NO_THROW(loadScenario(loaded, "round.scn")) << dir.read("round.scn").substr(0, 2000);
        expectSameStored(original, loaded);
        // and the save of what was read is the same file
        ASSERT_TRUE(writeScenario(loaded, "again.scn", true));
        ASSERT_EQ(dir.read("again.scn"), dir.read("round.scn"));
        if (HasFailure()) break;
    }
}

TEST(RoundTrip, RandomBestResultsWithEveryTextTheirReaderGivesReadBackTheSame) {
    ScratchDirectory dir;
    Draw d(1998);
    for (int round = 0; round < 300; ++round) {
        SCOPED_TRACE("round " + std::to_string(round));
        // The texts an entry may hold: a scenario's name or controller, the
        // date, or what readString() took from an earlier file (a quoted
        // field: anything but a quote; an unquoted one: no comma or line end,
        // no leading blank, and then it may hold quotes).
        auto anyText = [&d]() {
            if (d.chance(0.5)) return d.text(255, std::string("\"\x1a", 2));
            std::string t = d.text(255, std::string(",\r\n\x1a", 4));
            while (!t.empty() && (t[0] == ' ' || t[0] == '"')) t.erase(0, 1);
            return t;
        };
        std::vector<BestResult> entries(static_cast<std::size_t>(d.between(1, kMaxEmpires)));
        for (BestResult& b : entries) {
            b.name = anyText();
            b.turns = d.single();
            b.controller = anyText();
            b.date = anyText();
        }
        {
            TextFile out = TextFile::create("bestturn.txt");
            for (const BestResult& b : entries) writeBestResult(out, b);
            ASSERT_TRUE(out.commit(true));
        }
        TextFile in = TextFile::openRead("bestturn.txt");
        for (const BestResult& b : entries) {
            const BestResult r = readBestResult(in);
            EXPECT_EQ(r.name, b.name);
            EXPECT_EQ(r.turns, b.turns);
            EXPECT_EQ(r.controller, b.controller);
            EXPECT_EQ(r.date, b.date);
        }
        if (HasFailure()) break;
    }
}

// The entries the victory screen writes for an ordinary record stay in the
// victory screen's own form, byte for byte.
TEST(RoundTrip, AnOrdinaryEntryIsWrittenInTheVictoryScreensForm) {
    ScratchDirectory dir;
    {
        TextFile out = TextFile::create("bestturn.txt");
        writeBestResult(out, BestResult{"Saxony, the Old", 12, "human", "03-15-1998"});
        writeBestResult(out, BestResult{"", 1.5f, "default.ai", "01-01-2000"});
        ASSERT_TRUE(out.commit(true));
    }
    EXPECT_EQ(dir.read("bestturn.txt"),
              "\"Saxony, the Old\",12,\"human\",\"03-15-1998\"\r\n\"\",1.5,\"default.ai\",\"01-01-2000\"\r\n");
}

// Texts that no file of the game could store faithfully are refused where they
// are first read, naming the file and the value, like any other bad value.
TEST(RoundTrip, TextsThatCannotBeStoredAreRefusedNamingFileAndValue) {
    ScratchDirectory dir;
    GameState base = [] {
        Draw d(5);
        GameState s = randomState(d);
        s.empireCount = 1;
        s.currentEmpire = 1;
        for (int r = 1; r <= kMapSize; ++r)
            for (int c = 1; c <= kMapSize; ++c) s.cell(r, c).owner = s.cell(r, c).originalOwner = 0;
        s.cell(8, 8).owner = 1;
        s.emp(1).name = "Name";
        s.emp(1).controller = "default.ai";
        return s;
    }();
    ASSERT_TRUE(writeScenario(base, "base.scn", true));
    const std::string text = dir.read("base.scn");
    // The name is line 10 (value 10), the controller line 11 (value 11).
    auto withLine = [&text](int line, const std::string& with) {
        std::size_t at = 0;
        for (int k = 1; k < line; ++k) at = text.find('\n', at) + 1;
        return text.substr(0, at) + with + text.substr(text.find('\r', at));
    };
    struct Case {
        int line;
        std::string written;
        std::string error;
    };
    const std::vector<Case> cases = {
        {11, "\"def,ault.ai\"", "Controller is not a plain file name"},    // would be saved unquoted
        {11, "\" default.ai\"", "Controller is not a plain file name"},    // its blank lost on reading
        {11, "\"def\r\nault.ai\"", "Controller is not a plain file name"}, // a line end in quotes
        {11, "de\"f.ai", "Controller is not a plain file name"},           // no quoted field holds it
        {11, std::string(256, 'c'), "Controller is not a plain file name"},
        {10, "x\",1,\"y", "Name holds a double quote"},                   // would forge a record
        {10, std::string(256, 'n'), "Name too long"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.written.substr(0, 40));
        dir.write("bad.scn", withLine(c.line, c.written));
        GameState s;
        initConstants(s);
        try {
            loadScenario(s, "bad.scn");
            ADD_FAILURE() << "accepted";
        } catch (const FatalError& e) {
            EXPECT_EQ(e.text, c.error);
            EXPECT_EQ(e.fileLine(), "bad.scn: value " + std::to_string(c.line));
        }
    }
    // The longest allowed texts still read.
    dir.write("long.scn", withLine(11, std::string(255, 'c')));
    GameState s;
    initConstants(s);
    EXPECT_NO_THROW(loadScenario(s, "long.scn"));
    dir.write("long.scn", withLine(10, std::string(254, ',') + "\t"));
    EXPECT_NO_THROW(loadScenario(s, "long.scn"));
}
