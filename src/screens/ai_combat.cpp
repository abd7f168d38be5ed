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
    // The texts of row 6 and the note on row 27, with what they are made of.
    struct Text {
        std::string text;
        bool changed = true;
    };
    Text maxValue, turn, name, maxScience, saveNote;
    std::uint32_t maxValueBits = 0, maxScienceBits = 0;
    std::int16_t turnNumber = 0;
    int nameColour = -1;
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

// Brings `pic` up to the state; says whether the colours of the cells stayed.
bool bringUpToDate(SpectatorPicture& pic, const GameState& s, const std::string& saveNote) {
    const PriceTable& p = s.price;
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
        for (int f = 1; f <= kScienceFields; ++f) scienceSum += em.science[static_cast<std::size_t>(f)];
        averageScience[static_cast<std::size_t>(e)] = toSingle(scienceSum / 6);
        if (propertyValue[static_cast<std::size_t>(e)] > maxValue) maxValue = toSingle(propertyValue[static_cast<std::size_t>(e)]);
        if (averageScience[static_cast<std::size_t>(e)] > maxScience) maxScience = averageScience[static_cast<std::size_t>(e)];
    }
    bool apart = true;
    // A chart whose maximum is 0 has no scale: it draws no bars.
    auto bar = [&](bool scaled, double share, double maximum, int colour) {
        if (!scaled) return -1;
        // A bar that leaves its chart downward (a debt) crosses the rows
        // below it, where only the captions' row is drawn after it; one
        // above the chart would cross the texts.
        const int y = barTop(400 - 300.0 * share / maximum);
        apart = apart && y >= kChartTop;
        return (y << 4) + (colour & 15);
    };
    for (int e = 1; e <= kMaxEmpires; ++e) {
        const std::size_t k = static_cast<std::size_t>(e);
        const int colour = s.empireColour[k];
        const bool shown = e <= s.empireCount;
        pic.wealthChanged[k] =
            update(pic.wealthBar[k], bar(shown && maxValue > 0, propertyValue[k], maxValue, colour));
        pic.scienceChanged[k] =
            update(pic.scienceBar[k], bar(shown && maxScience > 0, averageScience[k], maxScience, colour));
    }

    // Each text made again only when what it shows changed.
    using Text = SpectatorPicture::Text;
    auto text = [](Text& t, bool changed, auto make) {
        t.changed = changed;
        if (changed || t.text.empty()) t.text = make();  // (empty: never made yet)
    };
    text(pic.maxValue, update(pic.maxValueBits, std::bit_cast<std::uint32_t>(maxValue)),
         [&] { return " max =" + formatNumber(maxValue) + " gold  "; });
    text(pic.turn, update(pic.turnNumber, s.turn), [&] { return "Turn:" + formatNumber(s.turn) + ' '; });
    const std::string& name = s.emp(s.currentEmpire).name;
    const bool nameChanged = pic.name.text.size() != name.size() + 4 || pic.name.text.compare(0, name.size(), name) != 0;
    const bool nameColourChanged = update(pic.nameColour, s.empireColour[static_cast<std::size_t>(s.currentEmpire)] & 15);
    text(pic.name, nameChanged, [&] { return name + "    "; });
    pic.name.changed = nameChanged || nameColourChanged;
    const float shownScience = toSingle(std::floor(double(maxScience) * 1000) / 1000);
    text(pic.maxScience, update(pic.maxScienceBits, std::bit_cast<std::uint32_t>(shownScience)),
         [&] { return " max =" + formatNumber(shownScience) + "    "; });
    text(pic.saveNote, pic.saveNote.text != saveNote, [&] { return saveNote; });

    // Each text within its row (row 6 holds four, which are drawn again
    // together); one that wraps reaches into the parts below.
    auto fits = [](const Text& t, int column) { return t.text.size() <= std::size_t(81 - column); };
    pic.apart = apart && fits(pic.maxValue, 1) && fits(pic.turn, 25) && fits(pic.name, 45) &&
                fits(pic.maxScience, 63) && fits(pic.saveNote, 35);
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
    // (below the chart too, for a debt, over what was there).
    bool captionsCrossed = false;
    auto bar = [&](int x, bool changed, int now) {
        if (!changed) return;
        con.drawLine(x, kChartTop, x, kChartBottom, 0, Shape::FilledBox);
        if (now >= 0) con.drawLine(x, kChartBottom, x, now >> 4, now & 15);
        captionsCrossed = captionsCrossed || (now >> 4) >= kCaptionsTop;
    };
    for (int e = 1; e <= pic.empireCount; ++e) {
        const std::size_t k = static_cast<std::size_t>(e);
        bar(10 * e + 20, pic.wealthChanged[k], pic.wealthBar[k]);
        bar(10 * e + 500, pic.scienceChanged[k], pic.scienceBar[k]);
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

void drawSpectatorScreen(Game& game, const std::string& saveNote) {
    if (!game.spectatorPicture) game.spectatorPicture = std::make_shared<SpectatorPicture>();
    SpectatorPicture& pic = *game.spectatorPicture;
    const bool lastApart = pic.apart;
    const bool untouched = game.console.untouchedSince(pic.drawnAt);
    const bool sameColours = bringUpToDate(pic, game.state, saveNote);
    if (lastApart && pic.apart && untouched && sameColours) drawSpectatorChanges(game, pic);
    else drawWholeSpectatorScreen(game, pic);
    pic.drawnAt = game.console.drawCount();
}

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

        drawSpectatorScreen(game, saveFailure.empty() ? s.lastSaveFile : saveFailure);

        if (s.turn < s.spectatorStopTurn) return playOneComputerTurn(game, recountedFor);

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
