// A tournament spread over machines: part K of N plays every N-th game
// (games K-1, K-1+N, …, so that the long and the short series share out
// evenly) and writes its records into a file; merging the N files gives the
// records of the whole tournament, in its order, and so the same report, byte
// for byte, as one machine playing them all.
#pragma once

#include "league_tournament.h"

#include <string>
#include <vector>

namespace league {

// The file a part writes into its folder, and the merge reads from each.
constexpr const char* kPartFile = "league-part.txt";

// What a part's file holds besides its records: the tournament it belongs to
// (its setup and the command that states it) and which part it is.
struct PartHeader {
    TournamentSetup setup;
    std::string command;
    long part = 1, parts = 1;  // part K of N, 1 ≤ K ≤ N
};

// Whether game `index` of the tournament belongs to part K of N.
inline bool inPart(std::size_t index, long part, long parts) {
    return long(index % std::size_t(parts)) == part - 1;
}

// The file of one part: its header, then the records of its games (those of
// `games` for which inPart holds, in order).
std::string partText(const PartHeader& header, const std::vector<GameRecord>& records);

// Reads the N part files of one tournament (in any order) and returns its
// header (part 1's, with part = 1) and the records of all its games in the
// tournament's order. Throws std::runtime_error naming the file when one
// cannot be read, is not a part file, belongs to another tournament, or when
// a part is missing or given twice.
struct Merged {
    PartHeader header;
    std::vector<GameRecord> records;
};
Merged mergeParts(const std::vector<std::string>& files);

}  // namespace league
