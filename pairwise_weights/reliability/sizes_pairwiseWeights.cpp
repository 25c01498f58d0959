// pairwiseWeights: N (the rows of v) whose square reaches 2^31, from a v of
// any size; R is never written.
#include "size_cases.h"

namespace {

using relsize::k2p31;
using relsize::k2p32;
using standin::Array;

TEST(Sizes, PairwiseWeights) {
    const std::string tooLarge = "pairwiseWeights:tooLarge";
    Array w = Array::doubles(2, 2, {1, 2, 3, 4});
    Array r = Array::doubles(2, 2, {5, 6, 7, 8});
    Array mode = Array::scalar(1);
    Array tall = Array::unbacked({k2p31, 1});
    Array wraps = Array::unbacked({k2p32 + 2, 1});   // low 32 bits: N = 2
    Array wrapsEmpty = Array::unbacked({k2p32 + 2, 0});
    Array order = Array::column(std::vector<double>(46341, 1.0));  // 46341^2 >= 2^31
    Array justBelow = Array::unbacked({46341, 46341});
    relsize::expectRejected("pairwiseWeights", {
        {"v 2^31 x 1", {&tall, &w, &r, &mode}, tooLarge, 0},
        {"v (2^32+2) x 1", {&wraps, &w, &r, &mode}, tooLarge, 0},
        {"v (2^32+2) x 0", {&wrapsEmpty, &w, &r, &mode}, tooLarge, 0},
        {"v 46341 x 1 with W, R 2 x 2", {&order, &w, &r, &mode}, tooLarge, 0},
        {"v 46341 x 1 with W, R 46341 x 46341", {&order, &justBelow, &justBelow, &mode}, tooLarge, 0},
    });
}

}  // namespace
