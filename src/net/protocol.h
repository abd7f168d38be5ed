// The messages between a networked game's host and its players.
//
// Every message is one binary WebSocket message: a type byte, then fields in
// little-endian order. Strings are a length byte and that many bytes.
//
// Player to host (at most kMaxClientMessage bytes):
//   'H' hello   u8 version (3), u8 seat (0 = watch only, 1..9 = that empire),
//               str join code, str name (1..16 printable ASCII characters),
//               str the seat's secret from an earlier welcome (empty: none)
//   'K' key     u8 pressed, u8 scan code, u8 character, u32 epoch, u32 wait
//   'C' click   u16 x, u16 y, u32 epoch, u32 wait
//   The epoch and wait of a key or click are those of the last status the
//   player had when it was pressed: the host counts it only while the game
//   still reads under that epoch, so a key meant for one turn never lands
//   in the next, and on a screen every seat shares only while that very
//   wait is open, so that keys pressed together answer it once.
// Host to player:
//   'W' welcome u8 seat given (0 = watching), str the seat's secret (empty
//               when watching), str a note (empty, or why it watches)
//   'P' palette 256 × (r, g, b)
//   'F' frame   u16 width, u16 height, u16 n, n × u16 row numbers (ascending),
//               then the n rows of width colour indices, deflated (zlib);
//               at most kMaxFrameWidth × kMaxFrameHeight
//   'T' tone    f64 frequency, f64 seconds (a player plays at most
//               kMaxToneSeconds of it)
//   'S' status  u8 whose keys count (0 = the host's, and on a shared screen
//               every seat's too), u32 how many times the game has said so,
//               u32 the key wait of a shared screen (0 elsewhere), str the
//               line this player's screen shows
//   'B' bye     str why the host closes the connection
#pragma once

#include "platform/platform.h"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace net {

constexpr std::uint8_t kVersion = 3;
constexpr std::size_t kMaxClientMessage = 64;
constexpr std::size_t kMaxHostMessage = 2u << 20;
constexpr int kMaxSeat = 9;
constexpr std::size_t kMaxName = 16;
// The largest picture a player shows: the game's screen. A frame announcing
// more is refused before anything is sized for it.
constexpr int kMaxFrameWidth = 640;
constexpr int kMaxFrameHeight = 480;
// The longest tone the game plays is a half note at tempo 110 in the victory
// music (1.09 s); a host's longer tone is cut to this, so that a player is
// never held in one.
constexpr double kMaxToneSeconds = 2.0;

struct Hello {
    int seat = 0;
    std::string code;
    std::string name;
    std::string secret{};  // of the seat, to take it back; empty: none
};

// Why the host refuses `name` as a player's name ("" when it takes it): it
// must be 1 to kMaxName printable ASCII characters.
std::string nameProblem(std::string_view name);

struct ClientMessage {
    enum class Type { Hello, Key };
    Type type = Type::Key;
    Hello hello;
    platform::KeyEvent key;  // a click arrives as a key event with `click` set
    std::uint32_t epoch = 0;
    std::uint32_t wait = 0;
};

// Reads one message of a player; nullopt for anything that is not exactly one
// well-formed message of the list above (the host then closes the connection).
// `why`, when given, is set to the reason a player can act on when there is
// one (a name refused, another version), else left empty.
std::optional<ClientMessage> readClientMessage(std::string_view bytes, std::string* why = nullptr);

std::string helloMessage(const Hello& hello);
std::string keyMessage(const platform::KeyEvent& key, std::uint32_t epoch, std::uint32_t wait = 0);

// --- Host to player ---------------------------------------------------------

struct Palette {
    std::uint8_t rgb[256 * 3] = {};
    bool operator==(const Palette&) const = default;
};

struct Status {
    int owner = 0;
    std::uint32_t epoch = 0;
    std::string text;
    std::uint32_t wait = 0;
};

struct HostMessage {
    enum class Type { Welcome, Palette, Frame, Tone, Status, Bye };
    Type type = Type::Bye;
    int seat = 0;
    std::string secret, note;  // Welcome
    Palette palette;
    // Frame: the rows given, each `width` bytes, one after the other.
    int width = 0, height = 0;
    std::vector<std::uint16_t> rows;
    std::vector<std::uint8_t> pixels;
    double frequency = 0, seconds = 0;
    Status status;
    std::string text;
};

std::optional<HostMessage> readHostMessage(std::string_view bytes);

std::string welcomeMessage(int seat, std::string_view secret = {}, std::string_view note = {});
std::string paletteMessage(const Palette& palette);
// The rows of `frame` (width × height bytes) named in `rows`, deflated.
std::string frameMessage(const std::uint8_t* frame, int width, int height, const std::vector<std::uint16_t>& rows);
std::string toneMessage(double frequency, double seconds);
std::string statusMessage(const Status& status);
std::string byeMessage(std::string_view why);

// The host's bye when it ends the game (its program closes).
constexpr const char* kByeGameOver = "the host has ended the game";

// Compares two codes in time independent of where they differ.
bool sameCode(std::string_view a, std::string_view b);

// The status line for a window title, which some window managers show as
// Latin-1: the ellipsis becomes three dots and other non-ASCII bytes go.
std::string plainText(const std::string& text);

}  // namespace net
