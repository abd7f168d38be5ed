#include "resolution/tunes.h"

// A revolution in a computer-controlled empire.
void playRevolutionTune(Console& console) {
    console.playTune("T180 o2 P2 P8 L8 GGG L2 E-");
    console.playTune("P24 P8 L8 FFF L2 D");
}

// A human ruler has lost his empire.
void playDefeatTune(Console& console) {
    console.playTune("l8t200mlo1c..p16c.p32cp32c.p8e..dp32d.cp32c.o0bo1c..mn");
}

// After "BYE!" when no new game is wanted.
void playFarewellTune(Console& console) { console.playTune("t255o2l2cl8dd#p8cp8l2f#"); }
