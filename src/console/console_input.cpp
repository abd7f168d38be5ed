// The console's keys: the key strings the game compares, waiting for them,
// and the typed line of a prompt.
#include "console/console.h"

#include <string>

namespace {

// Scan codes of keys that type nothing and are no key of their own.
bool isModifierScan(std::uint8_t scan) {
    switch (scan) {
    case 0x00:
    case 0x1D:  // Ctrl
    case 0x2A:  // left Shift
    case 0x36:  // right Shift
    case 0x38:  // Alt
    case 0x3A:  // Caps Lock
    case 0x45:  // Num Lock
    case 0x46:  // Scroll Lock
    case 0x5B:  // left "Windows" key
    case 0x5C:
    case 0x5D:
        return true;
    default: return false;
    }
}

// Two NULs: an extended key of no scan code, which no screen asks for.
const std::string kHandOverString(2, '\0');

std::string keyString(const platform::KeyEvent& ev) {
    if (ev.handOver) return kHandOverString;
    if (!ev.pressed || ev.click) return {};
    if (ev.character != 0) return std::string(1, static_cast<char>(ev.character));
    if (isModifierScan(ev.scanCode)) return {};
    return std::string{'\0', static_cast<char>(ev.scanCode)};
}

}  // namespace

// --- Keys ----------------------------------------------------------------------

bool Console::handOver(const platform::KeyEvent& ev) {
    if (!ev.handOver) return false;
    if (handOverThrows_) {
        handOverThrows_ = false;
        throw HandOver{};
    }
    handOverAsked_ = true;
    return true;
}

Console::Input Console::readInput() {
    platform::KeyEvent ev;
    while (platform_.pollKey(ev)) {
        if (handOver(ev)) return {kHandOverString, false, 0, 0};
        if (ev.click) {
            idlePolls_ = 0;
            return {{}, true, ev.x, ev.y};
        }
        std::string s = keyString(ev);
        if (!s.empty()) {
            idlePolls_ = 0;
            return {s, false, 0, 0};
        }
    }
    // The screens wait for keys by polling. A loop that polls again and again
    // without drawing anything is waiting: let it sleep a little longer each
    // time, up to 20 ms, so a waiting program stays near zero CPU while keys
    // still answer at once to the eye.
    if (idlePolls_ < 1000) ++idlePolls_;
    if (idlePolls_ > 2) platform_.sleep(std::min(0.020, 0.001 * (idlePolls_ - 2)));
    return {};
}

std::string Console::waitKeyString(bool anyKey) {
    // Sleeps on the event queue instead of spinning on readKey().
    idlePolls_ = 0;
    for (;;) {
        const platform::KeyEvent ev = anyKey ? platform_.waitAnyKey() : platform_.waitKey();
        handOver(ev);
        std::string s = keyString(ev);
        if (!s.empty()) return s;
    }
}

void Console::waitKey() { waitKeyString(true); }

std::string Console::awaitKey() { return waitKeyString(); }

Console::Input Console::awaitInput() {
    idlePolls_ = 0;
    for (;;) {
        const platform::KeyEvent ev = platform_.waitKey();
        handOver(ev);
        if (ev.click) return {{}, true, ev.x, ev.y};
        std::string s = keyString(ev);
        if (!s.empty()) return {s, false, 0, 0};
    }
}

char Console::readChar() { return waitKeyString()[0]; }

std::string Console::inputLine(std::string_view prompt) {
    printText(std::string(prompt) + "? ", End::Stay);
    std::string line;
    struct Cell {
        int row, column;
        long scrolls;
    };
    std::vector<Cell> cells;  // where each typed character stands
    platform_.textInput(true);
    for (;;) {
        const std::string key = waitKeyString();
        const unsigned char c = static_cast<unsigned char>(key[0]);
        if (key.size() != 1) continue;  // arrows and the like do nothing here
        if (c == '\r') break;
        if (c == '\b') {
            if (line.empty()) continue;
            line.pop_back();
            const Cell cell = cells.back();
            cells.pop_back();
            const long row = cell.row - (scrolls_ - cell.scrolls);
            if (row >= 1) {
                row_ = static_cast<int>(row);
                column_ = cell.column;
                printText(" ", End::Stay);
                row_ = static_cast<int>(row);
                column_ = cell.column;
            }
            continue;
        }
        if (c < 32 || c == 127) continue;  // not printable
        cells.push_back({row_, column_, scrolls_});
        line += static_cast<char>(c);
        printText(key, End::Stay);
    }
    platform_.textInput(false);
    printText("", End::NextLine);
    return line;
}
