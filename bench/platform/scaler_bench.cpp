// The presentation's enlargement on the processor (picture_scaler.h): the
// 640x480 picture onto the screens it meets, at each whole factor with and
// without a fractional rest. Reported per output pixel (the whole target,
// borders included): items_per_second is target pixels per second.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "platform/picture_scaler.h"

namespace {

void BM_ScalePicture(benchmark::State& state) {
    const int width = static_cast<int>(state.range(0));
    const int height = static_cast<int>(state.range(1));
    std::vector<uint32_t> source(640 * 480);
    uint32_t seed = 1;
    for (uint32_t& p : source) { // a busy picture: every pixel different
        seed = seed * 1664525u + 1013904223u;
        p = seed >> 8;
    }
    std::vector<uint32_t> target(static_cast<size_t>(width) * height);
    ScalePlan plan;
    if (!PlanScale(plan, 640, 480, width, height)) {
        state.SkipWithError("no plan");
        return;
    }
    for (auto _ : state) {
        ScalePicture(plan, source.data(), 640 * 4, target.data(), width * 4);
        benchmark::DoNotOptimize(target.data());
        benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * width * height);
    state.counters["ns_per_pixel"] = benchmark::Counter(static_cast<double>(state.iterations()) * width * height,
                                                        benchmark::Counter::kIsRate | benchmark::Counter::kInvert);
    state.counters["factor"] = plan.factor;
}
// Factor 1 (640x480 itself, 1024x768 at 1.6), 2 (1280x960 exactly,
// 1920x1080 at 2.25), 3 (2560x1440 exactly), 4 (3840x2160 at 4.5).
BENCHMARK(BM_ScalePicture)
    ->Args({640, 480})
    ->Args({1024, 768})
    ->Args({1280, 960})
    ->Args({1920, 1080})
    ->Args({2560, 1440})
    ->Args({3840, 2160})
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
