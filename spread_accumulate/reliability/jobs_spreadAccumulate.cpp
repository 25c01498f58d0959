// spreadAccumulate with random counts (some below 1) and random targets.
#include "jobs.h"
#include "test_support.h"

namespace {

// The arrays depend on the seed alone, so each run with the same seed makes the same call.
relthreads::Outcome run(const standin::Plugin& plugin, uint64_t seed) {
    mexkit_test::Rng rng(seed + 606);
    const size_t m = 5000 + rng.below(5000);
    const int length = 500 + rng.below(2000);
    const int targets = 4;
    std::vector<double> table(m * (2 + targets));
    for (size_t i = 0; i < m; ++i) {
        // Truncation drops the fraction: 4.4 counts 4 targets, all the table has columns for,
        // while -0.6 becomes 0 and the row is skipped.
        table[m + i] = rng.below(targets + 2) - 1 + 0.5 * rng.uniform();  // -1 .. 4.5
        for (int k = 0; k < targets; ++k) table[i + (2 + k) * m] = rng.below(length);
    }
    standin::Array v = standin::Array::column(mexkit_test::mixedDoubles(m, seed));
    standin::Array t = standin::Array::doubles(m, 2 + targets, table);
    standin::Array l = standin::Array::scalar(length);
    return relthreads::fromCall(plugin.call(1, {&v, &t, &l}));
}

const int kRegistered = relthreads::registerJob("spreadAccumulate", run);

}  // namespace
