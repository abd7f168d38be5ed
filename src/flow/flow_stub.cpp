// Placeholder until the turn cycle lands.
#include "flow/flow.h"
