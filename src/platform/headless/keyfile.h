// Key files: the keys a headless run reads, written by hand or by a tool.
//
//   # a comment           whole-line comments and empty lines are skipped
//   a                     one key per line
//   \r                    escapes: \r Enter, \e Escape, \b Backspace, \s blank,
//   \x00H                 \\ backslash, \xHH any byte (\x00H is Up, \x00P Down,
//                         \x00K Left, \x00M Right, \x00I Page Up, \x00Q Page Down)
//   repeat 12 \x00P       the key twelve times
//   type Kingdom of Ur    one key per character of the text
//   click 215 250         a left click on the frame's pixel x 215, y 250
//   handover              the network host gives the playing empire to the
//                         computer (F9 while its player was gone)
//
// Blanks and tabs around a line are not part of it (write a blank key as \s
// and a "#" key as \x23; the blanks inside a `type` text are kept), and a
// carriage return at the end of a line is dropped, so files edited on any
// system read the same.
// Each key comes out as the string Console::readKey() returns for it; a
// click as clickKey(x, y), a hand-over as handOverKey().
#pragma once

#include <cstddef>
#include <string>
#include <vector>

namespace platform {

// The string that stands for a click in a script: two NULs, then "x,y".
std::string clickKey(int x, int y);
// The string that stands for a hand-over: two NULs, then "handover".
std::string handOverKey();

// Far above any real script (a long monkey run is some 100 000 keys): a key
// file past 64 MB, or one whose lines expand to more than ten million keys
// (`repeat` makes a few bytes many keys), is refused.
inline constexpr std::size_t kMaxKeyFileSize = std::size_t(64) << 20;
inline constexpr std::size_t kMaxScriptKeys = 10'000'000;

// Parses a key script. A bad line, or keys past `maxKeys` in all, throws
// std::runtime_error naming its line number and what is wrong with it.
std::vector<std::string> parseKeyScript(const std::string& text, std::size_t maxKeys = kMaxScriptKeys);

// Reads and parses a key file; an unreadable file, one that is not a regular
// file (a FIFO, a device, a directory), one past the limits above or a bad
// line throws std::runtime_error whose message starts with the file's name.
std::vector<std::string> readKeyFile(const std::string& path);

}  // namespace platform
