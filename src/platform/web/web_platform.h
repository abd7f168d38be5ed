// The browser backend: a <canvas>, the page's keyboard events, Web Audio and
// the browser's clock, for the WebAssembly build (Emscripten).
//
// The page provides the other half in JavaScript as `Module.vardanHost`
// (site/js/host.js): it draws the converted rows into the canvas, queues the
// key events (site/js/keys.js maps them to PC scan codes and characters),
// plays the tones and reads the URL's settings. The blocking calls of the
// Platform interface stay blocking for the program: while they wait, the
// program's stack is put aside (Asyncify) and the browser runs, so the page
// never freezes and an idle program uses no CPU.
#pragma once

#include "platform/platform.h"

#include <memory>

namespace platform {

// `?clock=S` on the page fixes the clock as `vardan-replay --clock` does: it
// starts at S and moves only as the headless backend's does (a present, a
// tone, a sleep), so that a run in the browser draws the same random numbers
// as the same keys in vardan-replay. `?date=MM-DD-YYYY` fixes the date.
std::unique_ptr<Platform> makeWebPlatform();

}  // namespace platform
