// Placeholder until the economy and the resolution land.
#include "resolution/economy.h"
#include "resolution/resolution.h"
#include "resolution/tunes.h"
