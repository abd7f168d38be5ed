// The one main() of vardan-bench; every other file of bench/ only registers benchmarks.
#include <benchmark/benchmark.h>

BENCHMARK_MAIN();
