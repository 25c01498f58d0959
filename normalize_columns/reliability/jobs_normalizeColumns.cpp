// normalizeColumns: each call writes its own freshly made array, which is the
// outcome.
#include "jobs.h"
#include "test_support.h"

namespace {

relthreads::Outcome run(const standin::Plugin& plugin, uint64_t seed) {
    mexkit_test::Rng rng(seed + 404);
    const size_t rows = 50 + rng.below(400);
    const size_t cols = 20 + rng.below(200);
    standin::Array a =
        standin::Array::doubles(rows, cols, mexkit_test::mixedDoubles(rows * cols, seed));
    relthreads::Outcome outcome = relthreads::fromCall(plugin.call(0, {&a}));
    relthreads::append(outcome, a);
    return outcome;
}

const int kRegistered = relthreads::registerJob("normalizeColumns", run);

}  // namespace
