// spreadAccumulate: M = 10^6 values, 4 random targets each, into a result of
// L = 10^5 elements, beside a memcpy and a read-only stream of the table.
//
// "reference" is the literal loop, "fast" is accumulateShares (the AVX2 path
// on a processor that has it, unless MEXKIT_REFERENCE is set). "check" is
// the table check a call from the host runs before the result is created,
// and "check+fast" is the whole computation of such a call. The inputs are
// prepared once; every timed call clears and refills the same result, so
// nothing is restored between calls.
//
// Bytes per call: the M values, the count column and the four target
// columns read (column 0 of the table is not read), and the L results
// written; the check reads the count and target columns only.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench_common.h"
#include "spread_accumulate.h"

using namespace mexkit::spread_accumulate;

namespace {

const int32_t kValues = 1000000;
const int32_t kTargets = 4;
const int32_t kLength = 100000;
const int32_t kColumns = 2 + kTargets;

struct Inputs {
    std::vector<double> v, T;
};

// Random values and targets (splitmix64), fractional positions included.
const Inputs& inputs() {
    static const Inputs in = [] {
        Inputs r;
        uint64_t state = 12345;
        auto next = [&state] {
            uint64_t z = (state += 0x9e3779b97f4a7c15ull);
            z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
            z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
            return z ^ (z >> 31);
        };
        const size_t M = kValues;
        r.v.resize(M);
        r.T.resize(M * kColumns);
        for (size_t i = 0; i < M; ++i) {
            r.v[i] = static_cast<double>(next() >> 11) * 0x1p-53 * 200.0 - 100.0;
            r.T[i] = 0.0;
            r.T[i + M] = kTargets;
            for (int32_t k = 0; k < kTargets; ++k) {
                r.T[i + (2 + k) * M] = static_cast<double>(next() % kLength) + 0.25;
            }
        }
        return r;
    }();
    return in;
}

const double kReadBytes = (1.0 + 1.0 + kTargets) * kValues * sizeof(double);
const double kWriteBytes = static_cast<double>(kLength) * sizeof(double);

template <void (*Spread)(const double*, const double*, int32_t, double*, int32_t)>
void spread(benchmark::State& state) {
    const Inputs& in = inputs();
    std::vector<double> S(kLength);
    for (auto _ : state) {
        Spread(in.v.data(), in.T.data(), kValues, S.data(), kLength);
        benchmark::DoNotOptimize(S.data());
        benchmark::ClobberMemory();
    }
    mexkit_bench::setBytes(state, kReadBytes + kWriteBytes);
}

void check(benchmark::State& state) {
    const Inputs& in = inputs();
    for (auto _ : state) {
        ShareTableProblem problem;
        const ShareTableCheck found = checkShareTable(
            in.T.data(), static_cast<int64_t>(in.T.size()), kValues, kValues, kLength, &problem);
        benchmark::DoNotOptimize(found);
        if (found != kShareTableOk) state.SkipWithError("the table was rejected");
    }
    mexkit_bench::setBytes(state, (1.0 + kTargets) * kValues * sizeof(double));
}

void checkAndSpread(benchmark::State& state) {
    const Inputs& in = inputs();
    std::vector<double> S(kLength);
    for (auto _ : state) {
        ShareTableProblem problem;
        const ShareTableCheck found = checkShareTable(
            in.T.data(), static_cast<int64_t>(in.T.size()), kValues, kValues, kLength, &problem);
        if (found != kShareTableOk) state.SkipWithError("the table was rejected");
        accumulateShares(in.v.data(), in.T.data(), kValues, S.data(), kLength);
        benchmark::DoNotOptimize(S.data());
        benchmark::ClobberMemory();
    }
    mexkit_bench::setBytes(state, kReadBytes + kWriteBytes);
}

const bool registered = [] {
    const std::string group = "spreadAccumulate/1e6x4_L1e5";
    mexkit_bench::registerBaselines(group, static_cast<size_t>(kReadBytes));
    benchmark::RegisterBenchmark((group + "/reference").c_str(),
                                 spread<reference::accumulateShares>);
    benchmark::RegisterBenchmark((group + "/fast").c_str(), spread<accumulateShares>);
    benchmark::RegisterBenchmark((group + "/check").c_str(), check);
    benchmark::RegisterBenchmark((group + "/check+fast").c_str(), checkAndSpread);
    return true;
}();

}  // namespace
