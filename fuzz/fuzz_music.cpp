// The music-string player on any text: every note, length, tempo and octave
// command, in any order and with any numbers after it.
#include "console/console.h"
#include "fuzz_common.h"
#include "platform/headless/headless.h"

#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    platform::HeadlessPlatform machine;
    Console console(machine);
    // Two strings in a row: the player keeps its state from one to the next.
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const std::size_t half = size / 2;
    console.playTune(text.substr(0, half));
    console.playTune(text.substr(half));
    return 0;
}
