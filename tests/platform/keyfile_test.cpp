/*
 * Checks how the text of a key script becomes a list of key strings: a line is one key unless it
 * is blank, a comment or a directive such as repeat or type. Good scripts are compared as whole
 * lists, bad ones by the message of the exception, which has to begin with the line at fault. The
 * last test goes through real files, where readKeyFile puts the path in front of the parser's
 * message.
 */
#include "platform/headless/keyfile.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

using platform::parseKeyScript;
using platform::readKeyFile;
using Keys = std::vector<std::string>;

namespace {

// The length keeps the leading NUL of an extended key, which would end a plain C string.
std::string S(const char* s, std::size_t n) { return std::string(s, n); }

struct GoodCase {
    const char* name;
    std::string script;
    Keys keys;
};

TEST(KeyScript, ParsesEveryForm) {
    const std::string up = S("\0H", 2);
    // Backslashes are doubled for C++: "\\x00H" reaches the parser as the five characters \x00H
    // and becomes the two bytes NUL and 'H'. A single "\r" is a real carriage return, so "\\r\r\n"
    // is the escape for Enter followed by a CR-LF line end. A repeat of 0 gives no key at all.
    const std::vector<GoodCase> cases = {
        {"plain keys", "a\nB\n7\n", {"a", "B", "7"}},
        {"escapes", "\\r\n\\e\n\\b\n\\s\n\\\\\n", {"\r", "\x1b", "\b", " ", "\\"}},
        {"extended keys", "\\x00H\n\\x00P\n\\x00K\n\\x00M\n\\x00I\n\\x00Q\n",
         {up, S("\0P", 2), S("\0K", 2), S("\0M", 2), S("\0I", 2), S("\0Q", 2)}},
        {"hex byte, either case", "\\x41\n\\x6a\n\\x6A\n", {"A", "j", "j"}},
        {"hex extended scan byte", "\\x00\\x48\n", {up}},
        {"comments and empty lines", "# start\n\n   \n\t# indented\na\n", {"a"}},
        {"trailing CR dropped", "a\r\n\\r\r\nb", {"a", "\r", "b"}},
        {"blanks around a line", "  a\t \n", {"a"}},
        {"repeat", "repeat 3 \\x00P\nrepeat 0 x\nrepeat 2 q\n", {S("\0P", 2), S("\0P", 2), S("\0P", 2), "q", "q"}},
        {"type keeps inner blanks", "type Kingdom of Ur\n",
         {"K", "i", "n", "g", "d", "o", "m", " ", "o", "f", " ", "U", "r"}},
        {"type with escapes", "type a\\sb\\r\n", {"a", " ", "b", "\r"}},
        {"directive words as keys need a blank", "r\nt\n", {"r", "t"}},
        {"hash key by escape", "\\x23\n", {"#"}},
        {"no final line end", "x", {"x"}},
        {"a hand-over among keys", "a\n  handover\t\r\nb\n", {"a", platform::handOverKey(), "b"}},
        {"empty script", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(parseKeyScript(c.script), c.keys);
    }
}

struct BadCase {
    std::string script;
    std::string lineNumber;  // "line N:" expected in the message
    std::string says;        // and a piece of the reason
};

TEST(KeyScript, BadLinesNameTheirLine) {
    const std::vector<BadCase> cases = {
        {"ab\n", "line 1:", "more than one key"},
        {"a\n\n# c\nhello\n", "line 4:", "more than one key"},
        {"\\q\n", "line 1:", "unknown escape \\q"},
        {"a\\\n", "line 1:", "backslash ends the line"},
        {"\\x4\n", "line 1:", "two hexadecimal digits"},
        {"\\xZZ\n", "line 1:", "two hexadecimal digits"},
        {"\\x00\n", "line 1:", "extended key"},
        {"\\x00HP\n", "line 1:", "extended key"},
        {"repeat x a\n", "line 1:", "repeat needs a count"},
        {"repeat 3\n", "line 1:", "repeat needs a key"},
        {"repeat -3 a\n", "line 1:", "repeat needs a count"},
        {"repeat 3 ab\n", "line 1:", "more than one key"},
        {"repeat 99999999999999999999 a\n", "line 1:", "too large"},
        {"type \\x00H\n", "line 1:", "cannot type NUL"},
        {"repeat\n", "line 1:", "more than one key"},
        // Only the whole word: no count, no argument, no other spelling.
        {"handover 1\n", "line 1:", "more than one key"},
        {"handovers\n", "line 1:", "more than one key"},
        {"Handover\n", "line 1:", "more than one key"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.script);
        try {
            parseKeyScript(c.script);
            ADD_FAILURE() << "no error";
        } catch (const std::runtime_error& e) {
            std::string msg = e.what();
            // rfind from position 0 can match only at the start, so the message has to begin with
            // the line.
            EXPECT_EQ(msg.rfind(c.lineNumber, 0), 0u) << msg;
            EXPECT_NE(msg.find(c.says), std::string::npos) << msg;
        }
    }
}

TEST(KeyFile, ReadsAFileAndNamesItInErrors) {
    const std::string path = "keyfile_test_keys.txt";
    {
        // Binary mode writes the CR-LF ends as they stand, so the parser has to drop the CR. The
        // inner block closes the stream, which puts the text on disk before readKeyFile opens it.
        std::ofstream out(path, std::ios::binary);
        out << "# keys\r\nn\r\ntype 3\r\n\\r\r\n";
    }
    EXPECT_EQ(readKeyFile(path), (Keys{"n", "3", "\r"}));
    {
        std::ofstream out(path, std::ios::binary);
        out << "n\nbad line\n";
    }
    try {
        readKeyFile(path);
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        // The path comes first and the parser's own text follows, bad line being the second line.
        EXPECT_EQ(std::string(e.what()).rfind(path + ": line 2:", 0), 0u) << e.what();
    }
    std::remove(path.c_str());
    try {
        // A file that can't be opened has no line to name, so only the path is looked for.
        readKeyFile("no-such-dir/keys.txt");
        ADD_FAILURE() << "no error";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("no-such-dir/keys.txt"), std::string::npos);
    }
}

}  // namespace
