// packMapStack: the copy of five pyramid levels (480 x 640 down to 30 x 40)
// out of a stack of 480 x 640 blocks, beside a memcpy of the packed bytes.
//
// "reference" moves each column run with its own memcpy; "fast" (packMaps,
// unless MEXKIT_REFERENCE is set) joins runs that are adjacent in the stack,
// here the 640 columns of the full-height first level, into one memcpy.
// The stack and the result are prepared once; every timed call rewrites the
// same result from the same stack, so nothing is restored between calls.
//
// packMapStack/2048x2048x3: maps of 2048^2, 1024^2 and 512^2 in a
// 2048 x 2048 x 3 stack, packed from Fortran order ("columnMajor", which
// reads the 44 MB of the valid regions) and from C order ("rowMajor", whose
// lines interleave the three maps, so that it reads all 100 MB of the
// stack); the "stack" group's read baseline is one pass over those 100 MB.
#include <benchmark/benchmark.h>

#include <cstddef>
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

// The 2048 x 2048 x 3 stack with its three maps, in either order.
const int32_t kSide = 2048;
const int32_t kMaps = 3;

std::vector<double> cubeTable() {
    return {double(kSide), double(kSide / 2), double(kSide / 4),
            double(kSide), double(kSide / 2), double(kSide / 4)};
}

// Element (i, j, k) of the stack, whatever the order it is stored in.
double cubeValue(size_t i, size_t j, size_t k) {
    return static_cast<double>((i * 7 + j * 13 + k * 5) % 1021) * 0.5;
}

// shift: where the packed vector starts, in doubles past a 64-byte line (as
// the Python package's large results start on one).
template <bool kRowMajor, size_t shift>
void packCube(benchmark::State& state) {
    const std::vector<double> table = cubeTable();
    const size_t side = kSide;
    std::vector<double> stack(side * side * kMaps);
    for (size_t k = 0; k < kMaps; ++k) {
        for (size_t j = 0; j < side; ++j) {
            for (size_t i = 0; i < side; ++i) {
                const size_t at = kRowMajor ? (i * side + j) * kMaps + k : (k * side + j) * side + i;
                stack[at] = cubeValue(i, j, k);
            }
        }
    }
    const int32_t N = packedLength(table.data(), kMaps);
    std::vector<double> storage(static_cast<size_t>(N) + 16, 0.0);
    double* packed = storage.data();
    while ((reinterpret_cast<uintptr_t>(packed) & 63) != 0) ++packed;
    packed += shift;
    for (auto _ : state) {
        if (kRowMajor) {
            packMapsRowMajor(stack.data(), kMaps, table.data(), kMaps, packed);
        } else {
            packMaps(stack.data(), table.data(), kMaps, packed);
        }
        benchmark::DoNotOptimize(packed);
        benchmark::ClobberMemory();
    }
    mexkit_bench::setBytes(state, 2.0 * static_cast<double>(N) * sizeof(double));
}

const bool registered = [] {
    const std::string group = "packMapStack/480x640x5levels";
    mexkit_bench::registerBaselines(group, packedElements() * sizeof(double));
    benchmark::RegisterBenchmark((group + "/reference").c_str(),
                                 packLevels<reference::packMaps>);
    benchmark::RegisterBenchmark((group + "/fast").c_str(), packLevels<packMaps>);
    const std::string cube = "packMapStack/2048x2048x3";
    const size_t packedBytes = (size_t(kSide) * kSide + size_t(kSide / 2) * (kSide / 2) +
                                size_t(kSide / 4) * (kSide / 4)) * sizeof(double);
    mexkit_bench::registerBaselines(cube, packedBytes);
    mexkit_bench::registerBaselines(cube + "/stack", size_t(kSide) * kSide * kMaps * sizeof(double));
    benchmark::RegisterBenchmark((cube + "/columnMajor").c_str(), packCube<false, 0>);
    benchmark::RegisterBenchmark((cube + "/rowMajor").c_str(), packCube<true, 0>);
    benchmark::RegisterBenchmark((cube + "/rowMajor/shifted").c_str(), packCube<true, 3>);
    return true;
}();

}  // namespace
