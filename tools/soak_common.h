// Shared by the soak runner and the key monkey: a scratch working directory
// holding the shipped data, a generator of random but valid scenarios (and
// terrain tables and AI profiles to go with them), and a comparison of the
// stored fields of two states.
#pragma once

#include "state/state.h"

#include <random>
#include <string>
#include <vector>

namespace soak {

// The options both tools take: --seed S, --data DIR, --keep, --verbose.
struct CommonOptions {
    unsigned seed = 1;
    std::string data;  // the tool sets its own default
    bool keep = false;
    bool verbose = false;
};
// When argv[i] is one of the common options, takes it (and its value, moving
// i on to it) into `o` and returns true.
bool takeCommonOption(int argc, char** argv, int& i, CommonOptions& o);

// A fresh directory under /tmp holding a copy of every file of `dataDir`,
// entered on construction; left (and removed, unless kept) on destruction.
class WorkDirectory {
public:
    explicit WorkDirectory(const std::string& dataDir);
    ~WorkDirectory();
    WorkDirectory(const WorkDirectory&) = delete;
    WorkDirectory& operator=(const WorkDirectory&) = delete;
    const std::string& path() const { return path_; }
    void keep() { keep_ = true; }
    // The scenario files (*.scn) of the data directory, sorted.
    const std::vector<std::string>& scenarios() const { return scenarios_; }
    // The AI profiles (*.ai) of the data directory, sorted.
    const std::vector<std::string>& profiles() const { return profiles_; }

private:
    std::string path_;
    std::string previous_;
    std::vector<std::string> scenarios_;
    std::vector<std::string> profiles_;
    bool keep_ = false;
};

// A random scenario every rule of the game allows: 1..9 empires on a random
// map, and now and then extreme values (huge treasuries and debts, science
// levels near 0 and large, armies near 32767, turns near the end of the
// counter). Controllers are drawn from `profiles`.
GameState randomScenario(std::mt19937& rng, const std::vector<std::string>& profiles);
// A terrain table of nine random but sensible terrains, written as terrain.typ.
void writeRandomTerrain(std::mt19937& rng, const std::string& fileName);
// An AI profile within the ranges its formulas assume, written to fileName.
void writeRandomProfile(std::mt19937& rng, const std::string& fileName);

// The stored fields (those a save file holds) that differ between a and b.
std::vector<std::string> storedDifferences(const GameState& a, const GameState& b);

// Prints a list of faults, each on its own indented line.
void printFaults(const std::vector<std::string>& faults);

}  // namespace soak
