// pyramidReduce on random arrays of both paths (reduce and copy).
#include "jobs.h"
#include "test_support.h"

namespace {

relthreads::Outcome run(const standin::Plugin& plugin, uint64_t seed) {
    mexkit_test::Rng rng(seed + 101);
    const size_t rows = (seed % 3 == 2) ? 7 : 120 + rng.below(80);
    const size_t cols = 150 + rng.below(90);
    standin::Array a =
        standin::Array::doubles(rows, cols, mexkit_test::mixedDoubles(rows * cols, seed));
    return relthreads::fromCall(plugin.call(1, {&a}));
}

const int kRegistered = relthreads::registerJob("pyramidReduce", run);

}  // namespace
