// packMapStack: the copy of five pyramid levels (480 x 640 down to 30 x 40)
// out of a stack of 480 x 640 blocks, beside a memcpy of the packed bytes.
//
// "reference" moves each column run with its own memcpy; "fast" (packMaps,
// unless MEXKIT_REFERENCE is set) joins runs that are adjacent in the stack,
// here the 640 columns of the full-height first level, into one memcpy.
// The stack and the result are prepared once; every timed call rewrites the
// same result from the same stack, so nothing is restored between calls.
#include <benchmark/benchmark.h>

#include <cstdint>
#include <vector>

#include "bench_common.h"
#include "pack_map_stack.h"

using namespace mexkit::pack_map_stack;

namespace {

const int32_t kLevels = 5;
const int32_t kRows = 480;
const int32_t kColumns = 640;

// Size table K x 2: row counts, then column counts.
std::vector<double> levelTable() {
    std::vector<double> table(2 * kLevels);
    for (int32_t k = 0; k < kLevels; ++k) {
        table[k] = kRows >> k;
        table[kLevels + k] = kColumns >> k;
    }
    return table;
}

size_t packedElements() {
    size_t total = 0;
    for (int32_t k = 0; k < kLevels; ++k) {
        total += static_cast<size_t>(kRows >> k) * static_cast<size_t>(kColumns >> k);
    }
    return total;
}

template <void (*Pack)(const double*, const double*, int32_t, double*)>
void packLevels(benchmark::State& state) {
    const std::vector<double> table = levelTable();
    const size_t blockElements = static_cast<size_t>(kRows) * kColumns;
    std::vector<double> stack(kLevels * blockElements);
    for (size_t i = 0; i < stack.size(); ++i) stack[i] = static_cast<double>(i % 1021) * 0.5;
    const int32_t N = packedLength(table.data(), kLevels);
    std::vector<double> packed(static_cast<size_t>(N), 0.0);
    for (auto _ : state) {
        Pack(stack.data(), table.data(), kLevels, packed.data());
        benchmark::DoNotOptimize(packed.data());
        benchmark::ClobberMemory();
    }
    // Each packed element is read once from the stack and written once.
    mexkit_bench::setBytes(state, 2.0 * static_cast<double>(N) * sizeof(double));
}

const bool registered = [] {
    const std::string group = "packMapStack/480x640x5levels";
    mexkit_bench::registerBaselines(group, packedElements() * sizeof(double));
    benchmark::RegisterBenchmark((group + "/reference").c_str(),
                                 packLevels<reference::packMaps>);
    benchmark::RegisterBenchmark((group + "/fast").c_str(), packLevels<packMaps>);
    return true;
}();

}  // namespace
