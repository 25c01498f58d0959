// pairwiseWeights: the computation without the host for N = 1000 and 3000 in
// every mode, by the reference loop, by the fast path the gateway takes and
// by the portable fast path; and, beside mode 3, N*N calls of the standard
// library's log alone on the same quotients v[r] / v[c].
//
// R is a separate array, so the inputs stay valid and every timed call does
// the same work on the same data: no copy and no restore between calls.
// Bytes counted per call: W read and R written (N*N doubles each) plus v, so
// the figures compare with a memcpy of the N x N array. The log-alone run is
// given the same byte count as the mode-3 call, so that its "x memcpy" figure
// divided by the call's is the time ratio of the call to the logs alone.
//
// The value form R = pairwiseWeights(v, W, R0, mode) is measured as the
// gateway runs it: the elements of R0 (N x N) that the weights do not write
// (none, for modes 1 to 4) copied into R, then the fast path on R.
// "/value" reuses one R; "/value-new-array" also makes R zero-filled on every
// call, as the host's new result array is. Same byte count as the in-place
// call.
#include <benchmark/benchmark.h>

#include <math.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench_common.h"
#include "pairwise_weights.h"

using namespace mexkit::pairwise_weights;

namespace {

using Compute = void (*)(const double*, const double*, double*, int32_t, int32_t);

struct Inputs {
    std::vector<double> v, W, R;
};

// v in [0.5, 1.5): positive, so mode 3 takes finite logarithms; W in [0, 1).
Inputs makeInputs(int32_t n) {
    Inputs in;
    const size_t nn = static_cast<size_t>(n) * n;
    in.v.resize(n);
    in.W.resize(nn);
    in.R.assign(nn, 0.0);  // touched, so page faults stay out of the timer
    uint64_t state = 0x2545f4914f6cdd1dull;
    auto next = [&state] {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        return static_cast<double>(state >> 11) * 0x1.0p-53;
    };
    for (double& x : in.v) x = 0.5 + next();
    for (double& x : in.W) x = next();
    return in;
}

double bytesPerCall(int32_t n) {
    return (2.0 * static_cast<double>(n) * n + n) * sizeof(double);
}

void runCompute(benchmark::State& state, int32_t n, int32_t mode, Compute compute) {
    Inputs in = makeInputs(n);
    for (auto _ : state) {
        compute(in.v.data(), in.W.data(), in.R.data(), n, mode);
        benchmark::DoNotOptimize(in.R.data());
        benchmark::ClobberMemory();
    }
    mexkit_bench::setBytes(state, bytesPerCall(n));
}

void runValueForm(benchmark::State& state, int32_t n, int32_t mode, bool newArray) {
    const Inputs in = makeInputs(n);
    const std::vector<double> r0(in.R.size(), -1.0);
    std::vector<double> r(in.R.size(), 0.0);
    for (auto _ : state) {
        if (newArray) {
            std::vector<double> fresh(r0.size(), 0.0);
            r.swap(fresh);
        }
        const size_t written = pairwiseWeightsWrites(n, mode) ? r0.size() : 0;
        std::memcpy(r.data() + written, r0.data() + written,
                    (r0.size() - written) * sizeof(double));
        computePairwiseWeights(in.v.data(), in.W.data(), r.data(), n, mode);
        benchmark::DoNotOptimize(r.data());
        benchmark::ClobberMemory();
    }
    mexkit_bench::setBytes(state, bytesPerCall(n));
}

void runLogAlone(benchmark::State& state, int32_t n) {
    const Inputs in = makeInputs(n);
    std::vector<double> q(static_cast<size_t>(n) * n);
    for (int32_t c = 0; c < n; ++c)
        for (int32_t r = 0; r < n; ++r) q[r + static_cast<size_t>(c) * n] = in.v[r] / in.v[c];
    for (auto _ : state) {
        double a = 0, b = 0, c = 0, d = 0;
        size_t k = 0;
        for (; k + 4 <= q.size(); k += 4) {
            a += log(q[k]);
            b += log(q[k + 1]);
            c += log(q[k + 2]);
            d += log(q[k + 3]);
        }
        for (; k < q.size(); ++k) a += log(q[k]);
        benchmark::DoNotOptimize(a + b + c + d);
    }
    mexkit_bench::setBytes(state, bytesPerCall(n));
}

void registerOrder(int32_t n) {
    const struct {
        const char* name;
        Compute compute;
    } paths[] = {
        {"/reference", reference::computePairwiseWeights},
        {"/fast", computePairwiseWeights},
        {"/fast-portable", computePairwiseWeightsPaths[mexkit::Path::Portable]},
    };
    for (int32_t mode = 1; mode <= 4; ++mode) {
        const std::string group =
            "pairwiseWeights/" + std::to_string(n) + "-mode" + std::to_string(mode);
        mexkit_bench::registerBaselines(group, static_cast<size_t>(n) * n * sizeof(double));
        for (const auto& p : paths) {
            const Compute compute = p.compute;
            benchmark::RegisterBenchmark((group + p.name).c_str(),
                                         [n, mode, compute](benchmark::State& state) {
                                             runCompute(state, n, mode, compute);
                                         })
                ->Unit(benchmark::kMillisecond);
        }
        for (bool newArray : {false, true}) {
            benchmark::RegisterBenchmark(
                (group + (newArray ? "/value-new-array" : "/value")).c_str(),
                [n, mode, newArray](benchmark::State& state) {
                    runValueForm(state, n, mode, newArray);
                })
                ->Unit(benchmark::kMillisecond);
        }
        if (mode == 3) {
            benchmark::RegisterBenchmark((group + "/log-alone").c_str(),
                                         [n](benchmark::State& state) { runLogAlone(state, n); })
                ->Unit(benchmark::kMillisecond);
        }
    }
}

const bool registered = [] {
    registerOrder(1000);
    registerOrder(3000);
    return true;
}();

}  // namespace
