// The pairwise-weight computation called directly: the defined values of each
// mode, every fast path against the reference loop, and overlapping arrays.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "pairwise_weights.h"
#include "path_testing.h"
#include "test_support.h"

using namespace mexkit::pairwise_weights;

using mexkit::Path;
using mexkit_test::againstReference;
using mexkit_test::bitsOf;
using mexkit_test::onEveryPath;
using mexkit_test::sameBits;

namespace {

using Compute = PairwiseFn;
const auto& kPaths = computePairwiseWeightsPaths;
const Compute kReference = kPaths[Path::Reference];
const auto& kRowMajorPaths = computePairwiseWeightsRowMajorPaths;

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

double fromBits(uint64_t bits) {
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// R after one call on a fresh copy of the inputs; R starts as `fill`.
std::vector<double> run(Compute compute, const std::vector<double>& v,
                        const std::vector<double>& W, int32_t N, int32_t mode,
                        double fill = -7.25) {
    std::vector<double> R(W.size(), fill);
    compute(v.data(), W.data(), R.data(), N, mode);
    return R;
}

TEST(PairwiseWeightsCompute, KeepsNonNegativesAndFlipsTheSignOfEverythingElse) {
    const struct {
        double x;
        uint64_t expected;
    } cases[] = {
        {2.5, bitsOf(2.5)},
        {-2.5, bitsOf(2.5)},
        {0.0, bitsOf(0.0)},
        {-0.0, bitsOf(-0.0)},  // 0 <= -0 holds: returned unchanged
        {-kInf, bitsOf(kInf)},
        {kInf, bitsOf(kInf)},
        {-std::numeric_limits<double>::denorm_min(),
         bitsOf(std::numeric_limits<double>::denorm_min())},
        {kNaN, bitsOf(kNaN) ^ 0x8000000000000000u},  // NaN fails 0 <= x: sign flipped
        {fromBits(0xfff0000000000123u), 0x7ff0000000000123u},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(bitsOf(myabs(c.x)), c.expected) << "myabs(" << c.x << ")";
    }
}

TEST(PairwiseWeightsCompute, ModeOneScalesRows) {
    onEveryPath(kPaths, [&](Path, Compute compute) {
        EXPECT_TRUE(sameBits({2, 3, 2, 3}, run(compute, {2, 3}, {1, 1, 1, 1}, 2, 1)));
    });
}

TEST(PairwiseWeightsCompute, ModesOutsideOneToFourAndEmptyOrdersWriteNothing) {
    const std::vector<double> v = {1.5, -2, 4};
    const std::vector<double> W(9, 3.0);
    onEveryPath(kPaths, [&](Path, Compute compute) {
        for (int32_t mode : {0, 5, -1, INT32_MIN, INT32_MAX}) {
            EXPECT_TRUE(sameBits(std::vector<double>(9, -7.25), run(compute, v, W, 3, mode)))
                << ", mode " << mode;
        }
        for (int32_t N : {0, -1, INT32_MIN}) {
            compute(nullptr, nullptr, nullptr, N, 1);  // touches no array
        }
    });
}

TEST(PairwiseWeightsCompute, DiagonalsAndSignedZeros) {
    const double tiny = std::numeric_limits<double>::denorm_min();
    // W(r, r) per column; v has a zero, a negative, a subnormal and ordinary values.
    const std::vector<double> v = {0.0, -3.0, tiny, 0.1, 7.0};
    const int32_t N = 5;
    std::vector<double> W(N * N, 1.0);
    const double diagonal[] = {-2.0, 3.0, -0.5, 2.1, -1e300};
    for (int r = 0; r < N; ++r) W[r + r * N] = diagonal[r];
    // 2.1 / 1e-12 and 2.1 * 1e12 round differently, so the two are told apart.
    ASSERT_NE(bitsOf(2.1 / 1e-12), bitsOf(2.1 * 1e12));
    onEveryPath(kPaths, [&](Path, Compute compute) {
        const std::vector<double> m2 = run(compute, v, W, N, 2);
        const std::vector<double> m3 = run(compute, v, W, N, 3);
        const std::vector<double> m4 = run(compute, v, W, N, 4);
        for (int r = 0; r < N; ++r) {
            const double w = diagonal[r];
            const int k = r + r * N;
            EXPECT_EQ(bitsOf(m2[k]), bitsOf(std::copysign(0.0, w))) << " r " << r;
            if (r == 0) {
                EXPECT_TRUE(std::isnan(m3[k])) << "0/0 in mode 3";
            } else {
                EXPECT_EQ(bitsOf(m3[k]), bitsOf(std::copysign(0.0, w))) << " r " << r;
            }
            // A true division by 1e-12, not a product with 1e12.
            EXPECT_EQ(bitsOf(m4[k]), bitsOf(w / 1e-12)) << " r " << r;
        }
    });
}

TEST(PairwiseWeightsCompute, ZerosAndInfinitiesAreNotGuarded) {
    // v = (0, 1, -0, +0). Mode 3: log(0/1) = -Inf, log(1/0) = +Inf and
    // log(1/-0) = log(-Inf) = NaN, each then scaled by W. Mode 2 at (2, 3):
    // -0 - +0 = -0 keeps its sign through myabs, so W times it is -0.
    const std::vector<double> v = {0.0, 1.0, -0.0, 0.0};
    const int32_t N = 4;
    std::vector<double> W(N * N, 1.0);
    const int k01 = 0 + 1 * N, k10 = 1 + 0 * N, k31 = 3 + 1 * N, k12 = 1 + 2 * N;
    const int k23 = 2 + 3 * N, k32 = 3 + 2 * N;
    W[k01] = 0.0;
    W[k31] = -2.0;
    W[k23] = 5.0;
    W[k32] = 5.0;
    onEveryPath(kPaths, [&](Path, Compute compute) {
        const std::vector<double> m2 = run(compute, v, W, N, 2);
        const std::vector<double> m3 = run(compute, v, W, N, 3);
        const std::vector<double> m4 = run(compute, v, W, N, 4);
        EXPECT_TRUE(std::isnan(m3[k01])) << "0 times +Inf";
        EXPECT_EQ(m3[k10], kInf);
        EXPECT_EQ(m3[k31], -kInf);
        EXPECT_TRUE(std::isnan(m3[k12])) << "log of a negative quotient";
        EXPECT_EQ(bitsOf(m2[k23]), bitsOf(-0.0));
        EXPECT_EQ(bitsOf(m2[k32]), bitsOf(0.0)) << "+0 - -0 is +0";
        EXPECT_EQ(bitsOf(m4[k23]), bitsOf(5.0 / 1e-12));
    });
}

TEST(PairwiseWeightsCompute, AProductOfTwoNaNsKeepsTheBaseWeightsNaN) {
    // W(0, 0) a negative NaN with a payload, W(1, 0) a signalling NaN; v[0]
    // is a NaN of its own, so both factors of every mode-1 and mode-2 product
    // in column 0 are NaNs.
    const std::vector<double> v = {fromBits(0x7ff8000000000009u), 1.0};
    const std::vector<double> W = {fromBits(0xfff8000000000005u), fromBits(0x7ff0000000000001u),
                                   2.0, 2.0};
    onEveryPath(kPaths, [&](Path, Compute compute) {
        for (int32_t mode : {1, 2, 3}) {
            const std::vector<double> R = run(compute, v, W, 2, mode);
            EXPECT_EQ(bitsOf(R[0]), 0xfff8000000000005u) << ", mode " << mode;
            if (mode != 1) {  // mode 1 multiplies W(1, 0) by v[1] = 1
                EXPECT_EQ(bitsOf(R[1]), 0x7ff8000000000001u) << ", mode " << mode;
            }
        }
    });
}

TEST(PairwiseWeightsCompute, ElementsPastTheSquareAreUntouched) {
    const int32_t N = 5;
    const std::vector<double> v = mexkit_test::mixedDoubles(N, 11, 0.0);
    std::vector<double> W = mexkit_test::mixedDoubles(N * N + 9, 12, 0.0);
    onEveryPath(kPaths, [&](Path, Compute compute) {
        for (int32_t mode = 1; mode <= 4; ++mode) {
            const std::vector<double> R = run(compute, v, W, N, mode);
            EXPECT_TRUE(sameBits(std::vector<double>(9, -7.25),
                                 std::vector<double>(R.begin() + N * N, R.end())))
                << ", mode " << mode;
        }
    });
}

// Random inputs with every IEEE special case, including NaNs of both signs
// and with payloads, and strictly positive values so that mode 3 has finite
// logarithms as well.
std::vector<double> specialDoubles(size_t count, uint64_t seed, bool positive) {
    std::vector<double> x = mexkit_test::mixedDoubles(count, seed, 0.08);
    mexkit_test::Rng rng(seed ^ 0x5eed);
    for (double& e : x) {
        if (positive) e = std::fabs(e);
        if (rng.below(50) == 0) e = fromBits(0xfff8000000000000u | rng.below(1000));
    }
    return x;
}

TEST(PairwiseWeightsCompute, FastPathsGiveTheReferenceBits) {
    std::vector<int32_t> orders;
    for (int32_t n = 1; n <= 17; ++n) orders.push_back(n);
    for (int32_t n : {31, 32, 33, 63, 64, 65, 255, 256, 257, 300}) orders.push_back(n);
        for (int32_t N : orders) {
        for (bool positive : {false, true}) {
            const uint64_t seed = 1000 * N + positive;
            const std::vector<double> v = specialDoubles(N, seed, positive);
            const std::vector<double> W = specialDoubles(size_t(N) * N, seed + 1, false);
            for (int32_t mode = 1; mode <= 4; ++mode) {
                const std::vector<double> expected = run(kReference, v, W, N, mode);
                againstReference(kPaths, [&](Path, Compute compute, Compute) {
                    EXPECT_TRUE(sameBits(expected, run(compute, v, W, N, mode)))
                        << ", N " << N << ", mode " << mode
                        << (positive ? ", positive v" : "");
                    // R at every alignment relative to the vector width.
                    for (size_t shift = 1; shift < 4; ++shift) {
                        std::vector<double> buffer(W.size() + shift, -7.25);
                        compute(v.data(), W.data(), buffer.data() + shift, N, mode);
                        EXPECT_TRUE(sameBits(expected.data(), buffer.data() + shift, W.size()))
                            << ", N " << N << ", mode " << mode << ", R shifted by "
                            << shift;
                    }
                });
            }
        }
    }
}

// Orders large enough that the AVX2 path writes R past the caches.
TEST(PairwiseWeightsCompute, FastPathsGiveTheReferenceBitsOnLargeArrays) {
        for (int32_t N : {1031, 1200}) {
        const std::vector<double> v = specialDoubles(N, N, N % 2 == 0);
        const std::vector<double> W = specialDoubles(size_t(N) * N, N + 1, false);
        for (int32_t mode = 1; mode <= 4; ++mode) {
            const std::vector<double> expected = run(kReference, v, W, N, mode);
            againstReference(kPaths, [&](Path, Compute compute, Compute) {
                for (size_t shift : {0, 1}) {
                    std::vector<double> buffer(W.size() + shift, -7.25);
                    compute(v.data(), W.data(), buffer.data() + shift, N, mode);
                    EXPECT_TRUE(sameBits(expected.data(), buffer.data() + shift, W.size()))
                        << ", N " << N << ", mode " << mode << ", shift " << shift;
                }
            });
        }
    }
}

// Both storage orders' entries, named for messages.
const struct {
    const char* name;
    const mexkit::PathTable<Compute>& paths;
} kEntries[] = {{"column-major", kPaths}, {"row-major", kRowMajorPaths}};

TEST(PairwiseWeightsCompute, ResultWrittenOverTheBaseWeightsMatchesTwoArrays) {
    for (const auto& entry : kEntries) {
        for (int32_t N : {1, 3, 8, 13, 64}) {
            const std::vector<double> v = specialDoubles(N, 77 + N, N % 2 == 1);
            const std::vector<double> W = specialDoubles(size_t(N) * N, 78 + N, false);
            for (int32_t mode = 1; mode <= 4; ++mode) {
                const std::vector<double> expected =
                    run(entry.paths[Path::Reference], v, W, N, mode);
                onEveryPath(entry.paths, [&](Path, Compute compute) {
                    std::vector<double> both = W;
                    compute(v.data(), both.data(), both.data(), N, mode);
                    EXPECT_TRUE(sameBits(expected, both))
                        << entry.name << ", N " << N << ", mode " << mode;
                });
            }
        }
    }
}

// Hand-worked sequences of reads and writes where R overlaps its inputs.
TEST(PairwiseWeightsCompute, OverlappingArraysFollowTheElementOrder) {
    onEveryPath(kPaths, [&](Path, Compute compute) {
        // v is column 0 of R: R(0,0) = 2*2 and R(1,0) = 2*3 replace v before column 1.
        std::vector<double> b = {2, 3, -1, -1};
        const std::vector<double> twos(4, 2.0);
        compute(b.data(), twos.data(), b.data(), 2, 1);
        EXPECT_TRUE(sameBits({4, 6, 8, 12}, b)) << "v inside R";

        // R is W shifted by one element: each result is the next base weight.
        std::vector<double> c(5, 1.0);
        const std::vector<double> v = {2, 2};
        compute(v.data(), c.data(), c.data() + 1, 2, 1);
        EXPECT_TRUE(sameBits({1, 2, 4, 8, 16}, c)) << "R = W + 1";

        // R is W shifted back by one: every base weight is read before it is replaced.
        std::vector<double> d = {1, 2, 3, 4, 5};
        compute(v.data(), d.data() + 1, d.data(), 2, 1);
        EXPECT_TRUE(sameBits({4, 6, 8, 10, 5}, d)) << "R = W - 1";
    });
}

TEST(PairwiseWeightsCompute, FastPathsFollowTheReferenceWhenArraysOverlap) {
    struct Layout {
        const char* name;
        size_t length;      // elements of the one shared buffer
        size_t v, W, R;     // offsets of the three arrays in it
    };
    for (int32_t N : {5, 9, 16, 33}) {
        const size_t nn = size_t(N) * N;
        const Layout layouts[] = {
            {"v at the start of R", nn * 2, 0, nn, 0},
            {"v at the end of R", nn * 2, nn - 1, nn, 0},
            {"v overlaps the start of R", nn * 2 + 2, nn, 0, nn + 2},
            {"R = W + 3", nn + 3 + N, nn + 3, 0, 3},
            {"R = W - 5", nn + 5 + N, nn + 5, 5, 0},
            {"v inside W, R separate", nn * 2, 2, 0, nn},
            {"v inside R = W", nn + N, 1, 0, 0},
        };
        for (const Layout& layout : layouts) {
            const std::vector<double> start = specialDoubles(layout.length, nn, N % 2 == 1);
            for (const auto& entry : kEntries) {
                for (int32_t mode = 1; mode <= 4; ++mode) {
                    std::vector<double> expected = start;
                    entry.paths[Path::Reference](expected.data() + layout.v,
                                                 expected.data() + layout.W,
                                                 expected.data() + layout.R, N, mode);
                    againstReference(entry.paths, [&](Path, Compute compute, Compute) {
                        std::vector<double> b = start;
                        compute(b.data() + layout.v, b.data() + layout.W, b.data() + layout.R,
                                N, mode);
                        EXPECT_TRUE(sameBits(expected, b)) << entry.name << ", " << layout.name
                                                           << ", N " << N << ", mode " << mode;
                    });
                }
            }
        }
    }
}

// The entries the gateway calls run the path their tables name for this
// process (the reference under MEXKIT_REFERENCE).
TEST(PairwiseWeightsCompute, EntryRunsTheChosenPath) {
    const int32_t N = 37;
    const std::vector<double> v = specialDoubles(N, 5, false);
    const std::vector<double> W = specialDoubles(size_t(N) * N, 6, false);
    for (int32_t mode = 1; mode <= 4; ++mode) {
        EXPECT_TRUE(sameBits(run(kPaths.bestFunction(), v, W, N, mode),
                             run(computePairwiseWeights, v, W, N, mode)))
            << "mode " << mode;
        EXPECT_TRUE(sameBits(run(kRowMajorPaths.bestFunction(), v, W, N, mode),
                             run(computePairwiseWeightsRowMajor, v, W, N, mode)))
            << "row-major, mode " << mode;
    }
}

// v with every special value at a spread of positions (the rest as given):
// NaNs of both signs and several payloads, infinities, signed zeros,
// subnormals of both signs, the smallest normal and a huge value, so that
// each appears both as the fixed and as the running operand of a line.
std::vector<double> withEverySpecialValue(std::vector<double> v) {
    const double specials[] = {fromBits(0x7ff8000000000001u), fromBits(0xfff80000000000abu),
                               fromBits(0x7ff0000000000005u), kInf, -kInf, 0.0, -0.0,
                               std::numeric_limits<double>::denorm_min(), -2.5e-310,
                               std::numeric_limits<double>::min(), 1e300, 1.0};
    const size_t count = sizeof specials / sizeof specials[0];
    for (size_t i = 0, k = 0; i < v.size(); i += 3, ++k) v[i] = specials[(k * 5) % count];
    return v;
}

// The same matrices stored row by row: a path of the row-major entry leaves
// at each (r, c) of R the bits the column-major reference leaves there, for
// R at `shift` elements into a buffer, and touches nothing of the buffer
// before R or past its N*N elements.
::testing::AssertionResult rowMajorMatches(Compute rowMajor, const std::vector<double>& v,
                                           const std::vector<double>& W, int32_t N,
                                           int32_t mode, size_t shift) {
    const std::vector<double> expected = run(kReference, v, W, N, mode);
    const std::vector<double> byRows = mexkit_test::rowMajorCopy(W, N, N);
    const size_t nn = size_t(N) * N, tail = 5;
    std::vector<double> buffer(shift + nn + tail, -7.25);
    rowMajor(v.data(), byRows.data(), buffer.data() + shift, N, mode);
    ::testing::AssertionResult same =
        sameBits(expected, mexkit_test::rowMajorCopy(buffer.data() + shift, N, N));
    if (same) {
        std::vector<double> outside(buffer.begin(), buffer.begin() + shift);
        outside.insert(outside.end(), buffer.end() - tail, buffer.end());
        same = sameBits(std::vector<double>(shift + tail, -7.25), outside);
        if (!same) same << " (outside R)";
    }
    if (!same) same << " for N " << N << ", mode " << mode << ", R shifted by " << shift;
    return same;
}

TEST(PairwiseWeightsCompute, RowMajorEntryGivesTheColumnMajorReferenceBitsOnEveryPath) {
    std::vector<int32_t> orders;
    for (int32_t n = 1; n <= 17; ++n) orders.push_back(n);
    for (int32_t n : {31, 32, 33, 63, 64, 65, 127, 128, 129, 257}) orders.push_back(n);
    onEveryPath(kRowMajorPaths, [&](Path, Compute rowMajor) {
        for (int32_t N : orders) {
            for (bool positive : {false, true}) {
                const uint64_t seed = 3000 * N + positive;
                const std::vector<double> v =
                    withEverySpecialValue(specialDoubles(N, seed, positive));
                const std::vector<double> W = specialDoubles(size_t(N) * N, seed + 1, false);
                for (int32_t mode : {1, 2, 3, 4, 0, 5, -1, INT32_MIN}) {
                    for (size_t shift = 0; shift < 4; ++shift) {
                        EXPECT_TRUE(rowMajorMatches(rowMajor, v, W, N, mode, shift))
                            << (positive ? ", positive v" : "");
                    }
                }
            }
        }
    });
}

// Orders large enough that the AVX2 path writes R past the caches.
TEST(PairwiseWeightsCompute, RowMajorEntryGivesTheColumnMajorReferenceBitsOnLargeArrays) {
    onEveryPath(kRowMajorPaths, [&](Path, Compute rowMajor) {
        for (int32_t N : {1031, 1200}) {
            const std::vector<double> v =
                withEverySpecialValue(specialDoubles(N, 7 * N, N % 2 == 0));
            const std::vector<double> W = specialDoubles(size_t(N) * N, 7 * N + 1, false);
            for (int32_t mode : {1, 2, 3, 4, 0}) {
                for (size_t shift : {0, 1}) {
                    EXPECT_TRUE(rowMajorMatches(rowMajor, v, W, N, mode, shift));
                }
            }
        }
    });
}

}  // namespace
