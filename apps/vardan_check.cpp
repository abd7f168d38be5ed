// vardan-check: checks the game's data files before the game meets them.
//
//   vardan-check [--kind scenario|terrain|ai|best|help|motto|picture] FILE...
//
// Each file is read with the game's own reader (loadScenario, loadTerrain,
// loadAiProfile, readBestResult), so a file it calls good is a file the game
// reads, and a file it calls bad is one the game would stop on. What is wrong
// is said the way a compiler says it: file, line, the value's number, the
// field that value fills and what that field takes. A good file gets a
// summary of what it holds, and warnings for what the game reads without
// complaint but is most likely a slip (a word where a number belongs reads as
// 0; an AI share above 1) or shows badly (a name longer than the 7 columns
// the screens give it, bytes outside printable ASCII, a terrain colour that
// does not show on black). A controller whose profile is not beside the
// scenario is an error: the game stops on it at that empire's first turn.
// Help texts, the motto and the title picture are checked for what the
// screen makes of them. Bytes of a file that are not printable are shown
// escaped (\xHH), never sent raw to the terminal.
//
// The kind comes from the name (*.scn, *.typ, *.ai, bestturn.txt) unless
// --kind says otherwise (it applies to the files after it).
// Exit status: 0 every file good, 1 some file bad, 2 wrong usage.
#include "ai/ai.h"
#include "check_report.h"
#include "desktop/command_line.h"
#include "console/fatal.h"
#include "console/numbers.h"
#include "console/textfile.h"
#include "state/best_results.h"
#include "state/scenario.h"
#include "state/state.h"

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <regex>
#include <string>
#include <vector>

namespace {

// Checks data files by letting the game's own readers load them and then judging what they hold.
// main works out a kind for each file, gives the file a fresh Report and calls the checker for
// that kind. For the four kinds made of values, a layout function lists the values in file order,
// and a value's number is its position in that list counted from 1. When the reader refuses a
// file, explain looks the failing number up in the layout; otherwise lint walks the file again
// beside the same layout, and a summary follows. The exit status depends on errors alone, not on
// warnings or notes.
enum class Kind { Scenario, Terrain, Ai, Best, Help, Motto, Picture };

const char* kindName(Kind k) {
    switch (k) {
    case Kind::Scenario: return "scenario";
    case Kind::Terrain: return "terrain table";
    case Kind::Ai: return "AI profile";
    case Kind::Best: return "best results";
    case Kind::Help: return "help text";
    case Kind::Motto: return "motto";
    case Kind::Picture: return "title picture";
    }
    return "";
}

// --- What each value of a file is ----------------------------------------------

enum class Read { Line, String, Int16, Int32, Single };

// Both ends belong to the range. Doubles hold the limits of a 32-bit integer exactly, so one type
// serves whole numbers and fractions.
struct Range {
    double lo, hi;
    const char* why;  // what lies outside, said to the author ("" for none)
};

// One value of a file. `enforced` is used only to word the reader's refusal in explain; `sensible`
// and `usual` are tested by lint on a file the reader has accepted. Moving a range from one to the
// other changes the message, not what the game accepts.
struct Item {
    Read read;
    std::string field;
    std::optional<Range> enforced;  // the reader refuses values outside
    std::optional<Range> sensible;  // the reader takes them, a warning is due
    // Inside the sensible range but outside this one the game still plays
    // safely, though not as the formulas meant: a note is due.
    std::optional<Range> usual = {};
};

std::string rangeText(Read r) {
    switch (r) {
    case Read::Int16: return "a whole number from -32768 to 32767";
    case Read::Int32: return "a whole number from -2147483648 to 2147483647";
    case Read::Single: return "a number of at most about 3.4E+38 in size";
    case Read::Line: return "a whole line of text";
    case Read::String: return "a text without commas";
    }
    return "";
}

// %g keeps six significant digits and drops trailing zeros: 0.25 stays 0.25 and 32767 stays whole,
// but 2147483647 comes out as 2.14748e+09.
std::string numberText(double v) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%g", v);
    return buf;
}

std::string rangeText(const Range& r) {
    std::string t = numberText(r.lo) + " to " + numberText(r.hi);
    // `why` is read without a null check, so a range without a reason needs "" there. Range{1, 9,
    // ""} gives just "1 to 9".
    if (r.why[0]) t += std::string(" (") + r.why + ")";
    return t;
}

// Entry 0 is blank so that the game's numbers, which start at 1, index the table directly. It
// needs a name for each number up to kScienceFields.
const char* const kFieldNames[] = {"", "agriculture", "industry", "trade", "sailing", "military", "medicine"};
const char* const kLayerNames[] = {"",         "owner",    "original owner", "terrain", "forts",
                                   "churches", "universities", "mills",      "army",    "incoming troops"};

// The order has to follow the scenario reader exactly, because messages find a field by its
// position alone. With six science fields the head is 9 values and each empire takes 15 + 2n; two
// empires make 9 + 2 * 19 = 47 values before the map.
std::vector<Item> scenarioLayout(int n) {
    std::vector<Item> v;
    v.push_back({Read::Int16, "number of empires", Range{1, 9, ""}, {}});
    // A count outside the limits cannot size the rest, so the layout stops at its first item.
    // checkScenario recognises this by the size of 1.
    if (n < 1 || n > kMaxEmpires) return v;
    v.push_back({Read::Int16, "current empire", Range{1, double(n), "an empire of the file"}, {}});
    v.push_back({Read::Int16, "turn", {}, Range{1, 32767, "turns count from 1"}});
    for (int k = 1; k <= kScienceFields; ++k)
        v.push_back({Read::Int32, std::string("investment in ") + kFieldNames[k] + " this turn", {}, {}});
    for (int e = 1; e <= n; ++e) {
        const std::string p = "empire " + std::to_string(e) + ": ";
        // The name is a whole line and may contain commas, while the controller is a text that a
        // comma ends. Swapping the two read types would put the values after them out of step.
        v.push_back({Read::Line, p + "name", {}, {}});
        v.push_back({Read::String, p + "controller (\"human\" or a profile file name)", {}, {}});
        v.push_back({Read::Int32, p + "population", {}, Range{0, 2147483647, "no negative population"}});
        v.push_back({Read::Int32, p + "gold", {}, {}});
        v.push_back({Read::Int16, p + "ships", {}, Range{0, 32767, "no negative fleet"}});
        v.push_back({Read::Int16, p + "troops at sea", {}, Range{0, 32767, ""}});
        v.push_back({Read::Int16, p + "troops embarked this turn", {}, Range{0, 32767, ""}});
        v.push_back({Read::Single, p + "tax rate", {}, Range{0, 1, "a fraction: .15 is 15 %"}});
        v.push_back({Read::Single, p + "trust", {}, Range{0, 1, "a fraction"}});
        for (int k = 1; k <= kScienceFields; ++k)
            v.push_back({Read::Single, p + "science level of " + kFieldNames[k], {}, Range{0, 1000, ""}});
        // The row covers all n empires, the empire itself included, so each empire has n relations
        // followed by n attitudes.
        for (int b = 1; b <= n; ++b)
            v.push_back({Read::Int16, p + "relation with empire " + std::to_string(b),
                         Range{1, 5, "1 war, 2 neutrality, 3 trade, 4 friendship, 5 alliance"}, {}});
        for (int b = 1; b <= n; ++b)
            v.push_back({Read::Int16, p + "attitude toward empire " + std::to_string(b),
                         Range{-1, 1, "-1 hostile, 0 indifferent, 1 friendly"}, {}});
    }
    // Layers are outermost, then rows, then columns. On a 15 x 15 map with 47 values before it,
    // layer 3, row 2, column 4 is value 47 + 2 * 225 + 15 + 4 = 516.
    for (int k = 1; k <= 9; ++k)
        for (int r = 1; r <= kMapSize; ++r)
            for (int c = 1; c <= kMapSize; ++c) {
                Item it{Read::Int16,
                        std::string("map layer ") + std::to_string(k) + " (" + kLayerNames[k] + "), row " +
                            std::to_string(r) + ", column " + std::to_string(c),
                        {},
                        {}};
                // Owners and terrain are refused outside their range, and the limit for owners
                // moves with the number of empires. The counts in layers 4 to 9 are only warned
                // about, which in practice means negative ones, as the upper limit is that of the
                // 16-bit type.
                if (k <= 2) it.enforced = Range{0, double(n), "0 nobody, else an empire of the file"};
                else if (k == 3) it.enforced = Range{0, 9, "0 sea, 1 to 9 the types of terrain.typ"};
                else it.sensible = Range{0, 32767, "a count"};
                v.push_back(it);
            }
    return v;
}

// Five values for each of nine terrains, so value v belongs to terrain (v - 1) / 5 + 1: value 23
// is the third value of terrain 5, its resources.
std::vector<Item> terrainLayout() {
    std::vector<Item> v;
    for (int t = 1; t <= 9; ++t) {
        const std::string p = "terrain " + std::to_string(t) + ": ";
        v.push_back({Read::Line, p + "name", {}, {}});
        v.push_back({Read::Single, p + "food value", {}, Range{0, 100, ""}});
        v.push_back({Read::Single, p + "resources", {}, Range{0, 100, ""}});
        v.push_back({Read::Single, p + "defence bonus", {}, Range{0, 10, "a fraction: .5 is +50 %"}});
        v.push_back({Read::Single, p + "map colour", {}, Range{0, 15, "a colour number 0 to 15"}});
    }
    return v;
}

// The order is that of the numbers in a profile: 14 single ones, 5 threat weights, 7 shares and
// chances, the research shares, and 4 more, which makes 36 with six science fields. No range is
// enforced here, so what lies outside gives a warning or a note.
std::vector<Item> aiLayout() {
    const Range share{0, 1, "a share or chance: a fraction 0 to 1"};
    const Range weight{0, 100, "a weight, not negative"};
    const char* relation[] = {"", "war", "neutrality", "trade", "friendship", "alliance"};
    std::vector<Item> v = {
        {Read::Single, "foodWeight", {}, weight},
        {Read::Single, "resourceWeight", {}, weight},
        {Read::Single, "lostLandWeight", {}, Range{0, 1, "above 1 makes a lost province's holder cost less than nothing"}},
        {Read::Single, "indirectRelationWeight", {}, weight},
        {Read::Single, "attackCostScale", {}, Range{0, 100, "the attack cost factor is this + 1"}},
        {Read::Single, "attackCostSpread", {}, Range{0, 1, "a fraction: above 1 makes costs negative"}},
        {Read::Single, "distrustWeight", {}, Range{0, 1, "a fraction"}},
        {Read::Single, "overseasPenalty", {}, weight},
        {Read::Single, "hostilityTrust", {}, Range{0, 1, "a trust level"}},
        {Read::Single, "tradeProposalRate", {}, share},
        {Read::Single, "friendshipProposalRate", {}, share},
        {Read::Single, "allianceProposalRate", {}, share},
        {Read::Single, "moraleFloorFactor", {}, share},
        {Read::Single, "minimumTaxRate", {}, Range{0, 0.25, "a tax rate; the tax search goes up to .25"}},
    };
    // Only level 1 has a `usual` range inside the sensible one. A threatWeight[1] of 0.5 passes 0
    // to 100 but misses 1 to 100 and gets a note; -1 misses the sensible range and gets the
    // warning alone.
    for (int level = 1; level <= 5; ++level)
        v.push_back({Read::Single, std::string("threatWeight[") + std::to_string(level) + "] (" + relation[level] + ")",
                     {}, weight,
                     level == 1 ? std::optional<Range>(Range{1, 100, "below 1 an attack would send more of the "
                                                                     "guard than stands in its cell; it is capped at "
                                                                     "the cell's army"})
                                : std::nullopt});
    for (const char* f : {"warBudgetShare", "peaceBudgetShare", "developmentChance", "churchShare", "millShare",
                          "shipShare", "universityChance"})
        v.push_back({Read::Single, f, {}, share});
    for (int s = 1; s <= kScienceFields; ++s)
        v.push_back({Read::Single, std::string("researchShare[") + std::to_string(s) + "] (" + kFieldNames[s] + ")",
                     {}, share});
    v.push_back({Read::Single, "navalReluctance", {}, share});
    v.push_back({Read::Single, "upkeepHorizon", {}, Range{0, 100, "a number of turns"}});
    v.push_back({Read::Single, "dominanceOverOwn", {}, Range{1, 100, "a multiple; below 1 a weaker empire counts as dominant"}});
    v.push_back({Read::Single, "dominanceOverAverage", {}, Range{1, 100, "a multiple; below 1 a weaker empire counts as dominant"}});
    return v;
}

// Four values an entry, so entry e starts at value 4 * (e - 1) + 1; value 10 is the turns of entry
// 3.
std::vector<Item> bestLayout(int entries) {
    std::vector<Item> v;
    for (int e = 1; e <= entries; ++e) {
        const std::string p = "entry " + std::to_string(e) + " (empire slot " + std::to_string(e) + "): ";
        v.push_back({Read::String, p + "record holder's name", {}, {}});
        v.push_back({Read::Single, p + "turns", {}, Range{1, 1e9, ""}});
        v.push_back({Read::String, p + "controller", {}, {}});
        v.push_back({Read::String, p + "date (MM-DD-YYYY)", {}, {}});
    }
    return v;
}

// --- Reporting ---------------------------------------------------------------------

using check::Report;

std::string inQuotes(const std::string& s) { return "\"" + s + "\""; }

// Numbers count from 1, hence the shift by one. In the terrain table 7 becomes "value 7 (terrain
// 2: food value)"; a number outside the layout is given without a field name.
std::string valueName(const std::vector<Item>& layout, int value) {
    std::string t = "value " + std::to_string(value);
    if (value >= 1 && value <= static_cast<int>(layout.size()))
        t += " (" + layout[static_cast<std::size_t>(value - 1)].field + ")";
    return t;
}

// Turns the game reader's failure into what the author needs to mend it.
void explain(Report& rep, const FatalError& e, const std::vector<Item>& layout, const std::string& whatHolds) {
    // The pointer stays null when the failure has no value number or one beyond the layout, which
    // is why each use below tests it first.
    const Item* item = e.value >= 1 && e.value <= static_cast<int>(layout.size())
                           ? &layout[static_cast<std::size_t>(e.value - 1)]
                           : nullptr;
    // The cases are told apart by the exact text of the reader's message, so a change of wording
    // there has to be made here too. This one comes first because the value it names was never
    // read, and there is no text of it to quote.
    if (e.text == "Input past end of file") {
        std::string t = "the file ends";
        t += e.line > 0 ? " after line " + std::to_string(e.line) : " before its first value";
        t += ", but " + valueName(layout, e.value) + " is still to come";
        if (!whatHolds.empty()) t += "; " + whatHolds;
        rep.error(e.line, t + " (the game stops with \"Input past end of file\")");
        return;
    }
    // Value 0 marks a failure that belongs to no single value. The file is added only when it
    // differs from the one being reported, whose name already opens the line.
    if (e.value == 0) {
        rep.error(0, e.text + (e.file.empty() || e.file == rep.file ? "" : " (" + e.file + ")"));
        return;
    }
    std::string t = valueName(layout, e.value) + ": " + inQuotes(e.valueText);
    if (e.text == "Overflow") {
        t += " does not fit";
        if (item) t += "; the field takes " + rangeText(item->read);
    } else if (e.text == "Controller is not a plain file name") {
        t += " is not a plain file name: a controller is \"human\" or the name of a profile file beside the "
             "scenario, without '/' or '\\'";
    } else {
        // An enforced range explains a refusal better than the reader's short message, so the
        // message is used only where the field has none.
        if (item && item->enforced)
            t += " is outside the allowed " + rangeText(*item->enforced);
        else
            t += ": " + e.text;
    }
    rep.error(e.line, t + " (the game stops with \"" + e.text + "\")");
}

// Reads the file again value by value, as the game's reader just did, and
// warns about what it took without complaint but an author hardly meant.
void lint(Report& rep, const std::vector<Item>& layout, bool warnExtra) {
    // Accepts an optional sign, digits with or without a point, and an exponent written with E or
    // D: "12.", ".5" and "1D3" pass, "12abc" does not, as the whole text must match. Static, so
    // the pattern is built once for all files.
    static const std::regex number(R"([+-]?([0-9]+\.?[0-9]*|\.[0-9]+)([EeDd][+-]?[0-9]+)?)");
    // Opens the path as it was given, so the working directory must be the one the program was
    // started in; checkAi restores it before coming here.
    TextFile f = TextFile::openRead(rep.file);
    int value = 0;
    for (const Item& item : layout) {
        ++value;
        // Texts are read and dropped: they have no range, but skipping the read would shift every
        // value after them.
        if (item.read == Read::Line) {
            f.readLine();
            continue;
        }
        if (item.read == Read::String) {
            f.readString();
            continue;
        }
        const std::string text = f.readNumberText();
        // Asked for right after the read, so that a message points at the line of this value and
        // not of a later one.
        const int line = f.lastLine();
        // The value goes on to the range check as well. A word in place of the turn number reads
        // as 0 and gets two warnings, one for the word and one for being below 1.
        if (!std::regex_match(text, number)) {
            const double v = parseNumber(text);
            rep.warning(line, valueName(layout, value) + ": " +
                                  (text.empty() ? std::string("empty (two commas in a row?)")
                                                : inQuotes(text) + " is not a number") +
                                  "; the game reads it as " + numberText(v));
        }
        // Compares what the game ends up holding, not the text: single precision for fractions,
        // rounding for whole numbers. In the default rounding mode a half goes to the even
        // neighbour, so 2.5 counts as 2, and -0.4 becomes a zero that passes a lower limit of 0.
        const double v = item.read == Read::Single ? double(parseSingle(text)) : std::nearbyint(parseNumber(text));
        // Written as "not inside" rather than "below or above", because every comparison with a
        // NaN is false and such a value would otherwise pass.
        if (item.sensible && !(v >= item.sensible->lo && v <= item.sensible->hi))
            rep.warning(line, valueName(layout, value) + ": " + numberText(v) + " is outside the sensible " +
                                  rangeText(*item.sensible));
        else if (item.usual && !(v >= item.usual->lo && v <= item.usual->hi))
            rep.say(line, "note", valueName(layout, value) + ": " + numberText(v) + " is outside the usual " +
                                      rangeText(*item.usual));
    }
    // Only checkAi asks for this. If what remains yields an empty text, there is nothing to warn
    // about.
    if (warnExtra && !f.atEnd()) {
        const std::string text = f.readNumberText();
        if (!text.empty())
            rep.warning(f.lastLine(), "more values follow value " + std::to_string(layout.size()) + ", from " +
                                          inQuotes(text) + " on; the game never reads them");
    }
}

std::string directoryOf(const std::string& file) {
    const std::filesystem::path p(file);
    // A bare file name has no parent path; "." keeps the joined paths below in the working
    // directory.
    return p.has_parent_path() ? p.parent_path().string() : std::string(".");
}

// --- The four kinds -------------------------------------------------------------

void checkScenario(Report& rep) {
    GameState s;
    try {
        loadScenario(s, rep.file);
    } catch (const FatalError& e) {
        // The number of empires decides the layout; read it alone for the message.
        int n = 0;
        // The failed load may have stopped anywhere, so the state it was filling is not used. If
        // the count cannot be read either, n stays 0 and the layout shrinks to its first item.
        try {
            n = TextFile::openRead(rep.file).readInt16();
        } catch (const FatalError&) {
        }
        const auto layout = scenarioLayout(n);
        std::string holds;
        // A layout of one item means the count is unusable, and a total built on it would mislead.
        // The 2025 is nine layers of 15 x 15 cells and is written out here, so it has to change
        // with the map size; two empires give 2072 values, 47 of them before the map.
        if (layout.size() > 1)
            holds = "a scenario of " + std::to_string(n) + " empires holds " + std::to_string(layout.size()) +
                    " values (" + std::to_string(layout.size() - 2025) + " before the map, 2025 in the map)";
        explain(rep, e, layout, holds);
        return;
    }
    const int n = s.empireCount;
    lint(rep, scenarioLayout(n), false);
    // Slot 0 collects the cells nobody owns. The owners can be used as indexes because the load
    // has already refused those outside 0 to the number of empires.
    std::array<int, kMaxEmpires + 1> land{}, army{};
    int freeLand = 0;
    for (int r = 1; r <= kMapSize; ++r)
        for (int c = 1; c <= kMapSize; ++c) {
            const Territory& t = s.cell(r, c);
            land[static_cast<std::size_t>(t.owner)] += 1;
            // Unowned sea is ordinary and not counted; only a cell that has a terrain but no owner
            // is.
            if (t.owner == 0 && t.terrain != 0) ++freeLand;
            // The sum is an int because it can outgrow the 16-bit cells: 225 cells of 32767 make
            // 7372575.
            army[static_cast<std::size_t>(t.owner)] += t.army;
            if (t.owner != 0 && t.terrain == 0)
                rep.warning(0, "row " + std::to_string(r) + ", column " + std::to_string(c) + " is sea (terrain 0) "
                               "but owned by empire " + std::to_string(t.owner));
        }
    if (freeLand > 0)
        rep.say(0, "note", std::to_string(freeLand) + " land cell" + (freeLand == 1 ? " has" : "s have") +
                               " no owner: no army can enter " + (freeLand == 1 ? "it" : "them"));
    // The companion files are looked for beside the scenario and not in the working directory, so
    // the result does not depend on where the checker is started.
    const std::string dir = directoryOf(rep.file);
    for (int e = 1; e <= n; ++e) {
        const Empire& em = s.emp(e);
        if (land[static_cast<std::size_t>(e)] == 0)
            rep.warning(0, "empire " + std::to_string(e) + " (" + em.name + ") owns no land: it is out from the start");
        // The comparison is exact: anything other than "human" in lower case is looked up as a
        // file name. This is an error and not a warning, so it also withholds the summary.
        if (em.controller != "human" &&
            !std::filesystem::exists(std::filesystem::path(dir) / em.controller))
            rep.error(0, "empire " + std::to_string(e) + "'s controller " + inQuotes(em.controller) +
                             " is not a file beside the scenario: the game stops with \"File not found\" "
                             "at that empire's first computer turn");
        // Length is counted in bytes against the 7 columns: "Bohemia" fits, "Burgundy" with 8 gets
        // the warning.
        check::checkName(rep, 0, "empire " + std::to_string(e) + "'s name", em.name, check::kNameRoom);
    }
    if (!std::filesystem::exists(std::filesystem::path(dir) / "default.ai"))
        rep.warning(0, "no default.ai beside the scenario: control selection and a fallen human empire need it");
    // What the game reads right after the scenario, from the same folder.
    for (const char* needed : {"terrain.typ", "bestturn.txt"})
        if (!std::filesystem::exists(std::filesystem::path(dir) / needed))
            rep.warning(0, std::string("no ") + needed + " beside the scenario: the game stops with \"File not "
                           "found\" right after loading it");
    // The load succeeded, so an error at this point comes from a controller without its file.
    // Warnings alone still let the file be called good.
    if (rep.errors) return;
    std::printf("%s: good: scenario of %d empires, turn %d, empire %d to move\n", check::escaped(rep.file).c_str(), n, s.turn,
                s.currentEmpire);
    // The widths repeat those of the rows below and have to change with them. They are minimum
    // widths, so a longer name pushes its row to the right instead of being cut.
    std::printf("  %-2s %-16s %-14s %5s %6s %11s %11s\n", "#", "empire", "controller", "land", "army", "population",
                "gold");
    for (int e = 1; e <= n; ++e) {
        const Empire& em = s.emp(e);
        std::printf("  %-2d %-16s %-14s %5d %6d %11d %11d\n", e, check::escaped(em.name).c_str(),
                    check::escaped(em.controller).c_str(),
                    land[static_cast<std::size_t>(e)], army[static_cast<std::size_t>(e)], em.population, em.gold);
    }
    std::printf("  unowned land and sea: %d of %d cells\n", land[0], kMapSize * kMapSize);
}

void checkTerrain(Report& rep) {
    GameState s;
    // This layout does not depend on the file, so it is built before the load and serves both the
    // refusal and the lint.
    const auto layout = terrainLayout();
    try {
        loadTerrain(s, rep.file);
    } catch (const FatalError& e) {
        explain(rep, e, layout, "a terrain table holds 9 records of a name line and four numbers, 45 values");
        return;
    }
    lint(rep, layout, false);
    for (int t = 1; t <= 9; ++t) {
        const TerrainType& tt = s.terrain[static_cast<std::size_t>(t)];
        // Room 0 switches the length check off, leaving only the one for bytes outside printable
        // ASCII.
        check::checkName(rep, 0, "terrain " + std::to_string(t) + "'s name", tt.name, 0);
        // The colour is stored as a fraction and judged by its nearest whole number: 1.4 counts as
        // 1 and is warned about, 1.5 becomes 2 and is not.
        const long colour = std::lround(double(tt.colour));
        if (colour == 0 || colour == 1)
            rep.warning(0, "terrain " + std::to_string(t) + " (" + tt.name + ") has map colour " +
                               std::to_string(colour) + (colour == 0 ? " (black)" : " (dark blue)") +
                               ": its cells hardly show on the black screen");
    }
    // Needs no test for errors: a refused table has returned above, and the checks in between only
    // warn.
    std::printf("%s: good: terrain table of 9 types\n", check::escaped(rep.file).c_str());
    std::printf("  %-2s %-16s %6s %10s %8s %7s\n", "#", "terrain", "food", "resources", "defence", "colour");
    for (int t = 1; t <= 9; ++t) {
        const TerrainType& tt = s.terrain[static_cast<std::size_t>(t)];
        std::printf("  %-2d %-16s %6g %10g %8g %7g\n", t, check::escaped(tt.name).c_str(), double(tt.food), double(tt.resources),
                    double(tt.defenceBonus), double(tt.colour));
    }
}

void checkAi(Report& rep) {
    const auto layout = aiLayout();
    AiProfile p;
    // The game refuses a controller name with a directory in it; the checker
    // reads the file from where it stands, by its plain name in that folder.
    const std::filesystem::path path(rep.file);
    // The working directory belongs to the whole process. It has to be back before lint opens the
    // file by its given path, and before main goes on to the next file.
    const std::filesystem::path old = std::filesystem::current_path();
    try {
        // A bare file name has an empty parent path, which is no directory to change to, and the
        // file is in the right place already.
        if (path.has_parent_path()) std::filesystem::current_path(path.parent_path());
        try {
            p = loadAiProfile(path.filename().string());
        } catch (...) {
            // Restores the directory on any failure and passes the exception on, so the handlers
            // below already run in the old directory.
            std::filesystem::current_path(old);
            throw;
        }
        std::filesystem::current_path(old);
    } catch (const FatalError& e) {
        // The reader knew only the bare name. With the given path put in, explain sees the file of
        // the report and does not add a second name in brackets.
        FatalError named = e;
        named.file = rep.file;
        explain(rep, named, layout, "a profile holds 36 numbers");
        return;
    } catch (const std::filesystem::filesystem_error& e) {
        // Reached when a change of directory fails, for example because the folder in the path
        // does not exist; the profile has no value to name in that case.
        rep.error(0, std::string("cannot open: ") + e.code().message());
        return;
    }
    lint(rep, layout, true);
    // Only both together are worth a warning; with one of the two at 0 the other still gives
    // territories a value.
    if (p.foodWeight == 0 && p.resourceWeight == 0)
        rep.warning(0, "foodWeight and resourceWeight are both 0: every territory is worth nothing to this player");
    std::printf("%s: good: AI profile of 36 numbers\n", check::escaped(rep.file).c_str());
    std::printf("  war budget %g, peace budget %g, development %g, universities %g, naval reluctance %g\n",
                double(p.warBudgetShare), double(p.peaceBudgetShare), double(p.developmentChance),
                double(p.universityChance), double(p.navalReluctance));
    std::printf("  proposals: trade %g, friendship %g, alliance %g; minimum tax %g\n", double(p.tradeProposalRate),
                double(p.friendshipProposalRate), double(p.allianceProposalRate), double(p.minimumTaxRate));
}

void checkBest(Report& rep) {
    std::vector<BestResult> entries;
    try {
        TextFile f = TextFile::openRead(rep.file);
        while (static_cast<int>(entries.size()) < kMaxEmpires) entries.push_back(readBestResult(f));
    } catch (const FatalError& e) {
        // An entry is added only after it was read whole, so this is the number of complete
        // entries before the failure. A file that breaks off in entry 5 gives 4, and the message
        // speaks of scenarios with more than 4 empires.
        const int have = static_cast<int>(entries.size());
        if (e.text == "Input past end of file" && have > 0) {
            rep.error(e.line, "the file holds " + std::to_string(have) + " entr" + (have == 1 ? "y" : "ies") +
                                  " (entry " + std::to_string(have + 1) + " is missing or cut short): a scenario " +
                                  "of more than " + std::to_string(have) + " empires stops at control selection " +
                                  "with \"Input past end of file\"; the file needs one entry for each of the 9 slots");
        } else {
            // Takes the other failures: a value that is refused, or a file that ends inside its
            // first entry, where no number of usable entries can be given.
            explain(rep, e, bestLayout(kMaxEmpires), "the file holds 9 entries of four items");
        }
        return;
    }
    lint(rep, bestLayout(kMaxEmpires), false);
    for (std::size_t i = 0; i < entries.size(); ++i)
        check::checkName(rep, 0, "entry " + std::to_string(i + 1) + "'s name", entries[i].name, 0);
    // Only the length is tested: "1/2/1999" has 8 characters and is warned about, while any ten
    // characters pass.
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (entries[i].date.size() != 10)
            rep.warning(0, "entry " + std::to_string(i + 1) + ": date " + inQuotes(entries[i].date) +
                               " is not ten characters (MM-DD-YYYY)");
    std::printf("%s: good: best results of 9 empire slots\n", check::escaped(rep.file).c_str());
    for (std::size_t i = 0; i < entries.size(); ++i)
        std::printf("  %zu %-16s %6g turns  %-14s %s\n", i + 1, check::escaped(entries[i].name).c_str(),
                    double(entries[i].turns), check::escaped(entries[i].controller).c_str(),
                    check::escaped(entries[i].date).c_str());
}

// The comparison is exact, so "MAP.SCN" is not recognised. The best results and the motto go by
// their whole name, because .txt alone says nothing about the kind. No result here becomes an
// error in main, unless --kind was given.
std::optional<Kind> kindOf(const std::string& file) {
    const std::string name = std::filesystem::path(file).filename().string();
    const std::string ext = std::filesystem::path(file).extension().string();
    if (ext == ".scn") return Kind::Scenario;
    if (ext == ".typ") return Kind::Terrain;
    if (ext == ".ai") return Kind::Ai;
    if (name == "bestturn.txt") return Kind::Best;
    if (ext == ".hlp") return Kind::Help;
    if (name == "motto.txt") return Kind::Motto;
    if (ext == ".bmp") return Kind::Picture;
    return std::nullopt;
}

// Returns the exit status for main to hand on. It is used only while the arguments are being read
// or when no file was named, so no file has been checked by then.
int usage(const std::string& why) { return desktop::usageError("vardan-check", why); }

const char* const kKinds = "scenario, terrain, ai, best, help, motto or picture";

}  // namespace

int main(int argc, char** argv) {
    std::optional<Kind> forced;
    // Each file keeps the kind that held when its name was read. In "a.scn --kind ai b.txt c.typ"
    // the first is checked as a scenario and the other two as AI profiles.
    std::vector<std::pair<std::string, std::optional<Kind>>> files;
    for (int i = 1; i < argc; ++i) {
        const std::string a = argv[i];
        if (a == "--kind") {
            // Tested before the index moves on, as the kind is taken from the next argument and
            // --kind may be the last one.
            if (i + 1 >= argc) return usage(std::string("--kind needs ") + kKinds);
            const std::string k = argv[++i];
            if (k == "scenario") forced = Kind::Scenario;
            else if (k == "terrain") forced = Kind::Terrain;
            else if (k == "ai") forced = Kind::Ai;
            else if (k == "best") forced = Kind::Best;
            else if (k == "help") forced = Kind::Help;
            else if (k == "motto") forced = Kind::Motto;
            else if (k == "picture") forced = Kind::Picture;
            else return usage("unknown kind '" + k + "' (" + kKinds + ")");
        } else if (a == "--help" || a == "-h") {
            std::printf("usage: vardan-check [--kind KIND] FILE...\n"
                        "Checks the game's data files with the game's own readers: scenarios and saves\n"
                        "(.scn), the terrain table (.typ), AI profiles (.ai), the best results\n"
                        "(bestturn.txt), help texts (.hlp), motto.txt and the title picture (.bmp).\n"
                        "Errors are what the game stops on, warnings what it reads but shows or plays\n"
                        "badly. The kind comes from the name; --kind KIND names it for the files after\n"
                        "it (%s).\n"
                        "Exit status 0: no errors; 1: errors; 2: wrong usage.\n",
                        kKinds);
            return 0;
        } else if (a == "--version") {
            return desktop::printVersion("vardan-check");
        } else if (!a.empty() && a[0] == '-' && a != "-") {
            // A lone "-" and an empty argument do not come here; both are kept as file names.
            return usage("unknown option '" + a + "'");
        } else {
            files.emplace_back(a, forced ? forced : kindOf(a));
        }
    }
    if (files.empty()) return usage("no file to check");
    bool allGood = true;
    for (const auto& [file, kind] : files) {
        // A new Report for each file starts its error count at 0, so one bad file does not
        // withhold the summary of the next.
        Report rep{file};
        if (!kind) {
            // Counts as an error of this file only; the remaining files are still checked.
            rep.error(0, std::string("cannot tell what kind of file this is by its name; say it with --kind ") +
                             kKinds);
        } else {
            try {
                switch (*kind) {
                case Kind::Scenario: checkScenario(rep); break;
                case Kind::Terrain: checkTerrain(rep); break;
                case Kind::Ai: checkAi(rep); break;
                case Kind::Best: checkBest(rep); break;
                case Kind::Help: check::checkHelpText(rep); break;
                case Kind::Motto: check::checkMotto(rep); break;
                case Kind::Picture: check::checkTitlePicture(rep); break;
                }
            } catch (const FatalError& e) {
                // Reading a file that the game's reader took again cannot fail
                // unless it changed meanwhile; say so rather than guess.
                rep.error(e.line, std::string(kindName(*kind)) + ": " + e.text);
            }
        }
        // Errors of any one file are remembered to the end, so a good file after a bad one cannot
        // turn the exit status back to 0.
        if (rep.errors) allGood = false;
    }
    return allGood ? 0 : 1;
}
