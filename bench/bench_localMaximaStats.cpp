// localMaximaStats: the scan without the host on a 2048 x 2048 and a
// 4096 x 4096 array, a tall 65536 x 256 and a wide 256 x 65536 one (the same
// number of elements as the large square), by the reference loop, by the fast
// path the gateway takes and by the portable fast path.
//
// The scan only reads its input, so the array is made once, outside the
// timer, and every timed call scans the same array. Values are random in
// [0, 1) with a threshold of 0.5: about one element in five is a local
// maximum of its four edge neighbours, half of those pass the threshold.
// Bytes counted: the array read once (the scan writes nothing but two
// scalars).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench_common.h"
#include "local_maxima_stats.h"

namespace {

using Scan = void (*)(const double*, double, int32_t*, double*, int32_t, int32_t);

std::vector<double> randomArray(int32_t rows, int32_t columns) {
    std::vector<double> a(static_cast<size_t>(rows) * columns);
    uint64_t state = 0x2545f4914f6cdd1dull;
    for (double& v : a) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        v = static_cast<double>(state >> 11) * 0x1.0p-53;  // [0, 1)
    }
    return a;
}

void portable(const double* data, double t, int32_t* count, double* sum, int32_t columns,
              int32_t rows) {
    local_maxima_fast::getLocalMaxima(data, t, count, sum, columns, rows, false);
}

void scan(benchmark::State& state, int32_t rows, int32_t columns, Scan run) {
    const std::vector<double> a = randomArray(rows, columns);
    int32_t count = 0;
    double sum = 0.0;
    for (auto _ : state) {
        run(a.data(), 0.5, &count, &sum, columns, rows);
        benchmark::DoNotOptimize(count);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["maxima"] = count;
    mexkit_bench::setBytes(state, static_cast<double>(a.size()) * sizeof(double));
}

void registerShape(int32_t rows, int32_t columns) {
    const std::string group =
        "localMaximaStats/" + std::to_string(rows) + "x" + std::to_string(columns);
    mexkit_bench::registerBaselines(group, static_cast<size_t>(rows) * columns * sizeof(double));
    const struct {
        const char* name;
        Scan run;
    } paths[] = {
        {"/reference", local_maxima_reference::getLocalMaxima},
        {"/fast", getLocalMaxima},
        {"/fast-portable", portable},
    };
    for (const auto& p : paths) {
        const Scan run = p.run;
        benchmark::RegisterBenchmark((group + p.name).c_str(),
                                     [rows, columns, run](benchmark::State& state) {
                                         scan(state, rows, columns, run);
                                     })
            ->Unit(benchmark::kMillisecond);
    }
}

const bool registered = [] {
    registerShape(2048, 2048);
    registerShape(4096, 4096);
    registerShape(65536, 256);  // tall
    registerShape(256, 65536);  // wide
    return true;
}();

}  // namespace
