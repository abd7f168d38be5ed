// Placeholder until the computer players land.
#include "ai/ai.h"
