// The fast paths against the literal reference loops, bit for bit, on random
// data full of special values and on sizes around the vector widths (eight
// rows per step in the row pass, groups of four outputs in the column pass)
// and the eight-column ring of the blocked reduction.
//
// NaNs included: the data holds NaNs of both signs and many payloads, and
// where two of them meet in an addition every path must pass on the same one
// (the kernel tests check that it is the left operand's).
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <limits>
#include <vector>

#include "path_testing.h"
#include "pyramid_reduce.h"
#include "standin.h"
#include "test_support.h"

using namespace mexkit::pyramid_reduce;

using mexkit::Path;
using mexkit_test::againstReference;
using mexkit_test::bitsOf;
using mexkit_test::onEveryPath;
using mexkit_test::sameBits;

namespace {

// A NaN of random sign and payload, quiet or signalling: all exponent bits
// set, the fraction below the quiet bit random and not zero.
template <typename T, typename Bits>
T randomNaN(mexkit_test::Rng& rng) {
    const int fractionBits = std::numeric_limits<T>::digits - 1;
    const Bits quietBit = Bits(1) << (fractionBits - 1);
    const Bits signBit = ~(~Bits(0) >> 1);
    const Bits exponent = (~Bits(0) >> 1) & ~((Bits(1) << fractionBits) - 1);
    const Bits payload = static_cast<Bits>(rng.next()) & (quietBit - 1);
    Bits bits = exponent | (payload == 0 ? Bits(1) : payload);
    if (rng.below(2)) bits |= quietBit;
    if (rng.below(2)) bits |= signBit;
    T x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// mixedFloats plus a share of values so large that most pair sums of two of
// them overflow, of the largest finite value itself, and of NaNs of every
// sign and many payloads, so that different NaNs meet in the additions.
std::vector<float> testFloats(size_t count, uint64_t seed) {
    std::vector<float> v = mexkit_test::mixedFloats(count, seed, 0.06);
    mexkit_test::Rng rng(seed ^ 0x5bd1e995u);
    for (float& x : v) {
        const double u = rng.uniform();
        if (u < 0.04) {
            x = static_cast<float>((rng.below(2) ? 1 : -1) * (1.7e38 + 1.7e38 * rng.uniform()));
        } else if (u < 0.05) {
            x = rng.below(2) ? FLT_MAX : -FLT_MAX;
        } else if (u < 0.09) {
            x = randomNaN<float, uint32_t>(rng);
        }
    }
    return v;
}

// Doubles for the whole reduction: mixedDoubles plus values beyond single
// range, values that round to the largest single or to infinity, values
// that round to single subnormals or to zero, and NaNs of every sign and
// many payloads.
std::vector<double> testDoubles(size_t count, uint64_t seed) {
    std::vector<double> v = mexkit_test::mixedDoubles(count, seed, 0.06);
    mexkit_test::Rng rng(seed ^ 0x9e3779b9u);
    const double specials[] = {1e39, -1e300, 3.4028235e38, 3.40282357e38, -3.4028236e38,
                               2.5e38, 1e-40, -1e-45, 1e-46, 7e-46};
    for (double& x : v) {
        const double u = rng.uniform();
        if (u < 0.06) {
            x = specials[rng.below(10)];
        } else if (u < 0.10) {
            x = randomNaN<double, uint64_t>(rng);
        }
    }
    return v;
}

// Line lengths 2..40, the lengths around the vector widths and block edges,
// and counts of lines around multiples of eight.
std::vector<int> lineLengths() {
    std::vector<int> n;
    for (int L = 2; L <= 40; ++L) n.push_back(L);
    for (int L : {41, 47, 48, 49, 63, 64, 65, 66, 67}) n.push_back(L);
    return n;
}
const int kLineCounts[] = {1, 2, 3, 5, 7, 8, 9, 15, 16, 17, 31, 32, 33, 63, 64, 65};

TEST(PyramidReduceCompute, RowPassMatchesReference) {
    againstReference(lowPass6xDecXPaths, [&](Path, PassFn fast, PassFn reference) {
        for (int W : lineLengths()) {
            for (int H : kLineCounts) {
                const std::vector<float> a = testFloats(size_t(H) * W, 1000 * W + H);
                std::vector<float> expected(size_t(H) * (W / 2), 123.0f);
                std::vector<float> actual(expected.size(), -456.0f);
                reference(a.data(), expected.data(), W, H);
                fast(a.data(), actual.data(), W, H);
                ASSERT_TRUE(sameBits(expected, actual)) << H << " x " << W;
            }
        }
    });
}

TEST(PyramidReduceCompute, ColumnPassMatchesReference) {
    againstReference(lowPass6yDecYPaths, [&](Path, PassFn fast, PassFn reference) {
        for (int H : lineLengths()) {
            for (int W : {1, 2, 3, 9}) {
                const std::vector<float> a = testFloats(size_t(H) * W, 7000 * H + W);
                std::vector<float> expected(size_t(H / 2) * W, 123.0f);
                std::vector<float> actual(expected.size(), -456.0f);
                reference(a.data(), expected.data(), W, H);
                fast(a.data(), actual.data(), W, H);
                ASSERT_TRUE(sameBits(expected, actual)) << H << " x " << W;
            }
        }
    });
}

TEST(PyramidReduceCompute, ConversionsMatchReference) {
    const int counts[] = {0, 1, 7, 8, 9, 15, 16, 17, 1001};
    againstReference(double2floatPaths, [&](Path, ToSingleFn fast, ToSingleFn reference) {
        for (int count : counts) {
            const std::vector<double> d = testDoubles(count, count + 11);
            std::vector<float> fExpected(count + 1, 5.0f), fActual(count + 1, 5.0f);
            reference(d.data(), fExpected.data(), count);
            fast(d.data(), fActual.data(), count);
            // The sentinel past the end must stay untouched too.
            ASSERT_TRUE(sameBits(fExpected, fActual)) << count;
        }
    });
    againstReference(float2doublePaths, [&](Path, ToDoubleFn fast, ToDoubleFn reference) {
        for (int count : counts) {
            const std::vector<double> d = testDoubles(count, count + 11);
            std::vector<float> f(count + 1, 5.0f);
            double2floatPaths[Path::Reference](d.data(), f.data(), count);
            std::vector<double> wExpected(count + 1, 5.0), wActual(count + 1, 5.0);
            reference(f.data(), wExpected.data(), count);
            fast(f.data(), wActual.data(), count);
            ASSERT_TRUE(sameBits(wExpected, wActual)) << count;
        }
    });
}

// Lines whose first and last outputs come out one unit in the last place
// apart when a division by 26 or 31 is replaced by a multiplication by the
// rounded reciprocal: each weighted sum lies within a few double units of 26
// or 31 times a single-precision rounding midpoint. True division gives
// 0x1.000002p-3 for all three; the reciprocal would give 0x1.000004p-3
// (first and even end kernels) and 0x1p-3 (odd end kernel).
TEST(PyramidReduceCompute, DivisionsAreTrueDivisions) {
    const float expected = 0x1.000002p-3f;
    std::vector<float> odd(11, 0.0f), even(12, 0.0f);
    for (std::vector<float>* line : {&odd, &even}) {
        (*line)[0] = 0x1.4cccd0p-2f;  // first kernel: 10 10 5 1 over u[0..3], / 26
        (*line)[2] = 0x1.666666p-26f;
        (*line)[3] = 0x1.8p-50f;
    }
    odd[6] = 0x1.8p-50f;  // odd end kernel: 1 5 10 10 5 over u[6..10], / 31
    odd[7] = 0x1.666666p-27f;
    odd[8] = 0x1.8ccccep-2f;
    even[8] = 0x1.8p-50f;  // even end kernel: 1 5 10 10 over u[8..11], / 26
    even[9] = 0x1.666666p-26f;
    even[10] = 0x1.4cccd0p-2f;
    for (const std::vector<float>* line : {&odd, &even}) {
        const int L = static_cast<int>(line->size());
        const int K = L / 2;
        // The row pass over nine equal rows (one vector of eight and a
        // scalar row) and the column pass over one column, every path.
        const int rows = 9;
        std::vector<float> asRows(size_t(rows) * L);
        for (int t = 0; t < L; ++t)
            for (int r = 0; r < rows; ++r) asRows[r + t * rows] = (*line)[t];
        onEveryPath(lowPass6xDecXPaths, [&](Path, PassFn rowPass) {
            std::vector<float> x(size_t(rows) * K);
            rowPass(asRows.data(), x.data(), L, rows);
            for (int k : {0, K - 1}) {
                for (int r = 0; r < rows; ++r) {
                    EXPECT_EQ(bitsOf(expected), bitsOf(x[r + k * rows]))
                        << "L = " << L << ", output " << k << ", row " << r;
                }
            }
        });
        onEveryPath(lowPass6yDecYPaths, [&](Path, PassFn columnPass) {
            std::vector<float> y(K);
            columnPass(line->data(), y.data(), 1, L);
            for (int k : {0, K - 1}) {
                EXPECT_EQ(bitsOf(expected), bitsOf(y[k])) << "L = " << L << ", output " << k;
            }
        });
    }
}

// The whole reduction, blocked one output column at a time (with the vector
// kernels, or with the scalar ones that processors without AVX2 run),
// against the four reference steps over whole arrays.
::testing::AssertionResult reductionMatches(ReduceFn fast, ReduceFn reference, int M, int N,
                                            uint64_t seed) {
    const std::vector<double> in = testDoubles(size_t(M) * N, seed);
    const size_t outCount = size_t(M / 2) * (N / 2);
    std::vector<float> single(size_t(M) * N), half(size_t(M) * (N / 2)), reduced(outCount);
    std::vector<double> expected(outCount, 1.0), actual(outCount, 2.0);
    reference(in.data(), M, N, single.data(), half.data(), reduced.data(), expected.data());
    fast(in.data(), M, N, single.data(), half.data(), reduced.data(), actual.data());
    ::testing::AssertionResult same = sameBits(expected, actual);
    if (!same) same << " for " << M << " x " << N;
    return same;
}

TEST(PyramidReduceCompute, WholeReductionMatchesReference) {
    againstReference(reduceArrayPaths, [&](Path, ReduceFn fast, ReduceFn reference) {
        for (int M : {2, 3, 4, 5, 11, 12, 15, 16, 17, 19, 20, 21, 33, 40}) {
            for (int N : {2, 3, 7, 8, 9, 10, 11, 12, 13, 16, 17, 18, 19, 33}) {
                ASSERT_TRUE(reductionMatches(fast, reference, M, N, 31 * M + N));
            }
        }
    });
}

TEST(PyramidReduceCompute, LargeArraysMatchReference) {
    againstReference(reduceArrayPaths, [&](Path, ReduceFn fast, ReduceFn reference) {
        EXPECT_TRUE(reductionMatches(fast, reference, 480, 640, 1));
        EXPECT_TRUE(reductionMatches(fast, reference, 1031, 517, 2));
    });
}

// The same matrix stored row by row: every path of the row-major reduction
// gives, in row-major order, the bits the column-major reference gives.
::testing::AssertionResult rowMajorMatches(ReduceFn rowMajor, int M, int N, uint64_t seed) {
    const std::vector<double> in = testDoubles(size_t(M) * N, seed);  // column-major
    const std::vector<double> byRows = mexkit_test::rowMajorCopy(in, M, N);
    const int halfM = M / 2, halfN = N / 2;
    std::vector<float> single(size_t(M) * N), half(size_t(M) * halfN),
        reduced(size_t(halfM) * halfN);
    std::vector<double> expected(reduced.size(), 1.0), actual(reduced.size(), 2.0);
    reference::reduceArray(in.data(), M, N, single.data(), half.data(), reduced.data(),
                           expected.data());
    rowMajor(byRows.data(), M, N, single.data(), half.data(), reduced.data(), actual.data());
    ::testing::AssertionResult same =
        sameBits(expected, mexkit_test::rowMajorCopy(actual, halfN, halfM));
    if (!same) same << " for " << M << " x " << N << " stored row by row";
    return same;
}

TEST(PyramidReduceCompute, RowMajorReductionMatchesReferenceOnEveryPath) {
    onEveryPath(reduceArrayRowMajorPaths, [&](Path, ReduceFn rowMajor) {
        for (int M : {2, 3, 4, 7, 8, 9, 11, 12, 16, 17, 21, 33}) {
            for (int N : {2, 3, 5, 8, 11, 12, 13, 16, 17, 19, 40}) {
                ASSERT_TRUE(rowMajorMatches(rowMajor, M, N, 37 * M + N));
            }
        }
        EXPECT_TRUE(rowMajorMatches(rowMajor, 480, 640, 4));
        EXPECT_TRUE(rowMajorMatches(rowMajor, 1031, 517, 5));
    });
}

TEST(PyramidReduceCompute, LargeArraysPassByPassMatchReference) {
    const int H = 517, W = 1031;
    const std::vector<float> a = testFloats(size_t(H) * W, 3);
    againstReference(lowPass6xDecXPaths, [&](Path, PassFn fast, PassFn reference) {
        std::vector<float> expected(size_t(H) * (W / 2)), actual(expected.size());
        reference(a.data(), expected.data(), W, H);
        fast(a.data(), actual.data(), W, H);
        EXPECT_TRUE(sameBits(expected, actual));
    });
    againstReference(lowPass6yDecYPaths, [&](Path, PassFn fast, PassFn reference) {
        std::vector<float> expectedY(size_t(H / 2) * W), actualY(expectedY.size());
        reference(a.data(), expectedY.data(), W, H);
        fast(a.data(), actualY.data(), W, H);
        EXPECT_TRUE(sameBits(expectedY, actualY));
    });
}

// The entries the gateway calls run the paths the tables name for this
// process (the reference under MEXKIT_REFERENCE).
TEST(PyramidReduceCompute, EntriesRunTheChosenPaths) {
    const int M = 37, N = 41;
    const std::vector<double> in = testDoubles(size_t(M) * N, 8);
    std::vector<float> single(in.size()), chosenSingle(in.size());
    double2float(in.data(), single.data(), M * N);
    double2floatPaths.bestFunction()(in.data(), chosenSingle.data(), M * N);
    EXPECT_TRUE(sameBits(chosenSingle, single));
    std::vector<float> half(size_t(M) * (N / 2)), chosenHalf(half.size());
    lowPass6xDecX(single.data(), half.data(), N, M);
    lowPass6xDecXPaths.bestFunction()(single.data(), chosenHalf.data(), N, M);
    EXPECT_TRUE(sameBits(chosenHalf, half));
    std::vector<float> reduced(size_t(M / 2) * (N / 2)), chosenReduced(reduced.size());
    lowPass6yDecY(half.data(), reduced.data(), N / 2, M);
    lowPass6yDecYPaths.bestFunction()(half.data(), chosenReduced.data(), N / 2, M);
    EXPECT_TRUE(sameBits(chosenReduced, reduced));
    std::vector<double> out(reduced.size()), chosenOut(reduced.size());
    float2double(reduced.data(), out.data(), (M / 2) * (N / 2));
    float2doublePaths.bestFunction()(reduced.data(), chosenOut.data(), (M / 2) * (N / 2));
    EXPECT_TRUE(sameBits(chosenOut, out));
    std::vector<double> whole(out.size()), chosenWhole(out.size());
    reduceArray(in.data(), M, N, single.data(), half.data(), reduced.data(), whole.data());
    reduceArrayPaths.bestFunction()(in.data(), M, N, single.data(), half.data(),
                                    reduced.data(), chosenWhole.data());
    EXPECT_TRUE(sameBits(chosenWhole, whole));
}

// The plug-in through the stand-in host against the reference steps.
TEST(PyramidReduceCompute, GatewayMatchesReferenceSteps) {
    standin::Plugin plugin(standin::pluginPath("pyramidReduce"));
    const struct {
        int rows, cols;
    } shapes[] = {{11, 11}, {11, 12}, {12, 13}, {13, 17}, {16, 16}, {17, 33},
                  {64, 65}, {100, 33}, {33, 100}, {480, 640}};
    for (const auto& s : shapes) {
        const int M = s.rows, N = s.cols;
        const std::vector<double> in = testDoubles(size_t(M) * N, 100 * M + N);
        std::vector<float> single(in.size()), half(size_t(M) * (N / 2)),
            reduced(size_t(M / 2) * (N / 2));
        std::vector<double> expected(reduced.size());
        reference::double2float(in.data(), single.data(), M * N);
        reference::lowPass6xDecX(single.data(), half.data(), N, M);
        reference::lowPass6yDecY(half.data(), reduced.data(), N / 2, M);
        reference::float2double(reduced.data(), expected.data(), (M / 2) * (N / 2));

        standin::Array a = standin::Array::doubles(M, N, in);
        auto r = plugin.call(1, {&a});
        ASSERT_TRUE(r.ok) << r.message;
        ASSERT_EQ(r.outputs[0].dims(), (std::vector<size_t>{size_t(M / 2), size_t(N / 2)}));
        EXPECT_TRUE(sameBits(expected, r.outputs[0].values())) << M << " x " << N;
        EXPECT_TRUE(sameBits(in, a.values())) << "the input must stay unchanged";
    }
}

}  // namespace
