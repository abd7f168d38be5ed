// Key codes shared by the backends.
#pragma once

#include <cstdint>

namespace platform {

// The PC (set 1) scan code of the key that types `c` on a US keyboard (its
// shifted characters share the code; control characters are Ctrl + a letter);
// 0 for a character no key types.
std::uint8_t scanCodeForCharacter(unsigned char c);

}  // namespace platform
