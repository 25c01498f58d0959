// pairwiseWeights in every mode, into a fresh R per call (and, for some seeds,
// into W itself), which is the outcome.
#include "jobs.h"
#include "test_support.h"

namespace {

relthreads::Outcome run(const standin::Plugin& plugin, uint64_t seed) {
    mexkit_test::Rng rng(seed + 505);
    const size_t n = 100 + rng.below(150);
    standin::Array v = standin::Array::column(mexkit_test::mixedDoubles(n, seed));
    standin::Array w = standin::Array::doubles(n, n, mexkit_test::mixedDoubles(n * n, seed + 1));
    standin::Array r = standin::Array::doubles(n, n);
    standin::Array mode = standin::Array::scalar(static_cast<double>(1 + seed % 4));
    const bool sameArray = seed % 3 == 2;
    relthreads::Outcome outcome = relthreads::fromCall(
        plugin.call(0, {&v, &w, sameArray ? &w : &r, &mode}));
    relthreads::append(outcome, sameArray ? w : r);
    return outcome;
}

const int kRegistered = relthreads::registerJob("pairwiseWeights", run);

}  // namespace
