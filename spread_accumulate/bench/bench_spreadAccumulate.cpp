// spreadAccumulate: M = 10^6 values, 4 random targets each, into a result of
// L = 10^4, 10^5 and 10^6 elements (80 KB to 8 MB: from a result that stays
// in the caches close to the core to one that does not), beside a memcpy and
// a read-only stream of the table.
//
// "reference" is the literal loop, "fast" is accumulateShares (the AVX2 path
// on a processor that has it, unless MEXKIT_REFERENCE is set). "check" is
// the table check a call from the host runs before the result is created,
// and "check+fast" is the whole computation of such a call. The "rows/"
// cases are the same on the same table held row by row (a C-ordered NumPy
// matrix): accumulateSharesRowMajor and checkShareTableRowMajor. The inputs are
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
const int32_t kColumns = 2 + kTargets;

struct Inputs {
    std::vector<double> v, T;
    std::vector<double> byRows;  // T held row by row
};

// Random values and targets (splitmix64), fractional positions included,
// for a result of `length` elements; the same values and counts for every
// length.
Inputs makeInputs(int32_t length) {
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
            r.T[i + (2 + k) * M] = static_cast<double>(next() % length) + 0.25;
        }
    }
    r.byRows.resize(r.T.size());
    for (size_t i = 0; i < M; ++i) {
        for (size_t c = 0; c < kColumns; ++c) r.byRows[i * kColumns + c] = r.T[i + c * M];
    }
    return r;
}

// One set of inputs at a time, made when a benchmark of its length starts.
const Inputs& inputs(int32_t length) {
    static int32_t madeFor = -1;
    static Inputs in;
    if (madeFor != length) {
        in = makeInputs(length);
        madeFor = length;
    }
    return in;
}

const double kReadBytes = (1.0 + 1.0 + kTargets) * kValues * sizeof(double);
double writeBytes(int32_t length) { return static_cast<double>(length) * sizeof(double); }

void spread(benchmark::State& state, SpreadFn compute, int32_t length) {
    const Inputs& in = inputs(length);
    std::vector<double> S(length);
    for (auto _ : state) {
        compute(in.v.data(), in.T.data(), kValues, S.data(), length);
        benchmark::DoNotOptimize(S.data());
        benchmark::ClobberMemory();
    }
    mexkit_bench::setBytes(state, kReadBytes + writeBytes(length));
}

// The table check of one layout: column-major, or (rows) the table held row
// by row.
ShareTableCheck checkTable(const Inputs& in, bool rows, int32_t length) {
    ShareTableProblem problem;
    return rows ? checkShareTableRowMajor(in.byRows.data(), kValues, kColumns, kValues, length,
                                          &problem)
                : checkShareTable(in.T.data(), static_cast<int64_t>(in.T.size()), kValues,
                                  kValues, length, &problem);
}

void check(benchmark::State& state, int32_t length, bool rows) {
    const Inputs& in = inputs(length);
    for (auto _ : state) {
        const ShareTableCheck found = checkTable(in, rows, length);
        benchmark::DoNotOptimize(found);
        if (found != kShareTableOk) state.SkipWithError("the table was rejected");
    }
    mexkit_bench::setBytes(state, (1.0 + kTargets) * kValues * sizeof(double));
}

// The spreading of one layout, after the check when withCheck.
void checkAndSpread(benchmark::State& state, int32_t length, bool rows, bool withCheck) {
    const Inputs& in = inputs(length);
    std::vector<double> S(length);
    for (auto _ : state) {
        if (withCheck && checkTable(in, rows, length) != kShareTableOk) {
            state.SkipWithError("the table was rejected");
        }
        if (rows) {
            accumulateSharesRowMajor(in.v.data(), in.byRows.data(), kValues, kColumns, S.data(),
                                     length);
        } else {
            accumulateShares(in.v.data(), in.T.data(), kValues, S.data(), length);
        }
        benchmark::DoNotOptimize(S.data());
        benchmark::ClobberMemory();
    }
    mexkit_bench::setBytes(state, kReadBytes + writeBytes(length));
}

const bool registered = [] {
    // The groups of L = 10^5 first, under the name they have always had.
    const struct {
        const char* name;
        int32_t length;
    } lengths[] = {{"L1e5", 100000}, {"L1e4", 10000}, {"L1e6", 1000000}};
    for (const auto& l : lengths) {
        const std::string group = std::string("spreadAccumulate/1e6x4_") + l.name;
        const int32_t length = l.length;
        mexkit_bench::registerBaselines(group, static_cast<size_t>(kReadBytes));
        benchmark::RegisterBenchmark((group + "/reference").c_str(), [length](benchmark::State& s) {
            spread(s, reference::accumulateShares, length);
        });
        benchmark::RegisterBenchmark((group + "/fast").c_str(), [length](benchmark::State& s) {
            spread(s, accumulateShares, length);
        });
        for (bool rows : {false, true}) {
            const std::string prefix = group + (rows ? "/rows/" : "/");
            if (rows) {
                benchmark::RegisterBenchmark(
                    (prefix + "fast").c_str(),
                    [length](benchmark::State& s) { checkAndSpread(s, length, true, false); });
            }
            benchmark::RegisterBenchmark((prefix + "check").c_str(),
                                         [length, rows](benchmark::State& s) {
                                             check(s, length, rows);
                                         });
            benchmark::RegisterBenchmark((prefix + "check+fast").c_str(),
                                         [length, rows](benchmark::State& s) {
                                             checkAndSpread(s, length, rows, true);
                                         });
        }
    }
    return true;
}();

}  // namespace
