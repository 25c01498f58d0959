// normalizeColumns: A too large for 32-bit positions is rejected before a
// single element is written.
#include "size_cases.h"

namespace {

using relsize::k2p31;
using relsize::k2p32;
using standin::Array;

TEST(Sizes, NormalizeColumns) {
    const std::string tooLarge = "normalizeColumns:tooLarge";
    Array tall = Array::unbacked({k2p31, 1});
    Array wide = Array::unbacked({1, k2p31});
    Array square = Array::unbacked({65536, 32768});
    Array wraps = Array::unbacked({k2p32 + 3, 2});   // low 32 bits: 3 x 2
    Array colsOnly = Array::unbacked({0, k2p31});
    Array pages = Array::unbacked({2, 2, k2p31});
    relsize::expectRejected("normalizeColumns", {
        {"2^31 x 1", {&tall}, tooLarge, 0},
        {"1 x 2^31", {&wide}, tooLarge, 0},
        {"65536 x 32768", {&square}, tooLarge, 0},
        {"(2^32+3) x 2", {&wraps}, tooLarge, 0},
        {"0 x 2^31", {&colsOnly}, tooLarge, 0},
        {"2 x 2 x 2^31", {&pages}, tooLarge, 1},
    });
}

}  // namespace
