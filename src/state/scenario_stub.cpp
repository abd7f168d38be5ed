// Placeholder until the scenario files land.
#include "state/scenario.h"
