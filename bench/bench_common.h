// Shared pieces of the benchmark binary: bandwidth baselines and the byte
// accounting that lets every figure be shown as GB/s and as a fraction of
// memcpy measured in the same run.
#ifndef MEXKIT_BENCH_COMMON_H
#define MEXKIT_BENCH_COMMON_H

#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>

namespace mexkit_bench {

// Registers "<group>/memcpy" (copies bytes bytes: counts 2*bytes, read and
// written) and "<group>/read" (reads bytes bytes) for a group of benchmarks.
// Calling it again for the same group does nothing.
void registerBaselines(const std::string& group, size_t bytes);

// Reports the bytes one iteration reads plus the bytes it writes.
inline void setBytes(benchmark::State& state, double bytesPerIteration) {
    state.SetBytesProcessed(static_cast<int64_t>(bytesPerIteration *
                                                 static_cast<double>(state.iterations())));
}

}  // namespace mexkit_bench

#endif
