/*
 * Runs console code on a headless platform and gives tests a private directory to work in. A
 * TestMachine turns the way a body ends into a RunResult, and its screen can still be read
 * afterwards. A ScratchDirectory changes the current directory of the whole process for its
 * lifetime, so nested ones must end in reverse order of creation.
 */
#include "support/runner.h"

#include "support/screen.h"

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <stdexcept>
#include <unistd.h>

namespace testsupport {

namespace {

platform::HeadlessPlatform& prepared(platform::HeadlessPlatform& p, const std::vector<std::string>& keys,
                                     double clock, platform::Date date) {
    p.pushKeys(keys);
    p.setClock(clock);
    p.setDate(date);
    return p;
}

}  // namespace

// The console receives the platform through prepared, so keys, clock and date are set before its
// constructor runs. Members are built in declaration order, so platform has to be declared ahead
// of console.
TestMachine::TestMachine(const std::vector<std::string>& keys, double clock, platform::Date date)
    : platform(), console(prepared(platform, keys, clock, date)) {}

RunResult TestMachine::run(const std::function<void(Console&)>& body) {
    RunResult result;
    try {
        body(console);
    } catch (const platform::ProgramStop&) {
        result.end = RunEnd::KeysRanOut;
    } catch (const FatalError& e) {
        result.end = RunEnd::Fatal;
        result.fatalText = e.text;
        result.fatalFileLine = e.fileLine();
        result.exitStatus = reportFatal(console, e);
    }
    return result;
}

std::string TestMachine::row(int r) const { return screenLine(console, r); }
std::string TestMachine::dump() const { return screenDump(console); }

ScratchDirectory::ScratchDirectory() {
    namespace fs = std::filesystem;
    std::string tmpl = (fs::temp_directory_path() / "vardan-test-XXXXXX").string();
    // mkdtemp replaces the X's inside tmpl itself, so the path can be taken only afterwards.
    if (!::mkdtemp(tmpl.data())) throw std::runtime_error("cannot make a scratch directory");
    path_ = tmpl;
    previous_ = fs::current_path().string();
    fs::current_path(path_);
}

ScratchDirectory::~ScratchDirectory() {
    namespace fs = std::filesystem;
    // Errors go into ec because a destructor must not throw. The current directory is left before
    // it is removed.
    std::error_code ec;
    fs::current_path(previous_, ec);
    // Give back any permission a test took away, so everything can go.
    fs::permissions(path_, fs::perms::owner_all, fs::perm_options::add, ec);
    fs::remove_all(path_, ec);
}

void ScratchDirectory::write(const std::string& name, const std::string& bytes) const {
    std::ofstream f(path_ + "/" + name, std::ios::binary);
    f << bytes;
}

// A missing file reads as an empty string, just as an empty file does.
std::string ScratchDirectory::read(const std::string& name) const {
    std::ifstream f(path_ + "/" + name, std::ios::binary);
    std::ostringstream s;
    s << f.rdbuf();
    return s.str();
}

bool ScratchDirectory::exists(const std::string& name) const {
    return std::filesystem::exists(path_ + "/" + name);
}

std::vector<std::string> ScratchDirectory::entries() const {
    std::vector<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(path_)) names.push_back(e.path().filename().string());
    // Directory order is unspecified; sorting lets tests compare against a fixed list.
    std::sort(names.begin(), names.end());
    return names;
}

std::map<std::string, std::string> folderContents(const std::string& folder) {
    std::map<std::string, std::string> files;
    for (const auto& entry : std::filesystem::directory_iterator(folder)) {
        std::ifstream f(entry.path(), std::ios::binary);
        std::ostringstream s;
        s << f.rdbuf();
        files[entry.path().filename().string()] = s.str();
    }
    return files;
}

}  // namespace testsupport
