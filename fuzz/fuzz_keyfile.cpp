// The key-file reader of the replay tool on any bytes: a bad line is a clear
// error naming it, never a crash.
#include "fuzz_common.h"
#include "platform/headless/keyfile.h"

#include <stdexcept>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    try {
        (void)platform::parseKeyScript(std::string(reinterpret_cast<const char*>(data), size));
    } catch (const std::runtime_error&) {
    }
    return 0;
}
