// Network play under load: nine seated players and a number of watchers
// (the benchmark's argument: 100, 500) on 127.0.0.1. How long a changed screen takes from the game handing it over to
// every player having it (median and 99th percentile over all players), and
// the host's CPU: its network thread while screens change, and the game's
// thread plus the network thread while the players think (the game waits
// for a key). Aims: latency under one display refresh (16.7 ms), CPU while
// waiting under 5 % of a core.
#include "net/client.h"
#include "net/host.h"
#include "net/host_platform.h"
#include "platform/headless/headless.h"

#include <benchmark/benchmark.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <stdexcept>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

constexpr int kSeats = 9;

double threadCpu() {
    timespec t{};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &t);
    return double(t.tv_sec) + double(t.tv_nsec) * 1e-9;
}

struct Crowd {
    net::Host host;
    std::vector<std::unique_ptr<net::Client>> players;
    explicit Crowd(int watchers) : host(options(watchers)) {
        for (int i = 0; i < kSeats + watchers; ++i) {
            std::string name = "p";
            name += std::to_string(i);
            players.push_back(std::make_unique<net::Client>("127.0.0.1", host.port(),
                                                            net::Hello{i < kSeats ? i + 1 : 0, host.code(), name}));
        }
        // Every player is on loopback: ten seconds is far more than joining takes.
        const auto until = std::chrono::steady_clock::now() + 10s;
        while (host.connections() < kSeats + watchers) {
            if (std::chrono::steady_clock::now() > until)
                throw std::runtime_error("net bench: " + std::to_string(host.connections()) + " players joined of " +
                                         std::to_string(kSeats + watchers));
            std::this_thread::sleep_for(1ms);
        }
    }
    static net::HostOptions options(int watchers) {
        net::HostOptions o;
        o.port = 0;
        o.maxConnections = kSeats + watchers;
        return o;
    }
};

double percentile(std::vector<double> v, double p) {
    std::sort(v.begin(), v.end());
    return v[std::min(v.size() - 1, std::size_t(p * double(v.size())))];
}

// Each iteration: the game changes 16 rows (the cursor moving, a line of the
// panel), hands the frame over, and waits until every player has it.
void BM_NetFrameToEveryPlayer(benchmark::State& state) {
    Crowd crowd(int(state.range(0)));
    const int everyone = int(crowd.players.size());
    std::vector<std::uint8_t> frame(640 * 480, 1);
    net::Palette palette;
    palette.rgb[3] = 200;
    std::vector<double> latencies;
    std::atomic<int> generation{0};
    std::atomic<Clock::rep> handedOver{0};
    std::atomic<int> arrived{0};
    std::atomic<bool> stop{false};
    std::vector<std::thread> readers;
    std::mutex mutex;
    for (auto& p : crowd.players) {
        readers.emplace_back([&, client = p.get()] {
            net::Screen screen;
            int seen = 0;
            net::HostMessage m;
            while (!stop) {
                if (!client->next(m, 20ms)) continue;
                screen.apply(m);
                const int g = generation;
                if (screen.pixels.size() == frame.size() && screen.pixels[240 * 640] == std::uint8_t(g & 15) &&
                    g != seen) {
                    seen = g;
                    const double ms = double((Clock::now().time_since_epoch().count() - handedOver) ) * 1e-6;
                    {
                        std::lock_guard lock(mutex);
                        latencies.push_back(ms);
                    }
                    ++arrived;
                }
            }
        });
    }
    // The first whole screen.
    crowd.host.publishFrame(frame.data(), 640, 480, palette);
    std::this_thread::sleep_for(200ms);
    const double cpu0 = crowd.host.networkCpuSeconds();
    const auto wall0 = Clock::now();
    int g = 0;
    for (auto _ : state) {
        ++g;
        if ((g & 15) == 1) ++g;  // 1 is the colour of the first screen
        for (int r = 232; r < 248; ++r) std::fill_n(frame.begin() + r * 640, 640, std::uint8_t(g & 15));
        arrived = 0;
        generation = g;
        handedOver = Clock::now().time_since_epoch().count();
        crowd.host.publishFrame(frame.data(), 640, 480, palette);
        const auto deadline = Clock::now() + 2s;
        while (arrived < everyone && Clock::now() < deadline) std::this_thread::yield();
    }
    const double wall = std::chrono::duration<double>(Clock::now() - wall0).count();
    state.counters["network_cpu_%"] = 100 * (crowd.host.networkCpuSeconds() - cpu0) / wall;
    stop = true;
    for (auto& t : readers) t.join();
    state.counters["p50_ms"] = percentile(latencies, 0.5);
    state.counters["p99_ms"] = percentile(latencies, 0.99);
}
BENCHMARK(BM_NetFrameToEveryPlayer)->Arg(100)->Arg(500)->Iterations(300)->Unit(benchmark::kMillisecond)->UseRealTime();

// The game waits for a key (nobody presses one) with every player connected:
// the game's thread and the network thread for one second.
void BM_NetHostWhilePlayersThink(benchmark::State& state) {
    Crowd crowd(int(state.range(0)));
    platform::HeadlessPlatform inner;
    // The host's keyboard is looked at about every 10 ms while the game
    // waits: a hundred empty looks are about a second.
    inner.setPollsBeforeStop(100);
    inner.setMode(640, 480);
    const auto record = std::filesystem::temp_directory_path() / ("vardan-bench-" + std::to_string(::getpid()) + ".keys");
    std::filesystem::remove(record);
    net::HostPlatform machine(inner, crowd.host, record.string());
    machine.setInputOwner(3);  // a seated player's turn
    for (auto _ : state) {
        const double net0 = crowd.host.networkCpuSeconds(), game0 = threadCpu();
        const auto start = Clock::now();
        try {
            machine.waitKey();
        } catch (const platform::ProgramStop&) {
        }
        const double wall = std::chrono::duration<double>(Clock::now() - start).count();
        state.counters["host_cpu_%"] = 100 * (crowd.host.networkCpuSeconds() - net0 + threadCpu() - game0) / wall;
    }
    std::filesystem::remove(record);
}
BENCHMARK(BM_NetHostWhilePlayersThink)->Arg(100)->Arg(500)->Iterations(1)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
