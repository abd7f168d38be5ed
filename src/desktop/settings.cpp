/*
 * Turns "key = value" text into a Settings and back. Loading hands the file's text to
 * parseSettings, which runs each line through apply. Saving reads the present file first and
 * passes its text to formatSettings, so comments and unknown lines survive while known values are
 * rewritten. The key names are spelled out in kKeys, valueOf, apply and allowedFor, so a new
 * setting has to be added to all four.
 */
#include "desktop/settings.h"

#include "desktop/command_line.h"
#include "desktop/files.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <sstream>

namespace desktop {
namespace {

// Also strips a carriage return, so lines ending in CR LF read like plain ones. A blank line gives
// "".
std::string trim(const std::string& s) {
    const std::size_t a = s.find_first_not_of(" \t\r");
    if (a == std::string::npos) return "";
    const std::size_t b = s.find_last_not_of(" \t\r");
    return s.substr(a, b - a + 1);
}

// Matches these lower-case words exactly; anything else returns false and leaves out unchanged.
bool parseSwitch(const std::string& v, bool& out) {
    if (v == "on" || v == "yes" || v == "true" || v == "1") {
        out = true;
        return true;
    }
    if (v == "off" || v == "no" || v == "false" || v == "0") {
        out = false;
        return true;
    }
    return false;
}

const char* onOff(bool b) { return b ? "on" : "off"; }

// formatSettings appends missing keys in this order, and treats a key that is not listed here as a
// foreign line to be copied.
const char* const kKeys[] = {"fullscreen", "scale", "window", "sound", "volume", "autosave", "readable_colours", "pace"};

// Writes the forms apply reads back: scale 0 becomes "auto", pace 0 "off", and a window without a
// positive width and height "none".
std::string valueOf(const Settings& s, const std::string& key) {
    if (key == "fullscreen") return onOff(s.fullscreen);
    if (key == "scale") return s.scale == 0 ? "auto" : std::to_string(s.scale);
    if (key == "window")
        return s.windowWidth > 0 && s.windowHeight > 0
                   ? std::to_string(s.windowWidth) + "x" + std::to_string(s.windowHeight)
                   : "none";
    if (key == "sound") return onOff(s.sound);
    if (key == "volume") return std::to_string(s.volume);
    if (key == "autosave") return onOff(s.autosave);
    if (key == "pace") return s.pace == 0 ? "off" : std::to_string(s.pace);
    // Every key without a case above ends here, so a new entry in kKeys needs its own case or it
    // is written with this switch's value.
    return onOff(s.readableColours);
}

// Reads one setting into s; false when the key is unknown or the value bad.
bool apply(Settings& s, const std::string& key, const std::string& v) {
    if (key == "fullscreen") return parseSwitch(v, s.fullscreen);
    if (key == "sound") return parseSwitch(v, s.sound);
    if (key == "autosave") return parseSwitch(v, s.autosave);
    if (key == "readable_colours") return parseSwitch(v, s.readableColours);
    if (key == "volume") return parseWhole(v, 0, 100, s.volume);
    if (key == "pace") {
        if (v == "off") {
            s.pace = 0;
            return true;
        }
        return parseWhole(v, 1, kMaxPace, s.pace);
    }
    if (key == "scale") {
        if (v == "auto") {
            s.scale = 0;
            return true;
        }
        return parseWhole(v, 1, 8, s.scale);
    }
    if (key == "window") {
        if (v == "none") {
            s.windowWidth = s.windowHeight = 0;
            return true;
        }
        // Splits at the first x: "800x600" gives 800 and 600, while "800x600x2" leaves "600x2",
        // which is no whole number and is refused.
        const std::size_t x = v.find('x');
        int w = 0, h = 0;
        if (x == std::string::npos || !parseWhole(v.substr(0, x), 64, 16384, w) ||
            !parseWhole(v.substr(x + 1), 48, 16384, h))
            return false;
        // Stored only once both numbers are good, so a bad height cannot leave a new width behind.
        s.windowWidth = w;
        s.windowHeight = h;
        return true;
    }
    return false;
}

// What `key` takes, for the warning about a value it cannot take.
std::string allowedFor(const std::string& key) {
    if (key == "fullscreen" || key == "sound" || key == "autosave" || key == "readable_colours")
        return key + " is on or off";
    if (key == "volume") return "volume is a whole number from 0 to 100";
    if (key == "scale") return "scale is auto or a whole number from 1 to 8";
    if (key == "window") return "window is none or WIDTHxHEIGHT, from 64x48 to 16384x16384";
    if (key == "pace") return "pace is off or a whole number of seconds from 1 to " + std::to_string(kMaxPace);
    // Reached for an unknown or empty key: the warning then lists the valid keys instead of a
    // range.
    std::string known;
    for (const char* k : kKeys) known += std::string(known.empty() ? "" : ", ") + k;
    return "the settings are " + known;
}

// The key of a "key = value" line; "" for a comment, an empty or a bad line.
std::string keyOf(const std::string& line) {
    const std::string t = trim(line);
    if (t.empty() || t[0] == '#') return "";
    const std::size_t eq = t.find('=');
    return eq == std::string::npos ? "" : trim(t.substr(0, eq));
}

// A newline at the very end adds no empty last line, and empty text gives no lines at all.
std::vector<std::string> linesOf(const std::string& text) {
    std::vector<std::string> lines;
    std::string line;
    std::istringstream in(text);
    while (std::getline(in, line)) lines.push_back(line);
    return lines;
}


}  // namespace

// Lines apply in order, so a later line for the same key overrides an earlier one. A bad line adds
// a warning and reading goes on.
SettingsText parseSettings(const std::string& text, const std::string& fileName) {
    SettingsText result;
    const auto lines = linesOf(text);
    std::size_t skipped = 0;
    for (std::size_t n = 0; n < lines.size(); ++n) {
        const std::string t = trim(lines[n]);
        if (t.empty() || t[0] == '#') continue;
        const std::size_t eq = t.find('=');
        // A line without "=" gets an empty key and is reported as unreadable.
        const std::string key = eq == std::string::npos ? "" : trim(t.substr(0, eq));
        const std::string value = eq == std::string::npos ? "" : trim(t.substr(eq + 1));
        // Tried on a copy, so a refused line cannot leave a half-changed setting in the result.
        Settings tried = result.settings;
        if (key.empty() || !apply(tried, key, value)) {
            // Past kMaxWarnings the lines are only counted and share one closing message, so a
            // file full of garbage yields at most kMaxWarnings + 1 warnings.
            if (result.warnings.size() < kMaxWarnings)
                result.warnings.push_back(fileName + ":" + std::to_string(n + 1) + ": cannot read \"" +
                                          printable(t.substr(0, 80)) + (t.size() > 80 ? "...\"" : "\"") + " (" +
                                          allowedFor(key) + "); its setting keeps the default");
            else
                ++skipped;
            continue;
        }
        result.settings = tried;
    }
    if (skipped > 0)
        result.warnings.push_back(fileName + ": " + std::to_string(skipped) +
                                  (skipped == 1 ? " more line that cannot be read was skipped; its setting keeps"
                                                : " more lines that cannot be read were skipped; their settings keep") +
                                  " the default");
    return result;
}

// Goes through the previous text line by line, then adds what was missing, so each known key ends
// up in the output exactly once.
std::string formatSettings(const Settings& settings, const std::string& previous) {
    std::vector<std::string> lines = linesOf(previous);
    if (lines.empty()) lines.push_back("# Vardanex settings; the game rewrites the values it changes.");
    std::string out;
    std::vector<std::string> written;
    for (const std::string& line : lines) {
        const std::string key = keyOf(line);
        bool known = false;
        for (const char* k : kKeys) known = known || key == k;
        bool already = false;
        for (const auto& w : written) already = already || w == key;
        if (known && already) continue;  // a key twice: the first line stands for it
        if (known) {
            // The line is rebuilt, not edited: with a volume of 70, "volume=50" becomes "volume =
            // 70". A known key whose old value was unreadable is replaced the same way.
            out += key + " = " + valueOf(settings, key) + "\n";
            written.push_back(key);
        } else {
            out += line + "\n";
        }
    }
    for (const char* k : kKeys) {
        bool done = false;
        for (const auto& w : written) done = done || w == k;
        if (!done) out += std::string(k) + " = " + valueOf(settings, k) + "\n";
    }
    return out;
}

std::string settingsPath() {
    const char* xdg = std::getenv("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is passed over in favour of HOME.
    if (xdg && xdg[0] == '/') return std::string(xdg) + "/vardan/vardan.cfg";
    const char* home = std::getenv("HOME");
    if (home && home[0]) return std::string(home) + "/.config/vardan/vardan.cfg";
    return "";
}

SettingsText loadSettings(const std::string& path) {
    std::string text, error;
    if (path.empty() || !readFile(path, text, error, kMaxSettingsFile)) {
        SettingsText none;
        // readFile leaves error empty for a file that does not exist, so a first start gets the
        // defaults without a warning.
        if (!path.empty() && !error.empty()) none.warnings.push_back(path + ": " + error + "; default settings used");
        return none;
    }
    return parseSettings(text, path);
}

bool saveSettings(const std::string& path, const Settings& settings, std::string& error) {
    if (path.empty()) {
        error = "no place for the settings (HOME is not set)";
        return false;
    }
    std::string previous, ignored;
    // With no file yet, previous stays empty and formatSettings starts a new one with its heading
    // line.
    readFile(path, previous, ignored, kMaxSettingsFile);
    std::error_code ec;
    // The folder must exist before the write, which puts its temporary file there. One that
    // already exists is no error, and the ec overload reports failures without throwing.
    std::filesystem::create_directories(std::filesystem::path(path).parent_path(), ec);
    if (ec) {
        error = ec.message();
        return false;
    }
    return writeFileAtomically(path, formatSettings(settings, previous), error);
}

}  // namespace desktop
