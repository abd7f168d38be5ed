// One frame of each demo effect: the six plasmas (tables and cells), the four
// showcase effects (phases and drawing) and one zoom frame.
#include "demos/plasma/plasma.h"
#include "demos/showcase/showcase.h"
#include "demos/vga/vga.h"
#include "demos/zoom/zoom.h"
#include "platform/headless/headless.h"

#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

namespace {

void plasmaFrame(benchmark::State& state) {
    const auto program = plasma::allPrograms[std::size_t(state.range(0))];
    state.SetLabel(std::string(plasma::programTable(program).name));
    std::vector<std::uint8_t> frame(vga::frameBytes);
    plasma::PlasmaState s;
    for (auto _ : state) {
        plasma::computeTables(program, s);
        plasma::drawCells(program, s, frame.data());
        s.t = plasma::nextPhase(program, s.t);
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(plasmaFrame)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

// The floor a plasma frame is compared with: its sines, each computed once
// (the tables alone), and writing the 64 000 bytes of the frame.
void plasmaTablesOnly(benchmark::State& state) {
    const auto program = plasma::allPrograms[std::size_t(state.range(0))];
    state.SetLabel(std::string(plasma::programTable(program).name));
    plasma::PlasmaState s;
    for (auto _ : state) {
        plasma::computeTables(program, s);
        s.t = plasma::nextPhase(program, s.t);
        benchmark::DoNotOptimize(s.xTable.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(plasmaTablesOnly)->DenseRange(0, 5)->Unit(benchmark::kMicrosecond);

void write64000Bytes(benchmark::State& state) {
    std::vector<std::uint8_t> frame(vga::frameBytes);
    int c = 0;
    for (auto _ : state) {
        std::memset(frame.data(), ++c, frame.size());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(write64000Bytes)->Unit(benchmark::kMicrosecond);

void showcaseFrame(benchmark::State& state) {
    const int effect = int(state.range(0));
    showcase::Showcase s(1234.0);
    showcase::setUpEffect(s, effect);
    std::vector<std::uint8_t> frame(vga::frameBytes);
    for (auto _ : state) {
        showcase::advancePhases(s, effect);
        showcase::drawEffect(s, effect, frame.data());
        benchmark::DoNotOptimize(frame.data());
    }
}
BENCHMARK(showcaseFrame)->DenseRange(1, 4)->Unit(benchmark::kMicrosecond);

// A fade frame: the 256 entries through the palette ports.
void showcaseFade(benchmark::State& state) {
    platform::HeadlessPlatform machine;
    vga::Vga display(machine);
    display.setGraphicsMode();
    showcase::Showcase s(1234.0);
    showcase::setUpEffect(s, 1);
    int m = 0;
    for (auto _ : state) {
        showcase::writeFadedPalette(s, display, m);
        m = (m + 1) % 64;
    }
}
BENCHMARK(showcaseFade)->Unit(benchmark::kMicrosecond);

void zoomFrame(benchmark::State& state) {
    platform::HeadlessPlatform machine;
    vga::Vga display(machine);
    display.setGraphicsMode();
    zoom::Zoom z;
    zoom::collectDisc(z, display);
    const std::vector<float> steps = zoom::zoomSteps();
    std::size_t i = 0;
    for (auto _ : state) {
        zoom::drawZoomFrame(z, steps[i]);
        zoom::fillBuffer(z, 0);
        i = (i + 1) % steps.size();
        benchmark::DoNotOptimize(z.frameBuffer2.data());
    }
}
BENCHMARK(zoomFrame)->Unit(benchmark::kMicrosecond);

// Turning the emulated display into the platform's picture (once per frame).
void presentGraphics(benchmark::State& state) {
    platform::HeadlessPlatform machine;
    vga::Vga display(machine);
    display.setGraphicsMode();
    for (auto _ : state) display.present();
}
BENCHMARK(presentGraphics)->Unit(benchmark::kMicrosecond);

}  // namespace
