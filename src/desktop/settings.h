// The player's settings, kept in $XDG_CONFIG_HOME/vardan/vardan.cfg as
// "key = value" lines ('#' starts a comment). A line that cannot be read is
// reported and left out, its setting keeps its default: the game always
// starts. Writing keeps the player's comments and unknown lines and replaces
// the file atomically.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace desktop {

// The longest pace a host may keep, in seconds (an hour).
constexpr int kMaxPace = 3600;

struct Settings {
    bool fullscreen = false;
    int scale = 0;              // 0: as large a whole multiple as the desktop fits (up to 2)
    int windowWidth = 0;        // the window's size when it was last resized; 0: none kept
    int windowHeight = 0;
    bool sound = true;
    int volume = 100;           // percent
    bool autosave = true;
    bool readableColours = false;
    int pace = 0;               // --host: seconds after which the host answers a shared any-key screen; 0: never

    bool operator==(const Settings&) const = default;
};

struct SettingsText {
    Settings settings;
    // One per bad line, naming it and what its setting takes; past
    // kMaxWarnings of them, one more saying how many lines more were bad.
    std::vector<std::string> warnings;
};
constexpr std::size_t kMaxWarnings = 10;
// Far above any file the game writes (some 200 bytes) or a player keeps;
// a larger one is refused whole, its settings keep their defaults.
constexpr std::size_t kMaxSettingsFile = 64 * 1024;

// Reads settings from the text of a file named `fileName` (for the warnings).
SettingsText parseSettings(const std::string& text, const std::string& fileName);
// The text of the file with `settings` written into `previous` (the file as
// it stood; "" for a new one): each known key's line gets the new value,
// missing keys are appended, everything else stays as it was.
std::string formatSettings(const Settings& settings, const std::string& previous);

// $XDG_CONFIG_HOME/vardan/vardan.cfg (an absolute XDG_CONFIG_HOME only), else
// ~/.config/vardan/vardan.cfg; "" when neither can be told.
std::string settingsPath();
// The settings of the file at `path`; a missing file gives the defaults
// without a warning. Read like a data file of the game: a FIFO, a device or a
// folder in its place, or a file past kMaxSettingsFile, gives the defaults
// and one warning, and is never waited on.
SettingsText loadSettings(const std::string& path);
// Writes `settings` to `path` through a temporary file renamed into place,
// making the folder when it is missing. false, with `error` set, on failure.
bool saveSettings(const std::string& path, const Settings& settings, std::string& error);

}  // namespace desktop
