// The map screen: the 15 x 15 map with its cursor, the legend of the command
// keys, the turn line and treasury, and the panel describing the territory
// under the cursor. Also the two values derived from the map here: whether the
// panel may show a territory's details, and every territory's front distance.
//
// The screen is never cleared: each part overwrites its area, and the texts
// carry trailing blanks where a shorter text replaces a longer one.
#include "flow/flow.h"

#include "console/numbers.h"
#include "resolution/economy.h"

#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <string_view>

namespace {

// The eye on the cursor's cell: black outline, white, brown centre; 16 is
// transparent.
constexpr std::array<std::array<int, 12>, 7> kEyeSprite{{
    {16, 16, 16, 16, 0, 0, 0, 0, 16, 16, 16, 16},
    {16, 16, 0, 0, 0, 15, 15, 0, 0, 0, 16, 16},
    {16, 0, 0, 15, 15, 6, 6, 15, 15, 0, 0, 16},
    {0, 0, 15, 15, 6, 6, 6, 6, 15, 15, 0, 0},
    {16, 0, 0, 15, 6, 6, 6, 6, 15, 0, 0, 16},
    {16, 16, 0, 0, 0, 6, 6, 0, 0, 0, 16, 16},
    {16, 16, 16, 16, 0, 0, 0, 0, 16, 16, 16, 16},
}};

constexpr std::size_t kMessageWidth = 22;  // columns 59..80

// A name from the scenario file may be of any length; on this screen it is
// cut where its area ends instead of wrapping into the legend's rows.
std::string_view cut(std::string_view text, int width) {
    return text.substr(0, static_cast<std::size_t>(width > 0 ? width : 0));
}

int terrainColour(const GameState& s, int t) {
    return toInt16(double(s.terrain[static_cast<std::size_t>(t)].colour));
}

int empireColour(const GameState& s, int e) { return s.empireColour[static_cast<std::size_t>(e)]; }

void drawLegend(Game& g) {
    Console& con = g.console;
    static constexpr const char* kLines[] = {
        "Empires",
        "-------",
        "i = Information",
        "t = Treasury",
        "s = Science",
        "d = Diplomacy",
        "",
        "Territories",
        "-----------",
        "Examine: numbers",
        "Move army: arrows",
        "Build:",
        " f = Fort",
        " c = Church",
        " u = University",
        " m = Mills, Mines",
        "      Mints...",
        " a = Army",
        " n = Navy",
        "Sell/Destroy:",
        " F, C, U, M, A, N",
        "",
        "Military unit size:         + = increase,  - = decrease",
    };
    con.setColour(7);
    con.locate(5, 1);
    for (const char* line : kLines) con.printText(line);
    con.printText("E = End turn,   g = save Game,   h = Help,   Q = Quit", End::Stay);
    con.setColour(14);
    con.printText("     Gold:", End::Stay);
    con.printNumber(g.state.emp(g.state.currentEmpire).gold);
    con.printText("  ");
}

void drawTerritoryPanel(Game& g) {
    Console& con = g.console;
    const GameState& s = g.state;
    const int cur = s.currentEmpire;
    const Territory& cell = s.cell(s.cursorRow, s.cursorColumn);
    const int o = cell.owner;
    const int orig = cell.originalOwner;
    const int t = cell.terrain;
    const TerrainType& terrain = s.terrain[static_cast<std::size_t>(t)];
    const Empire& curEmpire = s.emp(cur);
    const bool visible = s.detailsVisible == 1;

    auto line = [&](int row, int column, std::string_view text, End end = End::NextLine) {
        con.locate(row, column);
        con.printText(text, end);
    };

    con.setColour(7);
    line(5, 59, "Territory info");
    line(6, 59, "--------------");
    line(7, 59, "Location:", End::Stay);
    con.printNumber(s.cursorColumn);
    con.printNumber(s.cursorRow);
    con.printText("    ");

    if (t != 0) {
        con.setColour(empireColour(s, o));
        line(8, 59, "Province of...");
        line(9, 61, cut(s.emp(o).name, 20));
        con.setColour(empireColour(s, orig));
        line(10, 59, "Original owner:");
        line(11, 61, cut(s.emp(orig).name, 20));
    }

    con.setColour(terrainColour(s, t));
    line(12, 59, "Terrain: ", End::Stay);
    con.printText(cut(terrain.name, 13));
    if (t != 0) {
        line(13, 61, "food:", End::Stay);
        con.printNumber(terrain.food, End::NextLine);
        line(14, 61, "resources:", End::Stay);
        con.printNumber(terrain.resources, End::NextLine);
        line(15, 61, "defence bonus:", End::Stay);
        // A single times a whole number: the product is shown as a single.
        con.printNumber(toSingle(double(terrain.defenceBonus) * 100));
        con.printText("%");

        auto detail = [&](int row, std::string_view label, std::int16_t value) {
            line(row, 59, label, End::Stay);
            if (visible) con.printNumber(value);
            con.printText("");
        };
        con.setColour(empireColour(s, o));
        detail(16, "Forts:", cell.forts);
        detail(17, "Churches:", cell.churches);
        detail(18, "Universities:", cell.universities);
        detail(19, "Mills, etc.:", cell.mills);
    }

    if (o != 0) {
        // The colour stays the owner's, from the building rows.
        line(20, 59, "Army:", End::Stay);
        if (visible) con.printNumber(cell.army);
        con.printText("");
    } else {
        con.setColour(empireColour(s, cur));
        line(20, 59, "Army:", End::Stay);
        con.printNumber(curEmpire.troopsAtSea, End::NextLine);
    }

    line(21, 59, "Morale:", End::Stay);
    if (visible) {
        con.printNumber(toInt32(std::floor(double(cell.morale) * 100 + 0.5)));
        con.printText("%   ", End::Stay);
    }
    con.printText("");

    con.setColour(empireColour(s, cur));
    if (o == cur) {
        line(22, 59, "Reinforcement:", End::Stay);
        con.printNumber(cell.incomingTroops, End::NextLine);
    } else if (o != 0) {
        line(22, 59, "Attackers:", End::Stay);
        con.printNumber(cell.incomingTroops, End::NextLine);
    } else {
        line(22, 59, "Just embarked:", End::Stay);
        con.printNumber(curEmpire.troopsEmbarked, End::NextLine);
    }

    if (t == 0) {
        line(23, 59, "Navy:", End::Stay);
        con.printNumber(curEmpire.ships);
        con.printText("   ");
    } else {
        // Row 23 lies partly below the wiped panel area: erase the navy line.
        line(23, 59, "                   ");
    }
}

}  // namespace

void drawMap(Game& g) {
    Console& con = g.console;
    const GameState& s = g.state;
    // Each cell is a black frame (x + 130, y + 80)..(x + 150, y + 100) with
    // x = 20 * column, y = 20 * row, its terrain inside, and for an owned cell
    // the owner's flag in the lower right corner: a black box
    // (x + 145, y + 95)..(x + 150, y + 100) filled from (x + 146, y + 96) in the
    // owner's colour. Drawn cell by cell, neighbouring frames share their
    // edges and cover the flags' right column and bottom row again, except
    // along the map's right and bottom edges. The same picture is put here row
    // by row: per row of cells, the rows above the flags, the flags' top row,
    // the flags' rows and, under the last row of cells, the flags' bottom row.
    constexpr int kLeft = 150;
    constexpr int kTop = 100;
    constexpr int kCell = 20;
    constexpr std::size_t kSide = kCell * kMapSize + 1;  // 301 pixels, the frames included
    constexpr int kRight = kLeft + int(kSide) - 1;
    std::array<std::uint8_t, kSide> inside{}, flagTop{}, flags{}, bottom{};
    con.drawLine(kLeft, kTop, kRight, kTop, 0, Shape::FilledBox);  // a row of frames: all black
    for (int row = 1; row <= kMapSize; ++row) {
        for (int column = 1; column <= kMapSize; ++column) {
            const int terrain = terrainColour(s, s.cell(row, column).terrain) & 15;
            std::memset(&inside[std::size_t(kCell * (column - 1) + 1)], terrain, kCell - 1);
        }
        flagTop = inside;
        flags = inside;
        for (int column = 1; column <= kMapSize; ++column) {
            const int owner = s.cell(row, column).owner;
            if (owner == 0) continue;
            const std::size_t o = std::size_t(kCell * (column - 1));  // the cell's left frame
            const int flag = empireColour(s, owner) & 15;
            const std::size_t width = column == kMapSize ? 5 : 4;
            std::memset(&flagTop[o + 15], 0, 5);
            flags[o + 15] = 0;
            std::memset(&flags[o + 16], flag, width);
            if (row == kMapSize) std::memset(&bottom[o + 16], flag, width);
        }
        const int top = kTop + kCell * (row - 1);  // the frame row above the cells
        con.drawRows(kLeft, top + 1, inside, 14);
        con.drawRows(kLeft, top + 15, flagTop);
        con.drawRows(kLeft, top + 16, flags, 4);
        if (row == kMapSize) con.drawRows(kLeft, top + 20, bottom);
        else con.drawLine(kLeft, top + 20, kRight, top + 20, 0, Shape::FilledBox);
    }
}

void drawMapCell(Game& g, int row, int column) {
    // drawMap's rows restricted to the cell: from just right of its left
    // frame to just left of the next cell's, and along the map's right edge
    // the frame column too, where the last column's flag reaches.
    const Territory& cell = g.state.cell(row, column);
    const int terrain = terrainColour(g.state, cell.terrain) & 15;
    const std::size_t width = column == kMapSize ? 20 : 19;
    std::array<std::uint8_t, 20> inside{}, flagTop{}, flags{}, bottom{};
    std::memset(inside.data(), terrain, 19);
    flagTop = inside;
    flags = inside;
    if (cell.owner != 0) {
        const int flag = empireColour(g.state, cell.owner) & 15;
        std::memset(&flagTop[14], 0, 5);
        flags[14] = 0;
        std::memset(&flags[15], flag, width - 15);
        std::memset(&bottom[15], flag, width - 15);
    }
    const int x = 150 + 20 * (column - 1) + 1;
    const int top = 100 + 20 * (row - 1);
    Console& con = g.console;
    con.drawRows(x, top + 1, std::span(inside.data(), width), 14);
    con.drawRows(x, top + 15, std::span(flagTop.data(), width));
    con.drawRows(x, top + 16, std::span(flags.data(), width), 4);
    if (row == kMapSize) con.drawRows(x, top + 20, std::span(bottom.data(), width));
}

void drawSmallMapCell(Game& g, int row, int column) {
    const int owner = g.state.cell(row, column).owner;
    const int colour = owner >= 0 && owner <= kMaxEmpires ? g.state.empireColour[static_cast<std::size_t>(owner)] : 0;
    g.console.drawLine(3 * column + 280, 3 * row, 3 * column + 281, 3 * row + 1, colour, Shape::FilledBox);
}

// What the map screen last drew of the parts it may leave alone: the
// header's fixed lines, and the cells of both maps.
struct MapScreenPicture {
    std::uint64_t drawnAt = 0;  // the console's draw count just after it was drawn
    bool drawn = false;
    int empireCount = -1;
    std::array<std::uint32_t, 10> terrainColours{};
    EmpireTable<std::int16_t> empireColours{};
    std::array<std::uint32_t, kMapSize * kMapSize> cells{};  // owner and terrain
    int cursorRow = 0, cursorColumn = 0;
};

namespace {

// Brings the remembered cells up to the state, marking those that changed;
// says whether the colours they are drawn in stayed.
bool bringUpToDate(MapScreenPicture& pic, const GameState& s, std::array<bool, kMapSize * kMapSize>& changed) {
    bool same = pic.empireCount == s.empireCount;
    pic.empireCount = s.empireCount;
    for (std::size_t t = 0; t < pic.terrainColours.size(); ++t) {
        const auto colour = std::bit_cast<std::uint32_t>(s.terrain[t].colour);
        same = same && pic.terrainColours[t] == colour;
        pic.terrainColours[t] = colour;
    }
    same = same && pic.empireColours == s.empireColour;
    pic.empireColours = s.empireColour;
    std::size_t i = 0;
    for (int r = 1; r <= kMapSize; ++r)
        for (int c = 1; c <= kMapSize; ++c, ++i) {
            const Territory& cell = s.cell(r, c);
            const std::uint32_t now =
                std::uint32_t(std::uint16_t(cell.owner)) | std::uint32_t(std::uint16_t(cell.terrain)) << 16;
            changed[i] = pic.cells[i] != now;
            pic.cells[i] = now;
        }
    return same;
}

// The cursor's ring and eye lie on its cell and, one pixel outside its
// frame, on the eight cells around it.
void markAround(std::array<bool, kMapSize * kMapSize>& mark, int row, int column) {
    for (int r = std::max(row - 1, 1); r <= std::min(row + 1, kMapSize); ++r)
        for (int c = std::max(column - 1, 1); c <= std::min(column + 1, kMapSize); ++c)
            mark[std::size_t((r - 1) * kMapSize + (c - 1))] = true;
}

}  // namespace

void drawMapScreen(Game& g) {
    Console& con = g.console;
    GameState& s = g.state;
    const int cur = s.currentEmpire;

    // With nothing else drawn since the last picture, the header's fixed
    // lines and the cells that neither changed nor lie under the cursor, old
    // or new, are already on the screen as the whole picture would draw
    // them: nothing drawn after them in the picture reaches them (the texts
    // stay beside and below the map, the panel's wipe is drawn every time).
    if (!g.mapScreenPicture) g.mapScreenPicture = std::make_shared<MapScreenPicture>();
    MapScreenPicture& pic = *g.mapScreenPicture;
    std::array<bool, kMapSize * kMapSize> changed;
    const bool untouched = pic.drawn && con.untouchedSince(pic.drawnAt);
    const bool sameColours = bringUpToDate(pic, s, changed);
    const bool onlyChanges = untouched && sameColours;
    std::array<bool, kMapSize * kMapSize> redraw = changed;
    if (onlyChanges) {
        markAround(redraw, pic.cursorRow, pic.cursorColumn);
        markAround(redraw, s.cursorRow, s.cursorColumn);
    }
    pic.cursorRow = s.cursorRow;
    pic.cursorColumn = s.cursorColumn;

    con.locate(1, 1);
    if (onlyChanges) {
        for (int r = 1; r <= kMapSize; ++r)
            for (int c = 1; c <= kMapSize; ++c)
                if (changed[std::size_t((r - 1) * kMapSize + (c - 1))]) drawSmallMapCell(g, r, c);
    } else {
        drawScreenHeader(g);
    }

    updateDetailsVisible(s);
    computeMorale(s);
    if (onlyChanges) {
        for (int r = 1; r <= kMapSize; ++r)
            for (int c = 1; c <= kMapSize; ++c)
                if (redraw[std::size_t((r - 1) * kMapSize + (c - 1))]) drawMapCell(g, r, c);
    } else {
        drawMap(g);
    }

    con.drawLine(450, 100, 640, 360, 0, Shape::FilledBox);  // wipes the panel

    // The cursor: a black ring one pixel outside the cell's frame, and the eye.
    const int cx = 20 * s.cursorColumn;
    const int cy = 20 * s.cursorRow;
    con.drawLine(cx + 129, cy + 79, cx + 151, cy + 101, 0, Shape::Box);
    for (int r = 1; r <= 7; ++r)
        for (int c = 1; c <= 12; ++c) {
            const int v = kEyeSprite[static_cast<std::size_t>(r - 1)][static_cast<std::size_t>(c - 1)];
            if (v < 16) con.plot(cx + 134 + c, cy + 83 + r, v);
        }

    con.drawLine(455, 380, 639, 404, 7, Shape::Box);  // frame of the message line

    con.locate(5, 29);
    con.setColour(empireColour(s, cur));
    // The turn line's text ends before the panel (column 58); the number's
    // trailing blank may fall on column 59, which the panel's title covers.
    const int turnWidth = static_cast<int>(formatNumber(s.turn).size());
    con.printText(cut(s.emp(cur).name, 30 - 8 - turnWidth), End::Stay);
    con.printText("'s turn:", End::Stay);
    con.printNumber(s.turn, End::NextLine);

    drawLegend(g);
    drawTerritoryPanel(g);

    // The framed message line holds 22 characters; a longer message (a save
    // failure with its reason) is cut there rather than wrapped into the
    // legend's rows, where nothing would ever erase it.
    con.setColour(7);
    con.locate(25, 59);
    con.printText(std::string_view(s.message).substr(0, kMessageWidth));

    // The unit size stands in grey while it is 1, in the empire's colour above.
    con.locate(27, 20);
    if (s.unitSizeIndex > 1) con.setColour(empireColour(s, cur));
    con.printNumber(s.unitSizeSteps[static_cast<std::size_t>(s.unitSizeIndex)]);
    con.printText(" ");
    con.setColour(7);
    pic.drawn = true;
    pic.drawnAt = con.drawCount();
}

void updateDetailsVisible(GameState& s) {
    const int r = s.cursorRow;
    const int c = s.cursorColumn;
    const int cur = s.currentEmpire;
    const int o = s.cell(r, c).owner;
    s.detailsVisible = 0;
    if (s.infoLevel[static_cast<std::size_t>(o)] == 2) s.detailsVisible = 1;
    // A territory next to one of the player's own can be examined in detail.
    if (r > 1 && s.cell(r - 1, c).owner == cur) s.detailsVisible = 1;
    if (r < kMapSize && s.cell(r + 1, c).owner == cur) s.detailsVisible = 1;
    if (c > 1 && s.cell(r, c - 1).owner == cur) s.detailsVisible = 1;
    if (c < kMapSize && s.cell(r, c + 1).owner == cur) s.detailsVisible = 1;
    if (o == 0) s.detailsVisible = 0;
}

void updateFrontDistance(Game& g) {
    GameState& s = g.state;
    RememberedFrontDistances& m = g.frontDistances;
    // Most turns change no owner: the distances, which depend on nothing
    // else, then stand as they are.
    auto unchanged = [&] {
        if (!m.known || m.empireCount != s.empireCount || m.relation != s.relation) return false;
        std::size_t i = 0;
        for (int r = 1; r <= kMapSize; ++r) {
            const Territory* row = &s.cell(r, 0);
            for (int c = 1; c <= kMapSize; ++c, ++i)
                if (row[c].owner != m.owners[i] || row[c].frontDistance != m.distances[i]) return false;
        }
        return true;
    };
    if (unchanged()) return;
    computeFrontDistance(s);
    m.known = true;
    m.empireCount = s.empireCount;
    m.relation = s.relation;
    std::size_t i = 0;
    for (int r = 1; r <= kMapSize; ++r)
        for (int c = 1; c <= kMapSize; ++c, ++i) {
            m.owners[i] = s.cell(r, c).owner;
            m.distances[i] = s.cell(r, c).frontDistance;
        }
}

void computeFrontDistance(GameState& s) {
    // Worked on a compact copy framed by cells off the map. Each owner's
    // limit from a neighbour's owner is looked up in a table; the frame's
    // limits never lower anything.
    constexpr int kFramed = kMapSize + 2;
    constexpr std::size_t kOffMap = kMaxEmpires + 1;
    // Only the frame is set beforehand: every inside cell is written before
    // it is read.
    auto frame = [](auto& cells, auto value) {
        for (int k = 0; k < kFramed; ++k) {
            cells[std::size_t(k)] = cells[std::size_t((kFramed - 1) * kFramed + k)] = value;
            cells[std::size_t(k * kFramed)] = cells[std::size_t(k * kFramed + kFramed - 1)] = value;
        }
    };
    std::array<std::uint8_t, kFramed * kFramed> owner;  // 0..9, and 10 off the map
    frame(owner, std::uint8_t(kOffMap));
    unsigned owners = 0;  // a bit for each owner on the map
    for (int r = 1; r <= kMapSize; ++r)
        for (int c = 1; c <= kMapSize; ++c) {
            const auto o = std::size_t(s.cell(r, c).owner);
            owner[std::size_t(r * kFramed + c)] = static_cast<std::uint8_t>(o);
            owners |= 1u << o;
        }

    // Seeds: a war front 0, a coast or a neutral neighbour 1, a trade partner
    // 2, a friend 3, an ally 4; the sea itself 0. Row o of the table holds
    // owner o's limit from each neighbour's owner, and where it starts.
    constexpr std::size_t kStart = kOffMap + 1;
    std::array<std::array<int, 16>, kMaxEmpires + 1> limit;
    for (std::size_t o = 0; o <= kMaxEmpires; ++o) {
        limit[o][0] = 1;
        for (std::size_t n = 1; n <= kMaxEmpires; ++n) limit[o][n] = o != 0 ? s.relation[n][o] - 1 : 99;
        limit[o][kOffMap] = 99;
        limit[o][kStart] = o != 0 ? 99 : 0;
    }
    // Whether every limit between the empires is 0..9, and no cell has an
    // owner beyond them.
    const int n = s.empireCount;
    bool smallLimits = n >= 0 && (owners >> (n + 1)) == 0;
    for (int o = 1; o <= n; ++o)
        for (int e = 1; e <= n; ++e) smallLimits = smallLimits && unsigned(limit[std::size_t(o)][std::size_t(e)]) <= 9;
    auto seed = [&](std::size_t i) {
        const auto& lim = limit[owner[i]];
        return std::min({lim[kStart], lim[owner[i - kFramed]], lim[owner[i + kFramed]], lim[owner[i - 1]],
                         lim[owner[i + 1]]});
    };
    constexpr int kEdge = 30000;
    std::array<int, kFramed * kFramed> grid;
    frame(grid, kEdge);

    if (smallLimits) {
        // Every seed is then 0..9 (a land cell has a neighbour on the map),
        // and the nine sweeps below always arrive at each cell's least seed
        // plus steps from it: a seed lowers only cells fewer than 9 steps
        // away, and each sweep carries a value at least one step up or left
        // and any number down or right. Two passes give exactly that: from
        // above and the left (with the seeds), then from below and the right.
        // Nothing lowers a 0, the sea's own distance.
        for (int r = 1; r <= kMapSize; ++r)
            for (int c = 1; c <= kMapSize; ++c) {
                const std::size_t i = std::size_t(r * kFramed + c);
                grid[i] = owner[i] == 0 ? 0 : std::min({seed(i), grid[i - kFramed] + 1, grid[i - 1] + 1});
            }
        for (int r = kMapSize; r >= 1; --r)
            for (int c = kMapSize; c >= 1; --c) {
                const std::size_t i = std::size_t(r * kFramed + c);
                if (grid[i] != 0) grid[i] = std::min({grid[i], grid[i + kFramed] + 1, grid[i + 1] + 1});
                s.cell(r, c).frontDistance = static_cast<std::int16_t>(grid[i]);
            }
        return;
    }

    // The seeds as the map's 16-bit field holds them.
    for (int r = 1; r <= kMapSize; ++r)
        for (int c = 1; c <= kMapSize; ++c) {
            const std::size_t i = std::size_t(r * kFramed + c);
            grid[i] = static_cast<std::int16_t>(seed(i));
        }
    // Nine sweeps in place: a change is seen by the cells after it in the
    // same sweep, so distances run further down and right than up and left.
    // The frame is too far to ever be the shorter way; a sweep that changes
    // nothing ends the sweeps, as every later one would change nothing either.
    for (int sweep = 1; sweep <= 9; ++sweep) {
        bool changed = false;
        for (int r = 1; r <= kMapSize; ++r) {
            for (int c = 1; c <= kMapSize; ++c) {
                int* d = &grid[std::size_t(r * kFramed + c)];
                const int before = *d;
                int v = before;
                v = std::min(v, d[-kFramed] + 1);
                v = std::min(v, d[kFramed] + 1);
                v = std::min(v, d[-1] + 1);
                v = std::min(v, d[1] + 1);
                if (v != before) {
                    *d = v;
                    changed = true;
                }
            }
        }
        if (!changed) break;
    }
    for (int r = 1; r <= kMapSize; ++r)
        for (int c = 1; c <= kMapSize; ++c)
            s.cell(r, c).frontDistance = static_cast<std::int16_t>(grid[std::size_t(r * kFramed + c)]);
}
