// Placeholder until the SDL backend lands.
#include "platform/sdl/sdl_platform.h"
