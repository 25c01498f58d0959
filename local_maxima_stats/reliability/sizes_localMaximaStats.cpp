// localMaximaStats: A too large for 32-bit positions, whatever its low 32
// bits say, and checked before its shape.
#include "size_cases.h"

namespace {

using relsize::k2p31;
using relsize::k2p32;
using standin::Array;

TEST(Sizes, LocalMaximaStats) {
    const std::string tooLarge = "localMaximaStats:tooLarge";
    Array t = Array::scalar(0);
    Array tall = Array::unbacked({k2p31, 3});
    Array square = Array::unbacked({46341, 46341});
    Array wraps = Array::unbacked({k2p32 + 5, 5});   // low 32 bits: 5 x 5
    Array wrapsCols = Array::unbacked({5, k2p32 + 5});
    Array rowsOnly = Array::unbacked({k2p31, 0});
    Array cube = Array::unbacked({3, k2p31, 2});
    relsize::expectRejected("localMaximaStats", {
        {"2^31 x 3", {&tall, &t}, tooLarge, 3},
        {"46341 x 46341", {&square, &t}, tooLarge, 3},
        {"(2^32+5) x 5", {&wraps, &t}, tooLarge, 3},
        {"5 x (2^32+5)", {&wrapsCols, &t}, tooLarge, 1},
        {"2^31 x 0", {&rowsOnly, &t}, tooLarge, 0},
        {"3 x 2^31 x 2", {&cube, &t}, tooLarge, 2},
    });
}

}  // namespace
