// The console's hot paths: every screen of the game is text printed over the
// 640 × 480 surface, and the map and boxes are filled rectangles.
#include "console/console.h"
#include "console/numbers.h"
#include "platform/headless/headless.h"

#include <benchmark/benchmark.h>

#include <string>
#include <vector>

namespace {

void BM_FullTextScreen(benchmark::State& state) {
    platform::HeadlessPlatform platform;
    Console console(platform);
    std::vector<std::string> rows;
    for (int r = 0; r < Console::kRows; ++r) {
        std::string s;
        for (int c = 0; c < Console::kColumns; ++c) s += char(32 + (r * 7 + c) % 95);
        rows.push_back(s);
    }
    for (auto _ : state) {
        for (int r = 0; r < Console::kRows; ++r) {
            console.locate(r + 1, 1);
            console.setColour(r % 15 + 1);
            console.printText(rows[static_cast<std::size_t>(r)], End::Stay);
        }
        benchmark::DoNotOptimize(console.surface());
    }
}
BENCHMARK(BM_FullTextScreen);

void BM_FullScreenFilledBox(benchmark::State& state) {
    platform::HeadlessPlatform platform;
    Console console(platform);
    int c = 0;
    for (auto _ : state) {
        console.drawLine(0, 0, 639, 479, ++c & 15, Shape::FilledBox);
        benchmark::DoNotOptimize(console.surface());
    }
}
BENCHMARK(BM_FullScreenFilledBox);

void BM_SmallMapBoxes(benchmark::State& state) {
    // The header's small map: 225 filled boxes of 2 x 2 pixels.
    platform::HeadlessPlatform platform;
    Console console(platform);
    int k = 0;
    for (auto _ : state) {
        for (int r = 1; r <= 15; ++r)
            for (int c = 1; c <= 15; ++c) console.drawLine(3 * c + 280, 3 * r, 3 * c + 281, 3 * r + 1, ++k & 15, Shape::FilledBox);
        benchmark::DoNotOptimize(console.surface());
    }
}
BENCHMARK(BM_SmallMapBoxes);

void BM_MapPictureRows(benchmark::State& state) {
    // The map's 301 x 301 pixels as rows of colours, each row on 1 to 14 lines.
    platform::HeadlessPlatform platform;
    Console console(platform);
    std::vector<std::uint8_t> row(301);
    for (std::size_t i = 0; i < row.size(); ++i) row[i] = static_cast<std::uint8_t>(i % 20 == 0 ? 0 : i / 20 % 16);
    for (auto _ : state) {
        for (int y = 100; y < 400; y += 20) {
            console.drawRows(150, y + 1, row, 14);
            console.drawRows(150, y + 15, row);
            console.drawRows(150, y + 16, row, 4);
        }
        benchmark::DoNotOptimize(console.surface());
    }
}
BENCHMARK(BM_MapPictureRows);

void BM_NumbersOfAScreen(benchmark::State& state) {
    // A statistics screen's worth of figures: 9 empires × 20 values.
    for (auto _ : state) {
        for (int i = 0; i < 180; ++i) {
            benchmark::DoNotOptimize(formatNumber(static_cast<float>(i) * 1.37f));
            benchmark::DoNotOptimize(formatNumber(static_cast<std::int32_t>(i * 1234)));
        }
    }
}
BENCHMARK(BM_NumbersOfAScreen);

}  // namespace
