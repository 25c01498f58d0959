// pyramidReduce: A too large for 32-bit positions, whatever its low 32 bits say.
#include "size_cases.h"

namespace {

using relsize::k2p31;
using relsize::k2p32;
using standin::Array;

TEST(Sizes, PyramidReduce) {
    const std::string tooLarge = "pyramidReduce:tooLarge";
    Array tall = Array::unbacked({k2p31, 1});
    Array wide = Array::unbacked({1, k2p31});
    // Each side fits in 32 bits, but the product, 2147488281, exceeds 2^31 - 1 = 2147483647; 46340
    // x 46340 would still fit.
    Array square = Array::unbacked({46341, 46341});
    // There are no elements here, so a limit on the element count alone would let this through;
    // the dimension itself has to be tested.
    Array rowsOnly = Array::unbacked({k2p31, 0});
    Array colsOnly = Array::unbacked({0, k2p31});
    Array wraps = Array::unbacked({k2p32 + 12, 12});  // low 32 bits: 12 x 12
    Array wrapsCols = Array::unbacked({12, k2p32 + 12});
    Array wrapsEmpty = Array::unbacked({k2p32, 0});
    // Neither a matrix nor small enough: tooLarge is expected, so the size has to be judged before
    // the notMatrix rule.
    Array cube = Array::unbacked({3, k2p31, 2});
    relsize::expectRejected("pyramidReduce", {
        {"2^31 x 1", {&tall}, tooLarge},
        {"1 x 2^31", {&wide}, tooLarge},
        {"46341 x 46341", {&square}, tooLarge},
        {"2^31 x 0", {&rowsOnly}, tooLarge},
        {"0 x 2^31", {&colsOnly}, tooLarge},
        {"(2^32+12) x 12", {&wraps}, tooLarge},
        {"12 x (2^32+12)", {&wrapsCols}, tooLarge},
        {"2^32 x 0", {&wrapsEmpty}, tooLarge},
        {"3 x 2^31 x 2", {&cube}, tooLarge},
        {"2^31 x 1, no result asked", {&tall}, tooLarge, 0},
    });
}

}  // namespace
