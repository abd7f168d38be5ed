// A play folder for whole-program tests: a scratch directory holding every
// shipped data file, in which vardan-replay runs from a key file.
#pragma once

#include "support/runner.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <sys/wait.h>

namespace testsupport {

inline std::string readWholeFile(const std::filesystem::path& p) {
    std::ifstream f(p, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

struct PlayFolder {
    ScratchDirectory dir;
    PlayFolder() {
        namespace fs = std::filesystem;
        for (const auto& entry : fs::directory_iterator(VARDAN_DATA_DIR))
            if (entry.is_regular_file()) fs::copy_file(entry.path(), fs::path(dir.path()) / entry.path().filename());
    }
    // Runs vardan-replay in the folder on `keys`; returns its exit status.
    int replay(const std::string& keys, const std::string& options = "") {
        dir.write("keys.txt", keys);
        const std::string command = "cd '" + dir.path() + "' && '" + VARDAN_REPLAY_BIN + "' " + options +
                                    " keys.txt >out.txt 2>err.txt";
        const int status = std::system(command.c_str());
        return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    }
    std::string shipped(const std::string& name) const {
        return readWholeFile(std::filesystem::path(VARDAN_DATA_DIR) / name);
    }
};

// Motto and title take any key each.
inline const std::string kOpeningKeys = "# motto\n\\s\n# title\nt\n";

}  // namespace testsupport
