// Running a piece of program on the headless backend: a machine with a key
// script, a fixed clock and date, and the console on it. run() ends the way
// main() does: the body returns, the keys run out, or a fatal error is
// reported on the screen (and waits for a key, as the real program does).
#pragma once

#include "console/console.h"
#include "console/fatal.h"
#include "platform/headless/headless.h"

#include <functional>
#include <map>
#include <string>
#include <vector>

namespace testsupport {

enum class RunEnd { Returned, KeysRanOut, Fatal };

struct RunResult {
    RunEnd end = RunEnd::Returned;
    int exitStatus = 0;           // 0, or 1 after a fatal error
    std::string fatalText;        // the error text, after a fatal error
    std::string fatalFileLine;    // its file line ("default.scn: value 212")
};

struct TestMachine {
    explicit TestMachine(const std::vector<std::string>& keys = {}, double clock = 43200.0,
                         platform::Date date = {1998, 3, 15});

    platform::HeadlessPlatform platform;
    Console console;

    RunResult run(const std::function<void(Console&)>& body);

    // Conveniences for assertions.
    std::string row(int r) const;   // trailing blanks removed
    std::string dump() const;
};

// A scratch working directory for file tests: created empty, entered, and
// left (and removed with everything in it) at the end of its scope.
class ScratchDirectory {
public:
    ScratchDirectory();
    ~ScratchDirectory();
    ScratchDirectory(const ScratchDirectory&) = delete;
    ScratchDirectory& operator=(const ScratchDirectory&) = delete;
    const std::string& path() const { return path_; }
    // Writes a file of the scratch directory byte for byte.
    void write(const std::string& name, const std::string& bytes) const;
    std::string read(const std::string& name) const;
    bool exists(const std::string& name) const;
    // Every entry of the directory, hidden ones included, sorted.
    std::vector<std::string> entries() const;

private:
    std::string path_;
    std::string previous_;
};

// Every file of a folder (the working directory by default) with its bytes,
// to check that an operation left the folder as it was.
std::map<std::string, std::string> folderContents(const std::string& folder = ".");

}  // namespace testsupport
