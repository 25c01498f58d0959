// normalizeColumns: the computation without the host on a 4096 x 4096 array
// (and a tall and a wide array of the same size), by the reference loop, by
// the fast path the gateway takes and by the portable fast path.
//
// The call works in place. Rather than restoring the input before every call
// (a copy would cost as much bandwidth as the call itself), every run works on
// its own copy of positive random values, made and normalised once outside
// the timer. After that first call every column sums to about 1, so each
// timed call divides by a sum within a few rounding steps of 1: the values
// stay finite and normal, about 1/M, and every call does the same work on the
// same kind of data. Bytes counted: the array read once and written once (the
// second read of each column comes from cache), as for a memcpy of the array.
//
// The value form B = normalizeColumns(A) is measured as the gateway runs it:
// the fast path reads A and writes B. "/value" reuses one B
// (the data movement alone); "/value-new-array" also makes B zero-filled on
// every call, as the host's new result array is, so page faults are timed.
// A is only read, so it needs no preparation.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "bench_common.h"
#include "normalize_columns.h"

using namespace mexkit::normalize_columns;

namespace {

using Normalize = void (*)(double*, int32_t, int32_t);

std::vector<double> positiveArray(int32_t rows, int32_t columns) {
    std::vector<double> a(static_cast<size_t>(rows) * columns);
    uint64_t state = 0x9e3779b97f4a7c15ull;
    for (double& v : a) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        v = 0.5 + static_cast<double>(state >> 11) * 0x1.0p-53;  // [0.5, 1.5)
    }
    return a;
}

void normalize(benchmark::State& state, int32_t rows, int32_t columns, Normalize run) {
    std::vector<double> a = positiveArray(rows, columns);
    run(a.data(), rows, columns);  // untimed: from here on every column sums to ~1
    for (auto _ : state) {
        run(a.data(), rows, columns);
        benchmark::DoNotOptimize(a.data());
        benchmark::ClobberMemory();
    }
    mexkit_bench::setBytes(state, 2.0 * static_cast<double>(a.size()) * sizeof(double));
}

void valueForm(benchmark::State& state, int32_t rows, int32_t columns, bool newArray) {
    const std::vector<double> a = positiveArray(rows, columns);
    std::vector<double> b(a.size(), 0.0);
    for (auto _ : state) {
        if (newArray) {
            std::vector<double> fresh(a.size(), 0.0);
            b.swap(fresh);
        }
        normalizeByColumnSum(a.data(), b.data(), rows, columns);
        benchmark::DoNotOptimize(b.data());
        benchmark::ClobberMemory();
    }
    mexkit_bench::setBytes(state, 2.0 * static_cast<double>(a.size()) * sizeof(double));
}

void registerShape(int32_t rows, int32_t columns) {
    const std::string group =
        "normalizeColumns/" + std::to_string(rows) + "x" + std::to_string(columns);
    mexkit_bench::registerBaselines(group, static_cast<size_t>(rows) * columns * sizeof(double));
    const struct {
        const char* name;
        Normalize run;
    } paths[] = {
        {"/reference", reference::normalizeByColumnSum},
        {"/fast", normalizeByColumnSum},
        {"/fast-portable",
         [](double* a, int32_t r, int32_t c) {
             normalizeByColumnSumPaths[mexkit::Path::Portable](a, a, r, c);
         }},
    };
    for (const auto& p : paths) {
        const Normalize run = p.run;
        benchmark::RegisterBenchmark((group + p.name).c_str(),
                                     [rows, columns, run](benchmark::State& state) {
                                         normalize(state, rows, columns, run);
                                     })
            ->Unit(benchmark::kMillisecond);
    }
    for (bool newArray : {false, true}) {
        benchmark::RegisterBenchmark((group + (newArray ? "/value-new-array" : "/value")).c_str(),
                                     [rows, columns, newArray](benchmark::State& state) {
                                         valueForm(state, rows, columns, newArray);
                                     })
            ->Unit(benchmark::kMillisecond);
    }
}

const bool registered = [] {
    registerShape(4096, 4096);
    registerShape(1048576, 16);  // tall: a column is 8 MiB, far beyond the per-core cache
    registerShape(16, 1048576);  // wide: short columns
    return true;
}();

}  // namespace
