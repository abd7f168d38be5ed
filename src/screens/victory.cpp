// The end of a game: the winner's map, banners and eulogy, the victory music,
// and the best-results file.
#include "console/fatal.h"
#include "console/numbers.h"
#include "console/textfile.h"
#include "flow/flow.h"
#include "screens/screens.h"
#include "state/best_results.h"

#include <string>
#include <vector>

namespace {

// The victory music, one string per playTune call. A check after a string
// polls the keyboard once; a waiting key is swallowed and ends the music.
struct MusicPiece {
    const char* music;
    bool check;
};

constexpr const char* kString19 = "o4c16o3g16o4g16o3g16o4c16o3g16o4g16o3g16b16g16o4f16o3g16b16g16";

const MusicPiece kVictoryMusic[] = {
    {"T110ML", false},
    {"O2e-16c16e-16g16O3c16e-16d16c16O2b16g16b16O3d16g16f16e-16d16", true},
    {"O3e-16c16e-16g16O4c16e-16d16c16d16c16O3b16a16g16f16e-16d16", true},
    {"O3e-16c16e-16g16O4c16e-16d16c16O3b16g16b16O4d16g16f16e-16d16", true},
    {"O4e-16c16e-16g16O5c16e-16d16c16d16c16O4b16a16g16f16e-16d16", true},
    {"O4e-16c16O3g16e-16c16O5c16O4g16e-16a-16O2f16a16O3c16f16a-16", false},
    {"O4c16e-16", true},
    {"O4d16O3b-16f16d16O2b-16O4b-16f16d16g16O2e-16g16b-16O3e-16g16b-16", false},
    {"O4d16", true},
    {"O4c16O3a16g+16a16O4c16O3a16g+16a16O4e-16c16O3g16a16O4e-16c16O3", false},
    {"g16a16", true},
    {"O4d16c16O3f+16a16O4a16c16O3f+16a16O4f+16c16O3d16a16O4c16O3a16", false},
    {"f+16d16", true},
    {"O3b-16O1g16b-16O2d16g16b-16a16g16f+16d16f+16a16O3d16c16O2b-16a16", true},
    {"O2b-16g16b-16O3d16g16b-16a16g16a16g16f+16e16d16c16O2b-16a16", true},
    {"O2b-16g16b-16O3d16g16b-16a16g16f+16d16f+16a16O4d16c16O3b-16a16", true},
    {"O3b-16g16b-16O4d16g16b-16a16g16a16g16f+16e16d16c16O3b-16a16", true},
    {"O3b-16g16b-16O4d16g16d16O3b-16g16O2f16O4g16d16O3b16g16b16O4d16g16", true},
    {kString19, true},
    {"o4f16o3g16", false},
    {"o4e-16c16e-16g16o5c16o4g16e-16c16o2b-16o5c16o4g16e16c16e16g16", true},
    {"o5c16", false},
    {"o4f16c16o5c16o4c16f16c16o5c16o4c16e16c16b-16c16e16c16b-16c16", true},
    {"o2a-16f16a-16o3c16f16a-16g16f16g16f16e16d16c16o2b-16a-16g16", true},
    {"o3a-16f16a-16o4c16f16a-16g16f16g16f16e16d16c16o3b-16a-16g16", true},
    {"o3a-16o4f16c16o3a-16f16o4c16o3a-16f16c16a-16f16c16o2a-16o3f16", false},
    {"c16o2a-16", true},
    {"o2d-2o4a-16f16e16f16g16f16e16f16", false},
    {"o1b2o5d16o4f16g16a-16g16f16e-16d16", true},
    {"o4e-16g16o5c16o4g16b-16a-16g16f16e-4d4", true},
    {kString19, false},
    {"o4g16o3g16", true},
    {"o3b-16g16o4e16o3g16b-16g16o4e16o3g16a16o4e-16o5c16o4e-16o3a16", false},
    {"o4e-16o5c16o4e-16", true},
    {"o3a-16f16o4d16o3f16a-16f16o4d16o3f16g16o4d-16b-16d-16o3g16o4d-16", false},
    {"b-16d-16", true},
    {"o3f+16e-16o4c16o3e-16f+16e-16o4c16o3e-16e-16o4c16o5c16o4c16o3e-16", true},
    {"o3e-16o4c16e-16g16o5c16g16e-16c16g16e-16c16o3g16o4f16d16o3b16f16", true},
    {"o3e-16c16e-16g16o4c16e-16d16c16d16c16o3b16a16g16f16e-16d16", true},
    {"o4e-16c16e-16g16o5c16e-16d16o4b16o5c16o4g16e-16d16c16o3g16e-16d16", false},
    {"o3c16.p4", false},
};

constexpr const char* kBestResultsFile = "bestturn.txt";

// Records the winner when it needed no more turns than its slot's record.
// Only the first N entries must be there; the entries of higher slots (kept
// from games with more empires) are carried over unchanged, so that the file
// stays readable for those scenarios.
void updateBestResults(Game& game, int winner) {
    GameState& s = game.state;
    std::vector<BestResult> entries;
    // Games in one folder may win at the same moment: each reads, changes and
    // rewrites the file under the lock, so none loses another's record.
    const FileLock lock(kBestResultsFile);
    {
        TextFile file = TextFile::openRead(kBestResultsFile, kMaxBestResultsSize);
        for (int slot = 1; slot <= s.empireCount; ++slot) {
            s.bestResult[static_cast<std::size_t>(slot)] = readBestResult(file);
            entries.push_back(s.bestResult[static_cast<std::size_t>(slot)]);
        }
        for (int slot = s.empireCount + 1; slot <= kMaxEmpires && !file.atEnd(); ++slot) {
            try {
                entries.push_back(readBestResult(file));
            } catch (const FatalError&) {
                break;  // a broken entry past the game's slots is not ours to keep
            }
        }
    }
    BestResult& best = s.bestResult[static_cast<std::size_t>(winner)];
    if (!(best.turns >= s.turn)) return;
    best.name = s.emp(winner).name;
    best.turns = s.turn;
    best.controller = s.emp(winner).controller;
    best.date = game.console.dateString();
    entries[static_cast<std::size_t>(winner - 1)] = best;

    TextFile out = TextFile::create(kBestResultsFile);
    for (const BestResult& entry : entries) writeBestResult(out, entry);
    out.commit(true);
}

}  // namespace

void playVictoryMusic(Console& console) {
    for (const MusicPiece& piece : kVictoryMusic) {
        console.playTune(piece.music);
        if (piece.check && !console.readKey().empty()) return;
    }
}

void showVictoryScreen(Game& game) {
    GameState& s = game.state;
    Console& con = game.console;

    int winner = 0;
    for (int e = 1; e <= s.empireCount; ++e) {
        if (s.emp(e).landCount > 0) winner = e;
    }

    con.clearScreen();
    drawScreenHeader(game);
    drawMap(game);

    con.setColour(7);
    con.locate(14, 4);
    con.printText("VARDANEX!!!", End::NextLine);
    con.printText("   -----------", End::NextLine);
    con.locate(14, 61);
    con.printText("VARDANEX!!!", End::NextLine);
    con.locate(15, 61);
    con.printText("-----------", End::NextLine);

    con.locate(5, 1);
    con.setColour(15);
    const std::string winnerName = winner > 0 ? s.emp(winner).name : std::string();
    con.printText("        Eternal glory to the victorious leader of ", End::Stay);
    con.printText(winnerName, End::Stay);
    con.printText(", the most", End::NextLine);
    con.printText("    magnificent emperor in history, who brought us unity, peace and wealth!", End::NextLine);

    con.locate(26, 1);
    con.setColour(8);
    con.printText("   (The vicious oppressor shall burn in the flames of hell forever, for all", End::NextLine);
    con.printText("                    the sorrow and misery he caused us!)", End::NextLine);

    playVictoryMusic(con);
    con.waitKey();

    if (winner > 0) updateBestResults(game, winner);
}
