// packMapStack on a random stack of maps, some taller or wider than the first.
#include "jobs.h"
#include "test_support.h"

namespace {

relthreads::Outcome run(const standin::Plugin& plugin, uint64_t seed) {
    mexkit_test::Rng rng(seed + 202);
    const int maps = 3 + rng.below(4);
    const int r0 = 60 + rng.below(60);
    const int c0 = 60 + rng.below(60);
    // Column-major maps x 2 table: row counts fill the first half, column counts the second, so
    // map k's pair is table[k] and table[maps + k].
    std::vector<double> table(2 * maps);
    table[0] = r0;
    table[maps] = c0;
    for (int k = 1; k < maps; ++k) {
        table[k] = rng.below(r0 + 1);
        table[maps + k] = rng.below(c0);
    }
    // Map k is read from offset k * r0 * c0, so the stack needs one first-map-sized block per map:
    // 3 maps of 60 x 60 take 10800 doubles.
    const size_t elements = static_cast<size_t>(maps) * r0 * c0;
    standin::Array stack = standin::Array::column(mexkit_test::mixedDoubles(elements, seed));
    standin::Array sizes = standin::Array::doubles(maps, 2, table);
    return relthreads::fromCall(plugin.call(1, {&stack, &sizes}));
}

const int kRegistered = relthreads::registerJob("packMapStack", run);

}  // namespace
