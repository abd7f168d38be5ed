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

// What the screen shows, as the inputs of each of its parts.
struct SpectatorPicture {
    std::uint64_t drawnAt = 0;  // the console's draw count just after it was drawn
    // No part of the picture lies over another (the texts within their
    // rows and apart, the bars within their charts): each part's pixels are
    // then its own, and a part whose inputs did not change needs no redraw.
    bool apart = false;
    int empireCount = 0;
    std::array<std::uint8_t, kMapSize * kMapSize> smallMap{};
    std::array<int, kMapSize * kMapSize> map{};
    // Each bar's top and colour, -1 when its chart has no scale.
    std::array<int, kMaxEmpires + 1> wealthBar{}, scienceBar{};
    std::string maxValueText, turnText, nameText, maxScienceText, saveNote;
    int nameColour = 0;
};

namespace {

constexpr const char* kCaptions = "Value of properties                                        Average science level";
constexpr int kChartTop = 100;
constexpr int kChartBottom = 400;

SpectatorPicture pictureOf(Game& game, const std::string& saveNote) {
    const GameState& s = game.state;
    const PriceTable& p = s.price;
    SpectatorPicture pic;
    pic.empireCount = s.empireCount;
    for (int r = 1; r <= kMapSize; ++r)
        for (int c = 1; c <= kMapSize; ++c) {
            const std::size_t i = std::size_t((r - 1) * kMapSize + (c - 1));
            pic.smallMap[i] = static_cast<std::uint8_t>(smallMapColour(s, r, c) & 15);
            pic.map[i] = mapCellLook(s, r, c);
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
    pic.wealthBar.fill(-1);
    pic.scienceBar.fill(-1);
    auto bar = [&](int top, int colour) {
        apart = apart && top >= kChartTop && top <= kChartBottom;
        return top * 16 + (colour & 15);
    };
    for (int e = 1; e <= s.empireCount; ++e) {
        const std::size_t i = static_cast<std::size_t>(e);
        const int colour = s.empireColour[i];
        if (maxValue > 0) pic.wealthBar[i] = bar(barTop(400 - 300.0 * propertyValue[i] / maxValue), colour);
        if (maxScience > 0) pic.scienceBar[i] = bar(barTop(400 - 300.0 * averageScience[i] / maxScience), colour);
    }

    pic.maxValueText = " max =" + formatNumber(maxValue) + " gold  ";
    pic.turnText = "Turn:" + formatNumber(s.turn) + ' ';
    pic.nameText = s.emp(s.currentEmpire).name + "    ";
    pic.nameColour = s.empireColour[static_cast<std::size_t>(s.currentEmpire)] & 15;
    pic.maxScienceText = " max =" + formatNumber(toSingle(std::floor(double(maxScience) * 1000) / 1000)) + "    ";
    pic.saveNote = saveNote;
    // Row 6 from the left: the wealth maximum, the turn, the empire, the
    // science maximum, each ending before the next begins and on the row.
    auto endsBefore = [](const std::string& text, int column, int next) {
        return text.size() <= std::size_t(next - column);
    };
    pic.apart = apart && endsBefore(pic.maxValueText, 1, 25) && endsBefore(pic.turnText, 25, 45) &&
                endsBefore(pic.nameText, 45, 63) && endsBefore(pic.maxScienceText, 63, 81) &&
                endsBefore(pic.saveNote, 35, 81);
    return pic;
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
    con.printText(pic.turnText, End::NextLine);
    con.locate(6, 45);
    con.setColour(s.empireColour[static_cast<std::size_t>(s.currentEmpire)]);
    con.printText(pic.nameText, End::NextLine);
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
    con.printText(pic.saveNote, End::NextLine);
    con.locate(6, 1);
    con.printText(pic.maxValueText, End::NextLine);
    con.locate(6, 63);
    con.printText(pic.maxScienceText, End::NextLine);
    con.locate(28, 21);
    con.printText("n = next player      N = next turn", End::NextLine);
    con.locate(29, 21);
    con.printText("s = save             q = quit", End::NextLine);
}

// Draws the parts of `now` that differ from `before`, which is on the screen
// untouched: the same pixels as the whole picture drawn over it.
void drawSpectatorChanges(Game& game, const SpectatorPicture& before, const SpectatorPicture& now) {
    Console& con = game.console;
    for (int r = 1; r <= kMapSize; ++r)
        for (int c = 1; c <= kMapSize; ++c) {
            const std::size_t i = std::size_t((r - 1) * kMapSize + (c - 1));
            if (now.smallMap[i] != before.smallMap[i]) drawSmallMapCell(game, r, c);
            if (now.map[i] != before.map[i]) drawMapCell(game, r, c);
        }
    auto text = [&](int column, const std::string& was, const std::string& is, int wasColour = 7, int colour = 7) {
        if (was == is && wasColour == colour) return;
        con.locate(6, column);
        con.setColour(colour);
        con.printText(is, End::Stay);
    };
    text(1, before.maxValueText, now.maxValueText);
    text(25, before.turnText, now.turnText);
    text(45, before.nameText, now.nameText, before.nameColour, now.nameColour);
    text(63, before.maxScienceText, now.maxScienceText);
    // A bar is its chart's column: black down to its top, then its colour.
    auto bar = [&](int x, int was, int is) {
        if (was == is) return;
        con.drawLine(x, kChartTop, x, kChartBottom, 0, Shape::FilledBox);
        if (is >= 0) con.drawLine(x, kChartBottom, x, is >> 4, is & 15);
    };
    for (int e = 1; e <= now.empireCount; ++e) {
        const std::size_t i = static_cast<std::size_t>(e);
        bar(10 * e + 20, before.wealthBar[i], now.wealthBar[i]);
        bar(10 * e + 500, before.scienceBar[i], now.scienceBar[i]);
    }
    if (before.saveNote != now.saveNote) {
        con.setColour(7);
        con.locate(27, 1);
        con.printText(kCaptions, End::NextLine);
        con.locate(27, 35);
        con.printText(now.saveNote, End::Stay);
    }
    // Where the whole picture leaves the cursor and the colour.
    con.locate(30, 1);
    con.setColour(7);
}

void drawSpectatorScreen(Game& game, const std::string& saveNote) {
    SpectatorPicture now = pictureOf(game, saveNote);
    const std::shared_ptr<SpectatorPicture>& before = game.spectatorPicture;
    if (before && before->apart && now.apart && before->empireCount == now.empireCount &&
        game.console.untouchedSince(before->drawnAt))
        drawSpectatorChanges(game, *before, now);
    else
        drawWholeSpectatorScreen(game, now);
    now.drawnAt = game.console.drawCount();
    if (before) *before = std::move(now);
    else game.spectatorPicture = std::make_shared<SpectatorPicture>(std::move(now));
}

CycleStep playOneComputerTurn(Game& game) {
    playComputerTurn(game);
    resolveTurn(game);
    endTurn(game);
    return CycleStep::NextTurn;
}

}  // namespace

CycleStep runSpectatorMode(Game& game) {
    GameState& s = game.state;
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

        if (s.turn < s.spectatorStopTurn) return playOneComputerTurn(game);

        std::string key;
        do {
            key = game.console.awaitKey();
        } while (key != "n" && key != "N" && key != "s" && key != "q");
        s.spectatorStopTurn = 0;
        if (key == "N") {
            // The turn number stops at 32767: a stop beyond it would never
            // come, and the game would run on without reading another key.
            s.spectatorStopTurn = toSingle(std::min(double(s.turn) + 1, 32767.0));
            return playOneComputerTurn(game);
        }
        if (key == "n") return playOneComputerTurn(game);
        if (key == "q") return CycleStep::ClosingQuestion;
        // "s": save, then draw again and wait without a turn.
        saveGame(s);
        saveFailure.clear();
        if (s.message.rfind("Save failed: ", 0) == 0) saveFailure = s.message.substr(0, kSaveNoteWidth);
    }
}
