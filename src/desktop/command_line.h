// GNU-style command lines for the desktop programs: --help and --version,
// long options with a value given as "--scale 2" or "--scale=2", "--" ending
// the options, and one line plus a hint for anything not understood.
#pragma once

#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

namespace desktop {

struct OptionDef {
    std::string name;         // "--scale"
    bool takesValue = false;
};

struct ParsedCommandLine {
    enum class Outcome { Run, Help, Version, Error };
    Outcome outcome = Outcome::Run;
    std::string error;  // Outcome::Error: what was wrong, one line
    // The options given, in order, with their values ("" for a flag).
    std::vector<std::pair<std::string, std::string>> options;
    std::vector<std::string> operands;

    bool has(const std::string& name) const;
    // The value of the last occurrence (later options override earlier ones).
    std::string value(const std::string& name) const;
};

// `args` without the program name. At most `maxOperands` operands; more is an
// error ("unexpected argument"). --help and --version win over everything
// that follows them, as in GNU programs.
ParsedCommandLine parseCommandLine(const std::vector<std::string>& args, const std::vector<OptionDef>& defined,
                                   std::size_t maxOperands);
std::vector<std::string> argumentsOf(int argc, char** argv);

// "PROGRAM: ERROR" and "Try 'PROGRAM --help' for more information." on
// stderr; returns 2, the exit status of a usage error.
int usageError(const std::string& program, const std::string& error);
// "PROGRAM (Vardanex) VERSION" on stdout; returns 0.
int printVersion(const std::string& program);

// A whole number in [low, high], written in plain decimal digits; false otherwise.
bool parseWhole(const std::string& text, int low, int high, int& out);

// `s` as it may go to a terminal: printable ASCII as it is, every other byte
// as \xHH, so that a bad file never writes raw control codes.
std::string printable(std::string_view s);

// The version of every program of the package.
const char* versionText();

}  // namespace desktop
