// spreadAccumulate: a v too large for 32-bit positions, and tables whose
// count column or targets would lie at index 2^31 or beyond; no result is
// created.
#include "size_cases.h"

namespace {

using relsize::k2p31;
using relsize::k2p32;
using standin::Array;

TEST(Sizes, SpreadAccumulate) {
    const std::string tooLarge = "spreadAccumulate:tooLarge";
    Array table = Array::doubles(2, 3, {0, 0, 1, 1, 0, 1});
    Array length = Array::scalar(4);
    Array emptyTable = Array::doubles(0, 0);
    Array tall = Array::unbacked({k2p31, 1});
    Array wraps = Array::unbacked({k2p32 + 2, 1});    // low 32 bits: M = 2
    Array manyRows = Array::doubles((size_t(1) << 30) + 1, 0);  // count column past 2^31
    Array v = Array::column({6, 4});
    Array farCount = Array::doubles(2, 3, {0, 0, 1073741824.0, 0, 0, 0});
    relsize::expectRejected("spreadAccumulate", {
        {"v 2^31 x 1", {&tall, &table, &length}, tooLarge},
        {"v (2^32+2) x 1", {&wraps, &table, &length}, tooLarge},
        {"v (2^30+1) x 0: count column at 2^31", {&manyRows, &emptyTable, &length}, tooLarge},
        {"count 2^30: targets past index 2^31", {&v, &farCount, &length}, tooLarge},
    });
}

}  // namespace
