#include "state/best_results.h"

#include "console/fatal.h"
#include "console/numbers.h"
#include "console/textfile.h"

namespace {

// A string item as readString() takes it back.
std::string item(const TextFile& file, const std::string& s) {
    if (s.find('"') == std::string::npos) return '"' + s + '"';
    // Unquoted, a field runs to a comma or line end and loses leading blanks.
    if (s.find_first_of(",\r\n") != std::string::npos || s[0] == ' ' || s[0] == '"')
        throw FatalError("Bad record", file.name());
    return s;
}

}  // namespace

BestResult readBestResult(TextFile& file) {
    BestResult entry;
    entry.name = file.readString();
    entry.turns = file.readSingle();
    entry.controller = file.readString();
    entry.date = file.readString();
    return entry;
}

void writeBestResult(TextFile& file, const BestResult& entry) {
    std::string turns = formatNumber(entry.turns);
    if (!turns.empty() && turns[0] == ' ') turns.erase(0, 1);
    file.writeText(item(file, entry.name) + ',' + turns + ',' + item(file, entry.controller) + ',' +
                       item(file, entry.date),
                   End::NextLine);
}
