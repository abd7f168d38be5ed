// Scenario files (also the save format) and the terrain table.
#pragma once

#include "state/game.h"

#include <cstddef>
#include <string>

// Limits far above any real file, past which a file is refused ("File too
// large", "Name too long") rather than read at any cost in memory and time.
inline constexpr std::size_t kMaxScenarioSize = std::size_t(1) << 20;  // 1 MB
inline constexpr std::size_t kMaxTerrainSize = std::size_t(64) << 10;  // 64 KB
inline constexpr std::size_t kMaxNameLength = 255;                     // bytes

// Reads every stored field for empires 1..N, the nine map layers and the
// investments. Refuses (FatalError naming the file and the value) an empire
// count outside 1..9, a value that would index outside its table, a name over
// 255 bytes or holding a double quote, a controller that is not a plain file
// name or would not read back as written (a comma, a line end, a leading
// blank, a double quote), and a scenario in which no empire owns land.
void loadScenario(GameState& state, const std::string& fileName);
// Reads "terrain.typ" into terrain[1..9].
void loadTerrain(GameState& state);
// The same from another file (the file checker reads any terrain table).
void loadTerrain(GameState& state, const std::string& fileName);
// Writes the state to the first free "save<n>.scn" from saveCounter on, never
// overwriting a file; sets message "Saved as: <name>", lastSaveFile, and
// saveCounter = n + 1. On failure: message "Save failed: <reason>" with a
// reason that fits the message line ("Disk full", "No access", "No folder",
// "I/O error"; "no free number" when every number up to 32767 is taken),
// nothing else changes.
void saveGame(GameState& state);
// Writes the state in the save format to `fileName` through a temporary file
// renamed into place; used by saveGame and by the replay tool's --final-save.
// replace = false: returns false (nothing written) when the file exists.
// Throws FatalError when the writing fails.
bool writeScenario(const GameState& state, const std::string& fileName, bool replace);
