/*
 * Turns a key script into the list of strings a headless run takes as its keys. readKeyFile()
 * loads the bytes under a size limit and passes them to parseKeyScript(), which hands each line
 * that is neither empty nor a comment to parseLine(). The lines append to one shared vector, so
 * needRoom() measures against the whole script. Errors gain context on the way out: a LineError
 * says what is wrong, parseKeyScript() puts the line number before it and readKeyFile() the path.
 */
#include "platform/headless/keyfile.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sstream>
#include <stdexcept>
#include <sys/stat.h>
#include <unistd.h>

namespace platform {

namespace {

// A type of its own, so that parseKeyScript() numbers complaints about a line's text and lets
// other exceptions, such as std::bad_alloc, pass untouched.
struct LineError : std::runtime_error {
    using std::runtime_error::runtime_error;
};

bool isBlank(char c) { return c == ' ' || c == '\t'; }

std::string trim(const std::string& s) {
    std::size_t b = 0, e = s.size();
    while (b < e && isBlank(s[b])) ++b;
    while (e > b && isBlank(s[e - 1])) --e;
    return s.substr(b, e - b);
}

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Resolves the escapes of a piece of a line into the bytes it stands for.
std::string unescape(const std::string& s) {
    std::string out;
    for (std::size_t i = 0; i < s.size(); ++i) {
        if (s[i] != '\\') {
            out += s[i];
            continue;
        }
        if (i + 1 >= s.size()) throw LineError("a backslash ends the line (write \\\\ for a backslash)");
        char c = s[++i];
        switch (c) {
        case 'r': out += '\r'; break;
        case 'e': out += '\x1b'; break;
        case 'b': out += '\b'; break;
        case 's': out += ' '; break;
        case '\\': out += '\\'; break;
        case 'x': {
            // A missing digit counts as -1 just like a bad one, so a piece that ends in \x4 is
            // refused without reading past its end. For \x1B hi is 1 and lo is 11, which gives 1 *
            // 16 + 11 = 27.
            int hi = i + 1 < s.size() ? hexValue(s[i + 1]) : -1;
            int lo = i + 2 < s.size() ? hexValue(s[i + 2]) : -1;
            if (hi < 0 || lo < 0) throw LineError("\\x needs two hexadecimal digits");
            out += static_cast<char>(hi * 16 + lo);
            i += 2;
            break;
        }
        default:
            throw LineError(std::string("unknown escape \\") + c);
        }
    }
    return out;
}

// A key is what readKey() returns: one character, or NUL and a scan code.
std::string oneKey(const std::string& written) {
    std::string key = unescape(written);
    if (key.size() == 1 && key[0] != '\0') return key;
    if (key.size() == 2 && key[0] == '\0') return key;
    if (key.empty()) throw LineError("no key");
    // Reached by a lone NUL, or by a NUL with two or more bytes after it; a key line therefore
    // cannot spell out the longer strings of clickKey() and handOverKey().
    if (key[0] == '\0') throw LineError("an extended key is \\x00 and one scan code byte");
    throw LineError("more than one key on a line (use `type` for a text): " + written);
}

// Must run before the keys are appended. Subtracting from the limit cannot wrap, as keys.size() +
// more could. With maxKeys 10 and 8 keys held, 2 more pass and 3 throw.
void needRoom(const std::vector<std::string>& keys, std::size_t more, std::size_t maxKeys) {
    if (more > maxKeys - std::min(maxKeys, keys.size()))
        throw LineError("more than " + std::to_string(maxKeys) + " keys in all");
}

// Expects a trimmed line that is not empty. A command word with arguments counts only when a blank
// follows it, so a bare "repeat" falls through to oneKey() and fails there as more than one key.
void parseLine(const std::string& line, std::vector<std::string>& keys, std::size_t maxKeys) {
    if (line.rfind("repeat", 0) == 0 && line.size() > 6 && isBlank(line[6])) {
        std::string rest = trim(line.substr(6));
        std::size_t n = 0;
        while (n < rest.size() && !isBlank(rest[n])) ++n;
        std::string count = rest.substr(0, n);
        std::string key = trim(rest.substr(n));
        // Digits only, because strtoul() would also take a sign and turn "-1" into a huge count.
        if (count.empty() || count.find_first_not_of("0123456789") != std::string::npos)
            throw LineError("repeat needs a count and a key: repeat N KEY");
        // strtoul() sets errno on overflow but does not clear it on success, so an older error
        // would make a good count fail.
        errno = 0;
        unsigned long times = std::strtoul(count.c_str(), nullptr, 10);
        if (errno != 0 || times > 1000000) throw LineError("repeat count too large: " + count);
        if (key.empty()) throw LineError("repeat needs a key after its count");
        // Resolved even for a count of 0, which adds nothing but still needs a well-written key.
        std::string k = oneKey(key);
        needRoom(keys, times, maxKeys);
        keys.insert(keys.end(), times, k);
        return;
    }
    if (line.rfind("click", 0) == 0 && line.size() > 5 && isBlank(line[5])) {
        std::istringstream in(line.substr(6));
        long x = -1, y = -1;
        std::string tail;
        // Reading into tail has to fail: "click 3 4 5" is refused for its third word.
        if (!(in >> x >> y) || (in >> tail) || x < 0 || y < 0 || x > 4095 || y > 4095)
            throw LineError("click needs a pixel: click X Y");
        keys.push_back(clickKey(int(x), int(y)));
        return;
    }
    if (line == "handover") {
        needRoom(keys, 1, maxKeys);
        keys.push_back(handOverKey());
        return;
    }
    if (line.rfind("type", 0) == 0 && line.size() > 4 && isBlank(line[4])) {
        // Trimming comes before unescaping, so a \s at either end of the text survives while plain
        // blanks there are dropped.
        std::string text = unescape(trim(line.substr(5)));
        needRoom(keys, text.size(), maxKeys);
        for (char c : text) {
            // NUL is the first byte of an extended key, so it cannot stand as a key by itself.
            if (c == '\0') throw LineError("type cannot type NUL; write an extended key on a line of its own");
            keys.emplace_back(1, c);
        }
        return;
    }
    needRoom(keys, 1, maxKeys);
    keys.push_back(oneKey(line));
}

}  // namespace

// The count constructor is needed because a literal "\0\0" would be cut at its first NUL.
std::string clickKey(int x, int y) { return std::string(2, '\0') + std::to_string(x) + "," + std::to_string(y); }

std::string handOverKey() { return std::string(2, '\0') + "handover"; }

std::vector<std::string> parseKeyScript(const std::string& text, std::size_t maxKeys) {
    std::vector<std::string> keys;
    std::istringstream in(text);
    std::string raw;
    int number = 0;
    while (std::getline(in, raw)) {
        // Counted before lines are skipped, so the number in an error matches the line in the
        // file.
        ++number;
        // trim() removes only blanks and tabs, so the carriage return must go first or it would
        // shield the blanks before it.
        if (!raw.empty() && raw.back() == '\r') raw.pop_back();
        std::string line = trim(raw);
        if (line.empty() || line[0] == '#') continue;
        try {
            parseLine(line, keys, maxKeys);
        } catch (const LineError& e) {
            throw std::runtime_error("line " + std::to_string(number) + ": " + e.what());
        }
    }
    return keys;
}

std::vector<std::string> readKeyFile(const std::string& path) {
    // Without blocking (a FIFO would wait for a writer for ever), and only a
    // regular file: a directory is no empty script.
    const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    if (fd < 0) throw std::runtime_error(path + ": cannot open the key file: " + std::strerror(errno));
    struct stat st {};
    // Checks the open descriptor rather than the path, so the file examined is the one that is
    // read.
    if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
        ::close(fd);
        throw std::runtime_error(path + ": the key file is not a regular file");
    }
    std::string text;
    char buf[65536];
    for (;;) {
        const ssize_t n = ::read(fd, buf, sizeof buf);
        if (n < 0 && errno == EINTR) continue;
        if (n < 0) {
            // Saved because close() may change errno before the message is built.
            const int err = errno;
            ::close(fd);
            throw std::runtime_error(path + ": cannot read the key file: " + std::strerror(err));
        }
        if (n == 0) break;
        text.append(buf, static_cast<std::size_t>(n));
        // Tested after each read, so the text outgrows the limit by at most one buffer.
        if (text.size() > kMaxKeyFileSize) {
            ::close(fd);
            throw std::runtime_error(path + ": the key file is larger than " + std::to_string(kMaxKeyFileSize >> 20) +
                                     " MB");
        }
    }
    ::close(fd);
    try {
        return parseKeyScript(text);
    } catch (const std::runtime_error& e) {
        throw std::runtime_error(path + ": " + e.what());
    }
}

}  // namespace platform
