// The spectator mode: computer players only. Between two turns the watcher sees
// the map and two charts (wealth and average science) and chooses how far the
// game runs on.
#include "ai/ai.h"
#include "console/numbers.h"
#include "flow/flow.h"
#include "resolution/resolution.h"
#include "screens/screens.h"
#include "state/scenario.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <exception>
#include <memory>
#include <string>

namespace {

// Row 27 has room from column 35 to just before "Average science level".
constexpr std::size_t kSaveNoteWidth = 25;

// Bar tops can lie far outside the screen (a deep debt against a small
// maximum); drawLine clips, but the coordinate itself must stay an int.
int barTop(double y) { return static_cast<int>(std::nearbyint(std::clamp(y, -1.0e6, 1.0e6))); }

}  // namespace

// What the screen shows, as the inputs of each of its parts, kept from one
// redraw to the next and brought up to date in place.
struct SpectatorPicture {
    std::uint64_t drawnAt = 0;  // the console's draw count just after it was drawn
    // The parts of the picture lie apart, or are drawn again together (the
    // texts within their rows, no bar above its chart): a part whose inputs
    // did not change then needs no redraw.
    bool apart = false;
    int empireCount = -1;
    // The colours the cells are drawn in: terrains' (as stored) and empires'.
    std::array<std::uint32_t, 10> terrainColours{};
    EmpireTable<std::int16_t> empireColours{};
    // Each cell's owner and terrain (both maps draw nothing else of it).
    std::array<std::uint32_t, kMapSize * kMapSize> cells{};
    std::array<bool, kMapSize * kMapSize> cellChanged{};
    // Each bar's top and colour, -1 when its chart has no scale.
    std::array<int, kMaxEmpires + 1> wealthBar{}, scienceBar{};
    std::array<bool, kMaxEmpires + 1> wealthChanged{}, scienceChanged{};
    std::array<int, kMaxEmpires + 1> wealthWas{}, scienceWas{};  // the bars before the last update
    // The texts of row 6 and the note on row 27, with what they are made of.
    struct Text {
        std::string text;
        bool changed = true;
    };
    Text maxValue, turn, name, maxScience, saveNote;
    std::uint32_t maxValueBits = 0, maxScienceBits = 0;
    std::int16_t turnNumber = 0;
    int nameColour = -1;

    // A picture nobody will see (the game runs on without a key) is not
    // drawn. What it would have left that a later picture does not cover is
    // kept instead, and drawn with the next picture that is shown: row 6,
    // where a shorter text leaves the end of a longer one, and the bars'
    // columns below the charts, where a debt's bar is never erased. Each as
    // it would stand had every picture been drawn, and as the screen has it.
    static constexpr std::uint16_t kUnknown = 0xFFFF;  // a column no picture drew since the screen was touched
    using Row = std::array<std::uint16_t, 81>;          // columns 1..80: colour << 8 | character
    Row row6 = unknownRow(), shownRow6 = unknownRow();
    // Per bar (wealth 1..9, science 10..18): the lowest pixel row it reached
    // below the chart's base line, the base line itself when none.
    std::array<int, 2 * kMaxEmpires + 1> depth = baseLines(), shownDepth = baseLines();
    bool undrawn = false;  // a picture since the last one drawn was left undrawn

    // The texts as last made, by what they show.
    struct Made {
        std::uint32_t bits = 0;
        bool made = false;
        std::string text;
    };
    Made madeMaxValue, madeMaxScience, madeTurn;

    static Row unknownRow() {
        Row r;
        r.fill(kUnknown);
        return r;
    }
    static std::array<int, 2 * kMaxEmpires + 1> baseLines() {
        std::array<int, 2 * kMaxEmpires + 1> d;
        d.fill(400);
        return d;
    }
};

namespace {

constexpr const char* kCaptions = "Value of properties                                        Average science level";
constexpr int kChartTop = 100;
constexpr int kChartBottom = 400;
constexpr int kCaptionsTop = 16 * (27 - 1);  // the captions' row, 27

template <typename T>
bool update(T& kept, const T& now) {
    if (kept == now) return false;
    kept = now;
    return true;
}

// What a picture of the state shows in its charts and on row 6.
struct Figures {
    std::array<int, kMaxEmpires + 1> wealthBar{}, scienceBar{};  // (top << 4) + colour; -1: no scale
    bool barsInCharts = true;  // no bar above its chart (one would cross the texts)
    float maxValue = 0, shownScience = 0;
    const std::string* maxValueText = nullptr;
    const std::string* maxScienceText = nullptr;
    const std::string* turnText = nullptr;
};

template <typename F>
const std::string& made(SpectatorPicture::Made& m, std::uint32_t bits, F make) {
    if (!m.made || m.bits != bits) {
        m.text = make();
        m.bits = bits;
        m.made = true;
    }
    return m.text;
}

// `full`: every bar. Otherwise only the bars of negative values, the only
// ones that reach out of their charts: a chart's maximum is the largest of
// its values, so every other bar ends within it (at y = 100 at most, the
// rounding of a wealth to a single included), and `barsInCharts` holds.
Figures workOut(SpectatorPicture& pic, const GameState& s, bool full) {
    const PriceTable& p = s.price;
    Figures f;
    EmpireTable<std::int32_t> propertyValue{};
    EmpireTable<float> averageScience{};
    float maxValue = 0;
    float maxScience = 0;
    for (int e = 1; e <= s.empireCount; ++e) {
        const Empire& em = s.emp(e);
        const double value = double(em.fortCount) * p.fortPrice + double(em.churchCount) * p.churchPrice +
                             double(em.universityCount) * p.universityPrice + double(em.millCount) * p.millPrice +
                             double(em.ships) * p.shipPrice + double(em.soldiers) * p.armyPrice + double(em.gold);
        propertyValue[static_cast<std::size_t>(e)] = toInt32(value);
        double scienceSum = 0;
        for (int k = 1; k <= kScienceFields; ++k) scienceSum += em.science[static_cast<std::size_t>(k)];
        averageScience[static_cast<std::size_t>(e)] = toSingle(scienceSum / 6);
        if (propertyValue[static_cast<std::size_t>(e)] > maxValue) maxValue = toSingle(propertyValue[static_cast<std::size_t>(e)]);
        if (averageScience[static_cast<std::size_t>(e)] > maxScience) maxScience = averageScience[static_cast<std::size_t>(e)];
    }
    // A chart whose maximum is 0 has no scale: it draws no bars.
    auto bar = [&](bool scaled, double share, double maximum, int colour) {
        if (!scaled) return -1;
        // A bar that leaves its chart downward (a debt) crosses the rows
        // below it, where only the captions' row is drawn after it; one
        // above the chart would cross the texts.
        const int y = barTop(400 - 300.0 * share / maximum);
        f.barsInCharts = f.barsInCharts && y >= kChartTop;
        return (y << 4) + (colour & 15);
    };
    for (int e = 1; e <= kMaxEmpires; ++e) {
        const std::size_t k = static_cast<std::size_t>(e);
        const int colour = s.empireColour[k];
        const bool shown = e <= s.empireCount;
        f.wealthBar[k] = bar(shown && maxValue > 0 && (full || propertyValue[k] < 0), propertyValue[k], maxValue, colour);
        f.scienceBar[k] =
            bar(shown && maxScience > 0 && (full || averageScience[k] < 0), averageScience[k], maxScience, colour);
    }
    f.maxValue = maxValue;
    f.shownScience = toSingle(std::floor(double(maxScience) * 1000) / 1000);
    f.maxValueText = &made(pic.madeMaxValue, std::bit_cast<std::uint32_t>(maxValue),
                           [&] { return " max =" + formatNumber(maxValue) + " gold  "; });
    f.maxScienceText = &made(pic.madeMaxScience, std::bit_cast<std::uint32_t>(f.shownScience),
                             [&] { return " max =" + formatNumber(f.shownScience) + "    "; });
    f.turnText = &made(pic.madeTurn, std::uint16_t(s.turn), [&] { return "Turn:" + formatNumber(s.turn) + ' '; });
    return f;
}

// Whether the colours the cells are drawn in are the ones of the picture
// on the screen (what bringUpToDate finds, without changing anything).
bool sameColoursAsShown(const SpectatorPicture& pic, const GameState& s) {
    if (pic.empireCount != s.empireCount || pic.empireColours != s.empireColour) return false;
    for (std::size_t t = 0; t < pic.terrainColours.size(); ++t)
        if (pic.terrainColours[t] != std::bit_cast<std::uint32_t>(s.terrain[t].colour)) return false;
    return true;
}

bool fits(std::size_t length, int column) { return length <= std::size_t(81 - column); }

// Row 6's texts each within the row, and no bar above its chart: a picture
// whose parts lie apart.
bool lieApart(const Figures& f, const GameState& s, std::size_t saveNoteLength) {
    return f.barsInCharts && fits(f.maxValueText->size(), 1) && fits(f.turnText->size(), 25) &&
           fits(s.emp(s.currentEmpire).name.size() + 4, 45) && fits(f.maxScienceText->size(), 63) &&
           fits(saveNoteLength, 35);
}

// Row 6 and the bars' depths as the picture leaves them, in its order of drawing.
void leaveMarks(SpectatorPicture::Row& row, std::array<int, 2 * kMaxEmpires + 1>& depth, const Figures& f,
                const GameState& s) {
    auto put = [&row](int column, std::string_view text, int colour) {
        if (column > 80) return;
        const std::size_t n = std::min(text.size(), std::size_t(81 - column));
        const unsigned high = unsigned(colour & 15) << 8;
        std::uint16_t* to = &row[std::size_t(column)];
        for (std::size_t i = 0; i < n; ++i) to[i] = std::uint16_t(high | static_cast<unsigned char>(text[i]));
    };
    put(25, *f.turnText, 7);
    const int nameColour = s.empireColour[static_cast<std::size_t>(s.currentEmpire)];
    const std::string& name = s.emp(s.currentEmpire).name;
    put(45, name, nameColour);
    put(45 + int(name.size()), "    ", nameColour);
    put(1, *f.maxValueText, 7);
    put(63, *f.maxScienceText, 7);
    auto reach = [&depth](std::size_t k, int bar) {
        if (bar >= 0) depth[k] = std::max(depth[k], std::min(bar >> 4, Console::kHeight - 1));
    };
    for (std::size_t e = 1; e <= std::size_t(kMaxEmpires); ++e) {
        reach(e, f.wealthBar[e]);
        reach(e + kMaxEmpires, f.scienceBar[e]);
    }
}

// Brings `pic` up to the state; says whether the colours of the cells stayed.
bool bringUpToDate(SpectatorPicture& pic, const GameState& s, const std::string& saveNote, const Figures& f) {
    bool sameColours = pic.empireCount == s.empireCount;
    pic.empireCount = s.empireCount;
    for (std::size_t t = 0; t < pic.terrainColours.size(); ++t)
        sameColours = !update(pic.terrainColours[t], std::bit_cast<std::uint32_t>(s.terrain[t].colour)) && sameColours;
    sameColours = !update(pic.empireColours, s.empireColour) && sameColours;
    std::size_t i = 0;
    for (int r = 1; r <= kMapSize; ++r)
        for (int c = 1; c <= kMapSize; ++c, ++i) {
            const Territory& cell = s.cell(r, c);
            pic.cellChanged[i] =
                update(pic.cells[i], std::uint32_t(std::uint16_t(cell.owner)) | std::uint32_t(std::uint16_t(cell.terrain)) << 16);
        }
    for (int e = 1; e <= kMaxEmpires; ++e) {
        const std::size_t k = static_cast<std::size_t>(e);
        pic.wealthWas[k] = pic.wealthBar[k];
        pic.scienceWas[k] = pic.scienceBar[k];
        pic.wealthChanged[k] = update(pic.wealthBar[k], f.wealthBar[k]);
        pic.scienceChanged[k] = update(pic.scienceBar[k], f.scienceBar[k]);
    }

    // Each text made again only when what it shows changed.
    using Text = SpectatorPicture::Text;
    auto text = [](Text& t, bool changed, const std::string& now) {
        t.changed = changed;
        if (changed || t.text.empty()) t.text = now;  // (empty: never made yet)
    };
    text(pic.maxValue, update(pic.maxValueBits, std::bit_cast<std::uint32_t>(f.maxValue)), *f.maxValueText);
    text(pic.turn, update(pic.turnNumber, s.turn), *f.turnText);
    const std::string& name = s.emp(s.currentEmpire).name;
    const bool nameChanged = pic.name.text.size() != name.size() + 4 || pic.name.text.compare(0, name.size(), name) != 0;
    const bool nameColourChanged = update(pic.nameColour, s.empireColour[static_cast<std::size_t>(s.currentEmpire)] & 15);
    pic.name.changed = nameChanged;
    if (nameChanged) pic.name.text = name + "    ";
    pic.name.changed = nameChanged || nameColourChanged;
    text(pic.maxScience, update(pic.maxScienceBits, std::bit_cast<std::uint32_t>(f.shownScience)), *f.maxScienceText);
    pic.saveNote.changed = pic.saveNote.text != saveNote;
    if (pic.saveNote.changed) pic.saveNote.text = saveNote;

    pic.apart = lieApart(f, s, pic.saveNote.text.size());
    return sameColours;
}

// `saveNote` stands on row 27 between the captions: the last save's name, or
// why the last save failed (the mode has no message line to say it).
void drawWholeSpectatorScreen(Game& game, const SpectatorPicture& pic) {
    GameState& s = game.state;
    Console& con = game.console;

    con.drawLine(30, 400, 110, 100, 0, Shape::FilledBox);
    con.drawLine(510, 400, 590, 100, 0, Shape::FilledBox);
    con.locate(1, 1);
    drawScreenHeader(game);
    drawMap(game);

    con.locate(5, 35);
    con.printText("AI COMBAT", End::NextLine);
    con.locate(6, 25);
    con.printText(pic.turn.text, End::NextLine);
    con.locate(6, 45);
    con.setColour(s.empireColour[static_cast<std::size_t>(s.currentEmpire)]);
    con.printText(pic.name.text, End::NextLine);
    con.setColour(7);

    for (int e = 1; e <= s.empireCount; ++e) {
        const std::size_t i = static_cast<std::size_t>(e);
        const int colour = s.empireColour[i];
        if (pic.wealthBar[i] >= 0) con.drawLine(10 * e + 20, 400, 10 * e + 20, pic.wealthBar[i] >> 4, colour);
        if (pic.scienceBar[i] >= 0) con.drawLine(10 * e + 500, 400, 10 * e + 500, pic.scienceBar[i] >> 4, colour);
    }

    con.locate(27, 1);
    con.printText(kCaptions, End::NextLine);
    con.locate(27, 35);
    con.printText(pic.saveNote.text, End::NextLine);
    con.locate(6, 1);
    con.printText(pic.maxValue.text, End::NextLine);
    con.locate(6, 63);
    con.printText(pic.maxScience.text, End::NextLine);
    con.locate(28, 21);
    con.printText("n = next player      N = next turn", End::NextLine);
    con.locate(29, 21);
    con.printText("s = save             q = quit", End::NextLine);
}

// Draws the parts of the picture that changed, over the last picture on the
// screen untouched: the same pixels as the whole picture drawn over it.
void drawSpectatorChanges(Game& game, const SpectatorPicture& pic) {
    Console& con = game.console;
    std::size_t i = 0;
    for (int r = 1; r <= kMapSize; ++r)
        for (int c = 1; c <= kMapSize; ++c, ++i)
            if (pic.cellChanged[i]) {
                drawSmallMapCell(game, r, c);
                drawMapCell(game, r, c);
            }
    // The texts of row 6 may overlap one another (a maximum in exponent
    // form reaches the turn): when one changed, all four are drawn again in
    // the whole picture's order.
    if (pic.turn.changed || pic.name.changed || pic.maxValue.changed || pic.maxScience.changed) {
        auto text = [&](int column, const SpectatorPicture::Text& t, int colour) {
            con.locate(6, column);
            con.setColour(colour);
            con.printText(t.text, End::Stay);
        };
        text(25, pic.turn, 7);
        text(45, pic.name, pic.nameColour);
        text(1, pic.maxValue, 7);
        text(63, pic.maxScience, 7);
    }
    // A bar is its chart's column: black down to its top, then its colour
    // (below the chart too, for a debt, over what was there). Within the
    // chart only the rows that differ from the bar before are drawn: the
    // column there holds the last picture's bar alone (an apart picture's
    // bars all end within their charts).
    bool captionsCrossed = false;
    // The first row of the bar's colour within the chart (401: none).
    auto firstColoured = [](int bar) { return bar < 0 ? kChartBottom + 1 : std::min(bar >> 4, kChartBottom); };
    auto bar = [&](int x, bool changed, int was, int now) {
        if (!changed) return;
        const int from = firstColoured(was);
        const int to = firstColoured(now);
        const int colour = now & 15;
        if (now >= 0 && (was < 0 || (was & 15) != colour)) {
            if (from < to) con.drawLine(x, from, x, to - 1, 0, Shape::FilledBox);
            con.drawLine(x, to, x, kChartBottom, colour, Shape::FilledBox);
        } else if (to < from) {
            con.drawLine(x, to, x, from - 1, colour, Shape::FilledBox);
        } else if (from < to) {
            con.drawLine(x, from, x, to - 1, 0, Shape::FilledBox);
        }
        if (now >= 0 && (now >> 4) > kChartBottom) con.drawLine(x, kChartBottom, x, now >> 4, colour);
        captionsCrossed = captionsCrossed || (now >> 4) >= kCaptionsTop;
    };
    for (int e = 1; e <= pic.empireCount; ++e) {
        const std::size_t k = static_cast<std::size_t>(e);
        bar(10 * e + 20, pic.wealthChanged[k], pic.wealthWas[k], pic.wealthBar[k]);
        bar(10 * e + 500, pic.scienceChanged[k], pic.scienceWas[k], pic.scienceBar[k]);
    }
    // The captions' row is drawn after the bars, over any that reach it.
    if (pic.saveNote.changed || captionsCrossed) {
        con.setColour(7);
        con.locate(27, 1);
        con.printText(kCaptions, End::NextLine);
        con.locate(27, 35);
        con.printText(pic.saveNote.text, End::Stay);
    }
    // Where the whole picture leaves the cursor and the colour.
    con.locate(30, 1);
    con.setColour(7);
}

// Draws what the pictures left undrawn since the last one shown would have
// left and the screen lacks: the ends of row 6's texts, and the debts' bars
// below the charts (but on the captions' row, which every picture covers
// again after its bars). Over the picture on the screen, in places it does
// not draw in (the bars' columns only in the bars' own colours).
void drawWhatWasLeft(Game& game, SpectatorPicture& pic) {
    Console& con = game.console;
    if (!pic.undrawn) return;
    pic.undrawn = false;
    std::string run;
    for (int c = 1; c <= 80;) {
        const std::uint16_t now = pic.row6[std::size_t(c)];
        if (now == pic.shownRow6[std::size_t(c)] || now == SpectatorPicture::kUnknown) {
            ++c;
            continue;
        }
        // A run of one colour, printed at once.
        const int start = c;
        run.clear();
        while (c <= 80 && pic.row6[std::size_t(c)] != pic.shownRow6[std::size_t(c)] &&
               pic.row6[std::size_t(c)] != SpectatorPicture::kUnknown && (pic.row6[std::size_t(c)] >> 8) == (now >> 8)) {
            run += static_cast<char>(pic.row6[std::size_t(c)] & 0xFF);
            pic.shownRow6[std::size_t(c)] = pic.row6[std::size_t(c)];
            ++c;
        }
        con.locate(6, start);
        con.setColour(now >> 8);
        con.printText(run, End::Stay);
    }
    constexpr int kCaptionsBottom = kCaptionsTop + 15;
    for (int e = 1; e <= kMaxEmpires; ++e) {
        const int colour = game.state.empireColour[std::size_t(e)] & 15;
        for (const int k : {e, e + kMaxEmpires}) {
            const int to = pic.depth[std::size_t(k)];
            const int from = std::max(pic.shownDepth[std::size_t(k)], kChartBottom) + 1;
            if (to < from) continue;
            const int x = k <= kMaxEmpires ? 10 * e + 20 : 10 * e + 500;
            if (from < kCaptionsTop) con.drawLine(x, from, x, std::min(to, kCaptionsTop - 1), colour);
            if (to > kCaptionsBottom) con.drawLine(x, std::max(from, kCaptionsBottom + 1), x, to, colour);
            pic.shownDepth[std::size_t(k)] = to;
        }
    }
    con.locate(30, 1);
    con.setColour(7);
}

// `shown`: a key is awaited after the picture. Says whether it was drawn.
bool drawSpectatorScreen(Game& game, const std::string& saveNote, bool shown) {
    if (!game.spectatorPicture) game.spectatorPicture = std::make_shared<SpectatorPicture>();
    SpectatorPicture& pic = *game.spectatorPicture;
    const GameState& s = game.state;
    const bool lastApart = pic.apart;
    const bool untouched = game.console.untouchedSince(pic.drawnAt);
    if (!untouched) {
        // Something else drew since the last picture: what the screen holds
        // outside the parts is not known, and what pictures left undrawn
        // would have left there is gone (the screens that follow a game run
        // on to its end, the victory and the closing question, clear it).
        pic.undrawn = false;
        pic.row6 = pic.shownRow6 = SpectatorPicture::unknownRow();
        pic.depth = pic.shownDepth = SpectatorPicture::baseLines();
    }
    // A picture nobody sees needs its bars only where they reach out of
    // their charts.
    Figures f = workOut(pic, s, shown);
    // Left undrawn only while the screen holds the last picture, alone, and
    // this one would be drawn over it part by part.
    if (!shown && lastApart && untouched && lieApart(f, s, pic.saveNote.text.size()) && sameColoursAsShown(pic, s) &&
        saveNote == pic.saveNote.text) {
        leaveMarks(pic.row6, pic.depth, f, s);
        pic.undrawn = true;
        return false;
    }
    if (!shown) f = workOut(pic, s, true);
    const bool sameColours = bringUpToDate(pic, s, saveNote, f);
    if (lastApart && pic.apart && untouched && sameColours) {
        drawSpectatorChanges(game, pic);
        leaveMarks(pic.shownRow6, pic.shownDepth, f, s);
        leaveMarks(pic.row6, pic.depth, f, s);
        drawWhatWasLeft(game, pic);
    } else {
        // The whole picture covers everything but what earlier ones left:
        // that goes first, as it came first.
        drawWhatWasLeft(game, pic);
        drawWholeSpectatorScreen(game, pic);
        if (!pic.apart) {
            // This picture reached past its parts: what the screen holds
            // outside them is not known.
            pic.row6 = pic.shownRow6 = SpectatorPicture::unknownRow();
            pic.depth = pic.shownDepth = SpectatorPicture::baseLines();
        }
        if (pic.apart) {
            leaveMarks(pic.shownRow6, pic.shownDepth, f, s);
            leaveMarks(pic.row6, pic.depth, f, s);
        }
    }
    pic.drawnAt = game.console.drawCount();
    return true;
}

// Should the turn after a picture left undrawn end the program (its profile
// cannot be read: before it changed anything), the error is printed over
// that picture, as it was.
struct UndrawnPicture {
    Game& game;
    const std::string& saveNote;
    bool undrawn;
    UndrawnPicture(Game& g, const std::string& note, bool left) : game(g), saveNote(note), undrawn(left) {}
    UndrawnPicture(const UndrawnPicture&) = delete;
    UndrawnPicture& operator=(const UndrawnPicture&) = delete;
    ~UndrawnPicture() {
        if (undrawn && std::uncaught_exceptions() > 0) drawSpectatorScreen(game, saveNote, true);
    }
};

CycleStep playOneComputerTurn(Game& game, int recountedFor) {
    playComputerTurn(game, recountedFor);
    resolveTurn(game);
    endTurn(game);
    ++game.played.computer;
    return CycleStep::NextTurn;
}

}  // namespace

CycleStep runSpectatorMode(Game& game, int recountedFor) {
    GameState& s = game.state;
    // Nothing here changes what the recount reads but the current empire.
    std::string saveFailure;
    for (;;) {
        if (s.livingEmpires == 1) {
            showVictoryScreen(game);
            return CycleStep::ClosingQuestion;
        }
        // With no empire left on the map there is nobody to give the turn to:
        // the game is over without a winner.
        bool anyLand = false;
        for (int e = 1; e <= s.empireCount; ++e) anyLand = anyLand || s.emp(e).landCount > 0;
        if (!anyLand) return CycleStep::ClosingQuestion;

        while (s.emp(s.currentEmpire).landCount == 0) {
            if (s.currentEmpire < s.empireCount) {
                ++s.currentEmpire;
            } else {
                s.currentEmpire = 1;
                s.turn = toInt16(double(s.turn) + 1);
            }
        }

        const std::string& saveNote = saveFailure.empty() ? s.lastSaveFile : saveFailure;
        // Nobody sees the picture of a turn the game runs on from.
        const bool runOn = s.turn < s.spectatorStopTurn;
        const bool drawn = drawSpectatorScreen(game, saveNote, !runOn);

        if (runOn) {
            const UndrawnPicture undrawn{game, saveNote, !drawn};
            return playOneComputerTurn(game, recountedFor);
        }

        std::string key;
        do {
            key = game.console.awaitKey();
        } while (key != "n" && key != "N" && key != "s" && key != "q");
        s.spectatorStopTurn = 0;
        if (key == "N") {
            // The turn number stops at 32767: a stop beyond it would never
            // come, and the game would run on without reading another key.
            s.spectatorStopTurn = toSingle(std::min(double(s.turn) + 1, 32767.0));
            return playOneComputerTurn(game, recountedFor);
        }
        if (key == "n") return playOneComputerTurn(game, recountedFor);
        if (key == "q") return CycleStep::ClosingQuestion;
        // "s": save, then draw again and wait without a turn.
        saveGame(s);
        saveFailure.clear();
        if (s.message.rfind("Save failed: ", 0) == 0) saveFailure = s.message.substr(0, kSaveNoteWidth);
    }
}
