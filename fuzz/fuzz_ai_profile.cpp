// The AI profile reader on any bytes.
#include "ai/ai.h"
#include "console/fatal.h"
#include "fuzz_common.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    fuzzing::enterScratch();
    fuzzing::writeFile("fuzz.ai", data, size);
    try {
        (void)loadAiProfile("fuzz.ai");
    } catch (const FatalError&) {
    }
    return 0;
}
