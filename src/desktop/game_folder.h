// Where the game plays: the working directory when it holds a game, else the
// player's game folder, set up by the launcher (vardan-play) from the
// shipped data files.
#pragma once

#include <string>

namespace desktop {

// Whether `dir` holds any of the game's data files (a scenario, the terrain
// table, the motto, the title picture, an AI profile, a help text, the best
// results): a folder someone plays in.
bool holdsGame(const std::string& dir);
// $XDG_DATA_HOME/vardan (an absolute XDG_DATA_HOME only), else
// ~/.local/share/vardan; "" when HOME is not set either.
std::string defaultGameFolder();
// The folder of the running program ("" when it cannot be told).
std::string programDirectory();
// Runs `launcher --dry-run --program PROGRAM FOLDER` (it makes the folder and
// brings the shipped files up to date) and waits for it; its messages go to
// stderr. false, with `error` set, when it cannot run or fails.
bool prepareGameFolder(const std::string& launcher, const std::string& program, const std::string& folder,
                       std::string& error);

}  // namespace desktop
