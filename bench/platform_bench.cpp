// One present of the game's 640 × 480 surface: the index-to-colour conversion
// alone, and the whole SDL present (conversion, texture upload, scaled copy)
// under SDL's offscreen driver. Budget: well under 1 ms each.
#include "platform/frame_convert.h"
#ifdef VARDAN_BENCH_SDL
#include "platform/sdl/sdl_platform.h"
#endif

#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

namespace {

std::vector<std::uint8_t> testFrame(int w, int h) {
    std::vector<std::uint8_t> f(std::size_t(w) * h);
    for (std::size_t i = 0; i < f.size(); ++i) f[i] = std::uint8_t((i * 7 + i / 640) & 15);
    return f;
}

void BM_ConvertFrame640x480(benchmark::State& state) {
    auto frame = testFrame(640, 480);
    std::vector<std::uint32_t> lookup(256), out(640 * 480);
    for (int i = 0; i < 256; ++i) lookup[i] = 0xFF000000u | std::uint32_t(i) * 0x010101u;
    for (auto _ : state) {
        platform::convertFrame(frame.data(), 640, 480, lookup.data(), out.data(), 640 * 4);
        benchmark::DoNotOptimize(out.data());
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_ConvertFrame640x480);

#ifdef VARDAN_BENCH_SDL
// The whole present of the real backend. Under the offscreen driver (and
// under Xvfb) the driver's own present is a software stand-in for a display
// and costs milliseconds by itself; the conversion above is what the game's
// side of a present costs.
std::unique_ptr<platform::Platform> benchPlatform() {
    setenv("SDL_VIDEODRIVER", "offscreen", 0);
    setenv("SDL_AUDIODRIVER", "dummy", 0);
    platform::SdlOptions options;
    options.paceToRefresh = false;  // time the present, not the refresh
    auto p = platform::makeSdlPlatform("bench", options);
    p->setMode(640, 480);
    for (int i = 0; i < 16; ++i) p->setPalette(i, std::uint8_t(i * 16), std::uint8_t(i * 8), std::uint8_t(255 - i * 16));
    auto frame = testFrame(640, 480);
    std::copy(frame.begin(), frame.end(), p->frame());
    p->present();
    return p;
}

// Every pixel changes colour (a palette change): the full conversion.
void BM_SdlPresentFullFrame(benchmark::State& state) {
    auto p = benchPlatform();
    int n = 0;
    for (auto _ : state) {
        ++n;
        p->setPalette(1, std::uint8_t(n), 0, 0);
        p->present();
    }
}
BENCHMARK(BM_SdlPresentFullFrame)->Unit(benchmark::kMicrosecond);

// One text row (16 pixel rows) changed, the usual case in the game.
void BM_SdlPresentOneTextRow(benchmark::State& state) {
    auto p = benchPlatform();
    int n = 0;
    for (auto _ : state) {
        ++n;
        std::memset(p->frame() + 640 * 16 * (n % 30), n & 15, 640 * 16);
        p->markChanged();
        p->present();
    }
}
BENCHMARK(BM_SdlPresentOneTextRow)->Unit(benchmark::kMicrosecond);
#endif

}  // namespace
