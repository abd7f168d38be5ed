// Placeholder until the console services land.
#include "console/console.h"
