// Who sits at which empire, as the host's screen and every player's show it
// below the game's control table.
#pragma once

#include "net/host.h"

#include <cstdint>
#include <string>
#include <vector>

namespace net {

// The lines written from text row `firstRow` on: "At the table:" and the
// players seated at empires 1..`empires`, three to a line ("1 Anna", and
// "(away)" while a player is gone), names cut to ten characters; "nobody
// yet." when nobody is seated. `seats` as Host::seats() gives them.
std::vector<std::string> seatTableLines(int empires, const std::vector<SeatInfo>& seats);

// Blanks the text rows from `firstRow` (16 pixels each, counted from 1) to
// the bottom of the 640 × 480 frame and writes the lines there in the game's
// font, the names white on black, the rest grey; lines past the bottom are
// left out.
void drawSeatTable(std::uint8_t* frame, int width, int height, int firstRow, int empires,
                   const std::vector<SeatInfo>& seats);

}  // namespace net
