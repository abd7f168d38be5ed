/*
 * Saves one share of a tournament's games as lines of tagged text, and joins such shares into one
 * list of records in game order. Fields are told apart by their order alone, so the writer and the
 * reading functions must change together. Merging reads each file to its end marker, insists that
 * all come from the same tournament and that no part is double or absent, and only then
 * interleaves the records. Any fault stops the merge with an exception, so no partial result is
 * returned.
 */
#include "league_parts.h"

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <limits>
#include <sstream>
#include <stdexcept>

namespace league {
namespace {

// Compared whole with a file's first line, so a change of this text turns away every part written
// before it.
constexpr const char* kMagic = "vardan-league part, version 1";
// Bounds on what a part file may ask for before anything is allocated: far
// above any tournament one would play (the shipped one is 6 600 games).
constexpr long kMaxGames = 4'000'000;
// Keeps gameCount within a 64-bit long: the largest header allowed gives about 2 × 10^15, which is
// computed without overflow and then refused by kMaxGames.
constexpr long kMaxNames = 1000;
// Four times 2^30 bytes, which is 4 GiB.
constexpr std::uintmax_t kMaxFileBytes = std::uintmax_t(4) << 30;

// Fractions are written in hexadecimal so that they read back bit for bit.
std::string exact(double v) {
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "%a", v);
    return buffer;
}

// Reads a part file line by line; every fault names the file and the line.
class Reader {
public:
    Reader(std::string file, std::string text) : file_(std::move(file)), text_(std::move(text)) {}

    // Names the last line taken, counting from 1, because raw() raises line_ before the caller
    // looks at the text.
    [[noreturn]] void fail(const std::string& why) const {
        throw std::runtime_error(file_ + ":" + std::to_string(line_) + ": " + why);
    }

    // The next line as it stands.
    std::string raw() {
        if (pos_ >= text_.size()) fail("the file ends early");
        // A last line without a line break gives npos here, which min() cuts to the end of the
        // text. pos_ then lands one past the size, which is why the end tests use >= and not ==.
        const std::size_t end = std::min(text_.find('\n', pos_), text_.size());
        std::string l = text_.substr(pos_, end - pos_);
        pos_ = end + 1;
        ++line_;
        return l;
    }

    // The next line, which must start with `tag` and a blank; returns the rest.
    std::string line(const std::string& tag) {
        const std::string l = raw();
        // The character after the tag must be a blank, so "scenarios 3" is not taken for a
        // "scenario" line. A tag standing alone is accepted and gives an empty rest.
        if (l.compare(0, tag.size(), tag) != 0 || (l.size() > tag.size() && l[tag.size()] != ' '))
            fail("expected '" + tag + "'");
        return l.size() > tag.size() ? l.substr(tag.size() + 1) : std::string();
    }

    // Whole numbers of a line, each within [low, high].
    std::vector<long> numbers(const std::string& tag, std::size_t count, long low, long high) {
        std::istringstream in(line(tag));
        std::vector<long> out;
        // Reads at most one word more than wanted: enough to notice a surplus without storing a
        // long line. For count 2, "1 3 5" gives three numbers and fails.
        std::string word;
        while (out.size() <= count && in >> word) out.push_back(whole(word, low, high));
        if (out.size() != count) fail("expected " + std::to_string(count) + " numbers after '" + tag + "'");
        return out;
    }

    long number(const std::string& tag, long low, long high) { return numbers(tag, 1, low, high)[0]; }

    long whole(const std::string& word, long low, long high) const {
        errno = 0;
        char* end = nullptr;
        const long v = std::strtol(word.c_str(), &end, 10);
        // errno catches values too large for a long, the first end test a word without digits, the
        // second trailing characters as in "12x".
        if (errno != 0 || end == word.c_str() || *end != '\0' || v < low || v > high)
            fail("'" + word + "' is not a whole number from " + std::to_string(low) + " to " + std::to_string(high));
        return v;
    }

    double fraction(const std::string& word) const {
        errno = 0;
        char* end = nullptr;
        // strtod also reads the hexadecimal form that exact() writes.
        const double v = std::strtod(word.c_str(), &end);
        if (errno != 0 || end == word.c_str() || *end != '\0') fail("'" + word + "' is not a number");
        return v;
    }

    bool atEnd() const { return pos_ >= text_.size(); }

private:
    std::string file_, text_;
    std::size_t pos_ = 0;
    long line_ = 0;
};

std::string readWhole(const std::string& file) {
    std::error_code error;
    const std::uintmax_t size = std::filesystem::file_size(file, error);
    if (error) throw std::runtime_error(file + ": cannot be read (" + error.message() + ")");
    // Checked before the buffer is allocated, since the size comes from a file that could be
    // anything.
    if (size > kMaxFileBytes) throw std::runtime_error(file + ": too large for a part file");
    std::ifstream in(file, std::ios::binary);
    std::string text(static_cast<std::size_t>(size), '\0');
    // Also fails when fewer bytes arrive than the size promised, for example if the file shrank
    // meanwhile.
    if (!in.read(text.data(), std::streamsize(size))) throw std::runtime_error(file + ": cannot be read");
    return text;
}

// How many games a setup plays, computed before any list is built.
long gameCount(const TournamentSetup& s) {
    // Each scenario plays `games` games for one common group and for each pair of profiles, plus
    // the reference games of each profile. With 2 scenarios, 3 profiles, 100 games and 10
    // reference games: 2 × (100 × (1 + 3) + 3 × 10) = 860.
    const long profiles = long(s.profiles.size());
    return long(s.scenarios.size()) * (long(s.games) * (1 + profiles * (profiles - 1) / 2) + profiles * long(s.referenceGames));
}

// The part number is left out, as it is the one header field that must differ. Comparing the clock
// with == works because it is stored bit for bit.
bool sameTournament(const PartHeader& a, const PartHeader& b) {
    return a.command == b.command && a.parts == b.parts && a.setup.scenarios == b.setup.scenarios &&
           a.setup.profiles == b.setup.profiles && a.setup.games == b.setup.games &&
           a.setup.rounds == b.setup.rounds && a.setup.clock == b.setup.clock &&
           a.setup.referenceGames == b.setup.referenceGames;
}

// Takes the lines in exactly the order partText writes them.
PartHeader readHeader(Reader& in) {
    PartHeader h;
    if (in.raw() != kMagic) in.fail("not a part file of this version of vardan-league");
    h.command = in.line("command");
    const std::vector<long> part = in.numbers("part", 2, 1, kMaxGames);
    h.part = part[0];
    h.parts = part[1];
    if (h.part > h.parts) in.fail("part " + std::to_string(h.part) + " of " + std::to_string(h.parts));
    h.setup.games = int(in.number("games", 1, kMaxGames));
    h.setup.rounds = int(in.number("rounds", 1, std::numeric_limits<int>::max()));
    h.setup.clock = in.fraction(in.line("clock"));
    h.setup.referenceGames = int(in.number("reference-games", 0, kMaxGames));
    const long scenarios = in.number("scenarios", 1, kMaxNames);
    // The rest of the line is the name, so it may contain blanks.
    for (long k = 0; k < scenarios; ++k) h.setup.scenarios.push_back(in.line("scenario"));
    const long profiles = in.number("profiles", 1, kMaxNames);
    for (long k = 0; k < profiles; ++k) h.setup.profiles.push_back(in.line("profile"));
    if (gameCount(h.setup) > kMaxGames) in.fail("more games than a part file may hold");
    return h;
}

GameRecord readRecord(Reader& in, int rounds) {
    GameRecord r;
    // The upper bound makes the casts to int below lossless.
    const std::vector<long> head = in.numbers("record", 7, 0, std::numeric_limits<int>::max());
    r.winner = int(head[0]);
    r.rounds = int(head[1]);
    r.openingChanges = head[2];
    r.storeAtLimit = head[3] != 0;
    r.empireCount = int(head[4]);
    const long landRows = head[5];
    r.reference = int(head[6]);
    // These checks come before the values are used: empireCount indexes fixed arrays of
    // kMaxEmpires + 1 entries, and landRows sets the size of a vector.
    if (r.empireCount < 1 || r.empireCount > kMaxEmpires || r.winner > r.empireCount || head[3] > 1 ||
        landRows > long(rounds) + 1 || r.reference > 3)
        in.fail("a game record out of range");
    for (int e = 1; e <= r.empireCount; ++e) {
        EmpireRecord& m = r.empires[std::size_t(e)];
        std::istringstream fields(in.line("empire"));
        std::string words[7];
        for (auto& w : words)
            if (!(fields >> w)) in.fail("an empire needs seven figures");
        // On a well-formed line this extraction finds nothing and leaves the string untouched, so
        // words[0] still holds the attacks read below.
        if (fields >> words[0]) in.fail("an empire has seven figures");
        const long most = std::numeric_limits<long>::max();
        m.attacks = in.whole(words[0], 0, most);
        m.turnsPlayed = in.whole(words[1], 0, most);
        m.allies = in.fraction(words[2]);
        m.partners = in.fraction(words[3]);
        m.tradeArea = in.fraction(words[4]);
        m.aliveAtScienceRound = in.whole(words[5], 0, 1) != 0;
        m.scienceAtScienceRound = in.fraction(words[6]);
        m.controller = in.line("controller");
        r.names[std::size_t(e)] = in.line("name");
    }
    r.land.resize(std::size_t(landRows));
    for (auto& row : r.land) {
        // The bound is the number of cells on the map. Entry 0 of a row belongs to no empire and
        // stays 0.
        const std::vector<long> land = in.numbers("land", std::size_t(r.empireCount), 0, kMapSize * kMapSize);
        for (int e = 1; e <= r.empireCount; ++e) row[std::size_t(e)] = std::int16_t(land[std::size_t(e - 1)]);
    }
    return r;
}

}  // namespace

// Command, scenario, profile, controller and empire names must hold no line break, because the
// reader takes each from a single line. Every list is preceded by its length.
std::string partText(const PartHeader& h, const std::vector<GameRecord>& records) {
    std::ostringstream o;
    o << kMagic << "\ncommand " << h.command << "\npart " << h.part << " " << h.parts << "\ngames " << h.setup.games
      << "\nrounds " << h.setup.rounds << "\nclock " << exact(h.setup.clock)
      << "\nreference-games " << h.setup.referenceGames << "\nscenarios "
      << h.setup.scenarios.size() << "\n";
    for (const auto& s : h.setup.scenarios) o << "scenario " << s << "\n";
    o << "profiles " << h.setup.profiles.size() << "\n";
    for (const auto& p : h.setup.profiles) o << "profile " << p << "\n";
    for (const GameRecord& r : records) {
        o << "record " << r.winner << " " << r.rounds << " " << r.openingChanges << " " << int(r.storeAtLimit) << " "
          << r.empireCount << " " << r.land.size() << " " << r.reference << "\n";
        for (int e = 1; e <= r.empireCount; ++e) {
            const EmpireRecord& m = r.empires[std::size_t(e)];
            o << "empire " << m.attacks << " " << m.turnsPlayed << " " << exact(m.allies) << " " << exact(m.partners)
              << " " << exact(m.tradeArea) << " " << int(m.aliveAtScienceRound) << " " << exact(m.scienceAtScienceRound)
              << "\ncontroller " << m.controller << "\nname " << r.names[std::size_t(e)] << "\n";
        }
        for (const auto& row : r.land) {
            o << "land";
            for (int e = 1; e <= r.empireCount; ++e) o << " " << row[std::size_t(e)];
            o << "\n";
        }
    }
    // Lets the reader tell a complete file from one cut off after a whole record.
    o << "end\n";
    return o.str();
}

// The files may come in any order; the first one sets the tournament and the number of parts that
// the others must match.
Merged mergeParts(const std::vector<std::string>& files) {
    if (files.empty()) throw std::runtime_error("no part to merge");
    Merged m;
    std::vector<std::vector<GameRecord>> byPart;
    std::vector<std::string> fileOfPart;
    for (const std::string& file : files) {
        Reader in(file, readWhole(file));
        const PartHeader h = readHeader(in);
        if (byPart.empty()) {
            m.header = h;
            byPart.resize(std::size_t(h.parts));
            fileOfPart.resize(std::size_t(h.parts));
        } else if (!sameTournament(h, m.header)) {
            throw std::runtime_error(file + ": a part of another tournament than " + files.front());
        }
        // Within range: readHeader ensures part <= parts, and parts equals the first file's.
        const std::size_t k = std::size_t(h.part - 1);
        if (!fileOfPart[k].empty())
            throw std::runtime_error(file + ": part " + std::to_string(h.part) + " is also " + fileOfPart[k]);
        fileOfPart[k] = file;
        const long total = gameCount(h.setup);
        // The remainder goes to the lowest parts: 10 games in 3 parts make 4, 3 and 3.
        const long mine = total / h.parts + (h.part - 1 < total % h.parts ? 1 : 0);
        std::vector<GameRecord>& records = byPart[k];
        for (long g = 0; g < mine; ++g) records.push_back(readRecord(in, h.setup.rounds));
        in.line("end");
        if (!in.atEnd()) in.fail("more than the part's games");
    }
    for (std::size_t k = 0; k < fileOfPart.size(); ++k)
        if (fileOfPart[k].empty())
            throw std::runtime_error("part " + std::to_string(k + 1) + " of " + std::to_string(m.header.parts) +
                                     " is missing");
    const long total = gameCount(m.header.setup);
    m.records.reserve(std::size_t(total));
    // Undoes a deal in turn, so the parts must have been filled that way: with 3 parts, game 7
    // (from 0) is at index 7 / 3 = 2 of the part at index 7 % 3 = 1, which is part 2.
    for (long g = 0; g < total; ++g)
        m.records.push_back(std::move(byPart[std::size_t(g % m.header.parts)][std::size_t(g / m.header.parts)]));
    // Otherwise the header would carry the number of whichever file was named first.
    m.header.part = 1;
    return m;
}

}  // namespace league
