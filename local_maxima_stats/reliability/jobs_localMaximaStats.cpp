// localMaximaStats on random arrays with ties, NaN and infinities; all three
// results.
#include <cmath>

#include "jobs.h"
#include "test_support.h"

namespace {

relthreads::Outcome run(const standin::Plugin& plugin, uint64_t seed) {
    mexkit_test::Rng rng(seed + 303);
    const size_t rows = 100 + rng.below(200);
    const size_t cols = 100 + rng.below(200);
    std::vector<double> values = mexkit_test::mixedDoubles(rows * cols, seed, 0.02);
    for (double& x : values) x = std::floor(x * 1e-300);  // many ties
    standin::Array a = standin::Array::doubles(rows, cols, values);
    standin::Array t = standin::Array::scalar(seed % 2 ? 0.0 : -1.0);
    return relthreads::fromCall(plugin.call(3, {&a, &t}));
}

const int kRegistered = relthreads::registerJob("localMaximaStats", run);

}  // namespace
