/*
 * Turns a program's arguments into options, operands and an outcome, and supplies the messages and
 * checks that go with them. argumentsOf feeds parseCommandLine, which reads from left to right and
 * stops at the first error, help or version request; the caller then acts on the outcome and looks
 * options up with has and value.
 */
#include "desktop/command_line.h"

#include "desktop/version.h"

#include <cstdio>

namespace desktop {

bool ParsedCommandLine::has(const std::string& name) const {
    for (const auto& o : options)
        if (o.first == name) return true;
    return false;
}

// Gives "" for an absent option as well as for a flag; has tells the two apart.
std::string ParsedCommandLine::value(const std::string& name) const {
    std::string v;
    for (const auto& o : options)
        if (o.first == name) v = o.second;
    return v;
}

ParsedCommandLine parseCommandLine(const std::vector<std::string>& args, const std::vector<OptionDef>& defined,
                                   std::size_t maxOperands) {
    ParsedCommandLine p;
    auto fail = [&](std::string why) {
        p.outcome = ParsedCommandLine::Outcome::Error;
        p.error = std::move(why);
        return p;
    };
    bool optionsEnded = false;
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& a = args[i];
        if (!optionsEnded && a == "--") {
            optionsEnded = true;
            continue;
        }
        // A lone "-" is too short to be an option and counts as an operand. So does anything after
        // "--", which is how an operand such as "-5" can be passed.
        if (!optionsEnded && a.size() > 1 && a[0] == '-') {
            if (a == "--help" || a == "-h") {
                p.outcome = ParsedCommandLine::Outcome::Help;
                return p;
            }
            if (a == "--version") {
                p.outcome = ParsedCommandLine::Outcome::Version;
                return p;
            }
            const std::size_t eq = a.find('=');
            // Without '=' the position is npos and substr takes the whole argument. Only the first
            // '=' splits: "--scale=2=3" has the value "2=3".
            const std::string name = a.substr(0, eq);
            const OptionDef* known = nullptr;
            if (name.size() > 2 && name[1] == '-')
                for (const auto& s : defined)
                    if (s.name == name) known = &s;
            if (!known) return fail("unknown option '" + name + "'");
            if (!known->takesValue) {
                if (eq != std::string::npos) return fail("option '" + name + "' takes no value");
                p.options.emplace_back(name, "");
            } else if (eq != std::string::npos) {
                p.options.emplace_back(name, a.substr(eq + 1));
            } else if (i + 1 < args.size()) {
                // The next argument is taken as the value whatever it looks like, even "--help";
                // the increment keeps the loop from reading it again.
                p.options.emplace_back(name, args[++i]);
            } else {
                return fail("option '" + name + "' needs a value");
            }
            continue;
        }
        if (p.operands.size() >= maxOperands) return fail("unexpected argument '" + a + "'");
        p.operands.push_back(a);
    }
    return p;
}

std::vector<std::string> argumentsOf(int argc, char** argv) {
    std::vector<std::string> args;
    for (int i = 1; i < argc; ++i) args.emplace_back(argv[i]);
    return args;
}

int usageError(const std::string& program, const std::string& error) {
    std::fprintf(stderr, "%s: %s\nTry '%s --help' for more information.\n", program.c_str(), error.c_str(),
                 program.c_str());
    return 2;
}

int printVersion(const std::string& program) {
    std::printf("%s (Vardanex) %s\n", program.c_str(), versionText());
    return 0;
}

bool parseWhole(const std::string& text, int low, int high, int& out) {
    // Nine digits reach at most 999999999, which fits a 32-bit long, so the sum below cannot
    // overflow. Leading zeros count towards the nine.
    if (text.empty() || text.size() > 9) return false;
    long v = 0;
    for (char c : text) {
        if (c < '0' || c > '9') return false;
        v = v * 10 + (c - '0');
    }
    if (v < low || v > high) return false;
    out = int(v);
    return true;
}

const char* versionText() { return VARDAN_VERSION; }

std::string printable(std::string_view s) {
    std::string out;
    // The unsigned type keeps bytes from 0x80 up positive, so 0xE9 prints as \xE9 and not as a
    // sign-extended number.
    for (unsigned char c : s) {
        if (c >= 0x20 && c < 0x7F) {
            out += char(c);
        } else {
            char hex[8];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        }
    }
    return out;
}

}  // namespace desktop
