/*
 * Looks characters up in a table that is built once, on the first call, and only read afterwards.
 */
#include "platform/keys.h"

#include <array>

namespace platform {

std::uint8_t scanCodeForCharacter(unsigned char c) {
    static const std::array<std::uint8_t, 128> table = [] {
        std::array<std::uint8_t, 128> t{};
        // Neighbouring keys have consecutive codes: with first 0x10, q gets 0x10 and w 0x11.
        auto set = [&t](const char* chars, std::uint8_t first) {
            for (const char* p = chars; *p; ++p) t[static_cast<unsigned char>(*p)] = first++;
        };
        set("1234567890-=", 0x02);
        set("!@#$%^&*()_+", 0x02);
        set("qwertyuiop[]", 0x10);
        set("QWERTYUIOP{}", 0x10);
        set("asdfghjkl;'`", 0x1E);
        set("ASDFGHJKL:\"~", 0x1E);
        set("\\zxcvbnm,./", 0x2B);
        set("|ZXCVBNM<>?", 0x2B);
        t[' '] = 0x39;
        // Set before the control-character loop, which fills only entries still 0; otherwise 13
        // would get the code of the M key.
        t['\r'] = 0x1C;
        t['\n'] = 0x1C;
        t[27] = 0x01;
        t['\b'] = 0x0E;
        t['\t'] = 0x0F;
        // Control characters come from Ctrl + a letter.
        for (int ch = 1; ch < 27; ++ch)
            if (t[ch] == 0) t[ch] = t['a' + ch - 1];
        return t;
    }();
    return c < 128 ? table[c] : 0;
}

}  // namespace platform
