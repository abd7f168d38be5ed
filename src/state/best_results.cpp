#include "state/best_results.h"

#include "console/textfile.h"

BestResult readBestResult(TextFile& file) {
    BestResult entry;
    entry.name = file.readString();
    entry.turns = file.readSingle();
    entry.controller = file.readString();
    entry.date = file.readString();
    return entry;
}
