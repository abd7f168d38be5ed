// web-frame-bench: one plasma frame of each program (tables and cells), timed
// in the browser, as bench/demos_bench.cpp's plasmaFrame times it natively.
// Not part of the site: bench/web_speed.sh loads it in a page of its own.
#include "demos/plasma/plasma.h"

#include <emscripten.h>

#include <chrono>
#include <cstdio>
#include <vector>

int main() {
    std::vector<std::uint8_t> frame(320 * 200);
    for (const auto program : plasma::allPrograms) {
        plasma::PlasmaState s;
        constexpr int frames = 2000;
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < frames; ++i) {
            plasma::computeTables(program, s);
            plasma::drawCells(program, s, frame.data());
            s.t = plasma::nextPhase(program, s.t);
        }
        const double us = std::chrono::duration<double, std::micro>(std::chrono::steady_clock::now() - start).count();
        std::printf("plasmaFrame %s %.1f us\n", std::string(plasma::programTable(program).name).c_str(), us / frames);
    }
    std::printf("done\n");
    return 0;
}
