// Placeholder until the screens land.
#include "screens/screens.h"
