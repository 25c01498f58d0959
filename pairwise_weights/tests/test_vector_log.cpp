// The vector log of mode 3 (vector_log.h): the self-check's outcome against
// the build of log that the C library runs here, the bits of the FMA build on
// the arguments that tell the builds apart, the hand-over of special lanes,
// and whole mode-3 results against the reference loop with whichever log the
// process took.
//
// CTest also runs this program under GLIBC_TUNABLES=glibc.cpu.hwcaps=-AVX2
// and -FMA with MEXKIT_EXPECT_LOG_CHECK=fail: glibc then runs its non-FMA
// build, and the self-check must refuse the vector log.
#include <gtest/gtest.h>

#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <string>
#include <thread>
#include <vector>

#include "pairwise_weights.h"
#include "path_testing.h"
#include "test_support.h"
#include "vector_log.h"

using namespace mexkit::pairwise_weights;

using mexkit::Path;
using mexkit::pairwise_weights::vector_log::VectorLogState;
using mexkit_test::againstReference;
using mexkit_test::bitsOf;
using mexkit_test::sameBits;

namespace {

double fromBits(uint64_t bits) {
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// Arguments where the C library's FMA and non-FMA (sse2, avx) builds of log
// differ, with the result of each build.
struct Discriminator {
    uint64_t x, fma, sse2;
};
const Discriminator kDiscriminators[] = {
    {0x3fe74b12bff98a62, 0xbfd45319d39f1dc7, 0xbfd45319d39f1dc8},
    {0x3ff29500a6a33191, 0x3fc32651568e93f9, 0x3fc32651568e93f8},
    {0x3feac238f31f8544, 0xbfc6e57089191add, 0xbfc6e57089191adc},
    {0x3ffa5e7f94e43bcf, 0x3fdff9891f442d3d, 0x3fdff9891f442d3c},
    {0x3fe94d5bf8575376, 0xbfce0f68031bb50b, 0xbfce0f68031bb50a},
    {0x3fe766ed6934db62, 0xbfd406bf67f07c5f, 0xbfd406bf67f07c5e},
    {0x3ff15bfdf36b40b1, 0x3fb4dff2d09864f8, 0x3fb4dff2d09864f9},
    {0x3ff91836ff4d5483, 0x3fdccdd74446530b, 0x3fdccdd74446530a},
    {0x3ff76adf0c30a33e, 0x3fd8608ed577879b, 0x3fd8608ed577879c},
    {0x3fed383ccb22cd78, 0xbfb744cc5deccba1, 0xbfb744cc5deccba0},
    {0x3fe6b33e8d709915, 0xbfd5f9aa42ca0310, 0xbfd5f9aa42ca0311},
    {0x3ff277a52e871e07, 0x3fc25b77974aeb68, 0x3fc25b77974aeb67},
    {0x3ff1a557c7a4137e, 0x3fb910d4d7d689ea, 0x3fb910d4d7d689e9},
    {0x3ff550676bac2922, 0x3fd25a969e969ffb, 0x3fd25a969e969ffa},
    {0x3feca0ee47865baf, 0xbfbc80052782956e, 0xbfbc80052782956d},
    {0x3fe70a581037ce45, 0xbfd505ebf8115a9f, 0xbfd505ebf8115aa0},
    {0x3fee7f67aafe0df5, 0xbfa89ea75bdc8ff7, 0xbfa89ea75bdc8ff8},
    {0x3fee24446c081545, 0xbfaea1b03e6c37dd, 0xbfaea1b03e6c37dc},
    {0x3fee900f6a52b4b4, 0xbfa787571b76cfa3, 0xbfa787571b76cfa2},
    {0x3fef375b0b7c0648, 0xbf99648e7a99d7d2, 0xbf99648e7a99d7d3},
    {0x3ff0c80d42803627, 0x3fa86a3cbeeee0c2, 0x3fa86a3cbeeee0c3},
    {0x3ff090d0eafa25c4, 0x3fa1ca133c6c197d, 0x3fa1ca133c6c197c},
    {0x3ff1000ba875b408, 0x3faf0b8fdc80ffbc, 0x3faf0b8fdc80ffbd},
    {0x3ff0f2d6215f4098, 0x3fad7d2267140482, 0x3fad7d2267140483},
    {0x3ff1051cd21a4190, 0x3fafa4143701d8f3, 0x3fafa4143701d8f2},
    {0x3fee00b959d96354, 0xbfb07f6b1f52c8b8, 0xbfb07f6b1f52c8b9},
    {0x3fef233b86c0dc13, 0xbf9bf97f285984a7, 0xbf9bf97f285984a8},
    {0x3ff0ccac9f314060, 0x3fa8f73190618b0e, 0x3fa8f73190618b0d},
    {0x3fee67c7954535d3, 0xbfaa2be189fe04a6, 0xbfaa2be189fe04a5},
    {0x3fee1ebd7891494f, 0xbfaeff9bda69d8a1, 0xbfaeff9bda69d8a2},
    {0x3ff0c484a73dfa79, 0x3fa7fe61f5841b87, 0x3fa7fe61f5841b88},
    {0x3fee5b6c8552378e, 0xbfaafc1b0b408861, 0xbfaafc1b0b408862},
};

enum class LibraryBuild { Fma, NonFma, Other };

// Which build the C library's log runs in this process, told by its results.
LibraryBuild libraryBuild() {
    bool fma = true, nonFma = true;
    for (const Discriminator& d : kDiscriminators) {
        const uint64_t y = bitsOf(std::log(fromBits(d.x)));
        fma = fma && y == d.fma;
        nonFma = nonFma && y == d.sse2;
    }
    return fma ? LibraryBuild::Fma : nonFma ? LibraryBuild::NonFma : LibraryBuild::Other;
}

bool expectCheckToFail() {
    const char* expect = std::getenv("MEXKIT_EXPECT_LOG_CHECK");
    return expect != nullptr && std::strcmp(expect, "fail") == 0;
}

std::string describe(const mexkit::pairwise_weights::vector_log::VectorLogStatus& s) {
    return std::string("state ") +
           mexkit::pairwise_weights::vector_log::vectorLogStateName(s.state) + ", " +
           std::to_string(s.checked) + " checked, " + std::to_string(s.differing) + " differing";
}

#if MEXKIT_HAVE_VECTOR_LOG
// log(x[i]) by the scalar log.
std::vector<double> scalarLogs(const std::vector<double>& x) {
    std::vector<double> y(x.size());
    for (size_t i = 0; i < x.size(); ++i) y[i] = std::log(x[i]);
    return y;
}

std::vector<double> vectorLogs(const std::vector<double>& x) {
    std::vector<double> y(x.size());
    mexkit::pairwise_weights::vector_log::logOfArray(x.data(), y.data(),
                                                     static_cast<ptrdiff_t>(x.size()));
    return y;
}
#endif

TEST(VectorLog, SelfCheckFollowsTheLibrarysBuildOfLog) {
    const mexkit::pairwise_weights::vector_log::VectorLogStatus& s =
        mexkit::pairwise_weights::vector_log::vectorLogStatus();
    SCOPED_TRACE(describe(s));
    EXPECT_EQ(&s, &mexkit::pairwise_weights::vector_log::vectorLogStatus())
        << "decided once per process";
    EXPECT_EQ(mexkit::pairwise_weights::vector_log::vectorLogActive(),
              s.state == VectorLogState::Active);
    if (!MEXKIT_HAVE_VECTOR_LOG) {
        EXPECT_EQ(s.state, VectorLogState::NotBuilt);
        EXPECT_FALSE(mexkit::pairwise_weights::vector_log::vectorLogRunsHere());
        return;
    }
    if (!mexkit::pairwise_weights::vector_log::vectorLogRunsHere()) {
        EXPECT_EQ(s.state, VectorLogState::NoAvx2Fma);
        return;
    }
    if (s.state == VectorLogState::OldLibrary) GTEST_SKIP() << "glibc before 2.28";
    EXPECT_EQ(s.checked, mexkit::pairwise_weights::vector_log::kSelfCheckInputs);
    const LibraryBuild build = libraryBuild();
    if (expectCheckToFail()) {
        // A tunable has switched glibc to its non-FMA build.
        EXPECT_EQ(build, LibraryBuild::NonFma) << "the tunable did not take effect";
        EXPECT_EQ(s.state, VectorLogState::CheckFailed);
        EXPECT_GT(s.differing, 0);
    } else if (build == LibraryBuild::Fma) {
        EXPECT_EQ(s.state, VectorLogState::Active);
        EXPECT_EQ(s.differing, 0);
    } else {
        EXPECT_EQ(s.state, VectorLogState::CheckFailed) << "the library does not run its FMA build";
        EXPECT_GT(s.differing, 0);
    }
}

// CTest runs every test in a process of its own, so here the first use of
// the vector log comes from eight threads at once (the Python package calls
// from threads without the interpreter lock): one decision, and every
// thread's mode-3 result the reference's.
TEST(VectorLog, FirstUseFromManyThreadsAtOnce) {
    const int32_t N = 67;
    std::vector<double> v(N), W(size_t(N) * N, 1.5);
    for (int32_t i = 0; i < N; ++i) v[i] = 0.9 + 0.003 * i;
    std::vector<double> expected(W.size());
    computePairwiseWeightsPaths[Path::Reference](v.data(), W.data(), expected.data(), N, 3);
    const int threads = 8;
    std::vector<std::vector<double>> results(threads, std::vector<double>(W.size()));
    std::vector<const mexkit::pairwise_weights::vector_log::VectorLogStatus*> seen(threads);
    std::atomic<int> waiting(threads);
    std::vector<std::thread> pool;
    for (int t = 0; t < threads; ++t) {
        pool.emplace_back([&, t] {
            waiting.fetch_sub(1);
            while (waiting.load() > 0) {
            }
            computePairwiseWeights(v.data(), W.data(), results[t].data(), N, 3);
            seen[t] = &mexkit::pairwise_weights::vector_log::vectorLogStatus();
        });
    }
    for (std::thread& thread : pool) thread.join();
    for (int t = 0; t < threads; ++t) {
        EXPECT_EQ(seen[t], seen[0]) << "thread " << t;
        EXPECT_TRUE(sameBits(expected, results[t])) << "thread " << t;
    }
}

#if MEXKIT_HAVE_VECTOR_LOG
// (Where the vector log is not built, the two tests above say so; the ones
// below have nothing to compare.)

// The vector log reproduces the FMA build whatever build the library runs.
TEST(VectorLog, GivesTheFmaBuildsBitsWhereTheBuildsDiffer) {
    if (!mexkit::pairwise_weights::vector_log::vectorLogRunsHere())
        GTEST_SKIP() << "the vector log cannot run here";
    std::vector<double> x;
    for (const Discriminator& d : kDiscriminators) x.push_back(fromBits(d.x));
    const std::vector<double> y = vectorLogs(x);
    for (size_t i = 0; i < x.size(); ++i) {
        EXPECT_EQ(bitsOf(y[i]), kDiscriminators[i].fma)
            << std::hex << "log of " << kDiscriminators[i].x;
    }
}

// Zero, subnormal, negative, infinite and NaN lanes come from the scalar log
// in every lane position and beside ordinary lanes; lengths that leave a
// partial vector; the same array as input and output.
TEST(VectorLog, SpecialLanesAndPartialVectorsGiveTheScalarBits) {
    if (!mexkit::pairwise_weights::vector_log::vectorLogActive())
        GTEST_SKIP() << "the vector log is not in use";
    const double inf = std::numeric_limits<double>::infinity();
    const double specials[] = {0.0,
                               -0.0,
                               fromBits(1),
                               fromBits(0x000fffffffffffff),
                               -fromBits(5),
                               -1.0,
                               -inf,
                               inf,
                               fromBits(0x7ff8000000000123),
                               fromBits(0xfff0000000000001),
                               -std::numeric_limits<double>::max(),
                               std::numeric_limits<double>::max(),
                               0x1p-1022,
                               1.0};
    const double ordinary[] = {0.75, 1.03125, 3.0, 1e300};
    for (double special : specials) {
        for (int lane = 0; lane < 4; ++lane) {
            std::vector<double> x(ordinary, ordinary + 4);
            x[lane] = special;
            EXPECT_TRUE(sameBits(scalarLogs(x), vectorLogs(x)))
                << "argument " << std::hex << bitsOf(special) << " in lane " << lane;
        }
    }
    std::vector<double> all(specials, specials + sizeof specials / sizeof specials[0]);
    for (size_t n = 0; n <= all.size(); ++n) {
        const std::vector<double> x(all.begin(), all.begin() + n);
        EXPECT_TRUE(sameBits(scalarLogs(x), vectorLogs(x))) << n << " arguments";
        std::vector<double> inPlace = x;
        mexkit::pairwise_weights::vector_log::logOfArray(inPlace.data(), inPlace.data(),
                                                         static_cast<ptrdiff_t>(n));
        EXPECT_TRUE(sameBits(scalarLogs(x), inPlace)) << n << " arguments, in place";
    }
}

// Fresh arguments, not those of the self-check: every binary exponent, near
// 1 and both ends of the near-1 range.
TEST(VectorLog, GivesTheScalarBitsOverEveryExponentAndNearOne) {
    if (!mexkit::pairwise_weights::vector_log::vectorLogActive())
        GTEST_SKIP() << "the vector log is not in use";
    mexkit_test::Rng rng(27);
    std::vector<double> x;
    for (uint64_t e = 1; e < 2047; ++e) {
        for (int j = 0; j < 64; ++j) x.push_back(fromBits((e << 52) | (rng.next() >> 12)));
    }
    const uint64_t one = bitsOf(1.0);
    for (int j = 0; j < 100000; ++j) x.push_back(fromBits(one - (1ull << 40) + (rng.next() >> 23)));
    for (double edge : {1.0 - 0x1p-4, 1.0 + 0x1.09p-4}) {
        for (int d = -2000; d <= 2000; ++d) x.push_back(fromBits(bitsOf(edge) + d));
    }
    EXPECT_TRUE(sameBits(scalarLogs(x), vectorLogs(x)));
}
#endif  // MEXKIT_HAVE_VECTOR_LOG

// v with zeros of both signs, infinities, NaNs and subnormals among positive
// values of every size; W with the special values too.
std::vector<double> modeThreeValues(int32_t n, uint64_t seed) {
    mexkit_test::Rng rng(seed);
    const double inf = std::numeric_limits<double>::infinity();
    const double specials[] = {0.0,
                               -0.0,
                               inf,
                               -inf,
                               fromBits(0x7ff8000000000001),
                               fromBits(0xfff8000000000000),
                               fromBits(3),
                               fromBits(0x000ffff000000000),
                               -2.5};
    std::vector<double> v(n);
    for (double& x : v) {
        const int pick = rng.below(40);
        if (pick < 9) {
            x = specials[pick];
        } else if (pick < 20) {
            x = 0.97 + 0.06 * rng.uniform();  // ratios near 1
        } else {
            x = std::ldexp(0.5 + rng.uniform(), rng.below(200) - 100);
        }
    }
    return v;
}

// Whole mode-3 results of every fast path equal the reference loop's, with
// the log this process uses (the vector log, or the scalar log under a
// tunable that makes the self-check fail); so do those of every path of the
// row-major entry on the same matrices stored row by row.
void checkModeThree(std::initializer_list<int32_t> orders) {
    SCOPED_TRACE(describe(mexkit::pairwise_weights::vector_log::vectorLogStatus()));
    for (int32_t N : orders) {
        const std::vector<double> v = modeThreeValues(N, 100 + N);
        const std::vector<double> W = mexkit_test::mixedDoubles(size_t(N) * N, 200 + N, 0.1);
        std::vector<double> expected(W.size(), -7.25);
        computePairwiseWeightsPaths[Path::Reference](v.data(), W.data(), expected.data(), N, 3);
        againstReference(computePairwiseWeightsPaths, [&](Path, PairwiseFn compute, PairwiseFn) {
            for (size_t shift : {0, 1, 3}) {
                std::vector<double> R(W.size() + shift, -7.25);
                compute(v.data(), W.data(), R.data() + shift, N, 3);
                EXPECT_TRUE(sameBits(expected.data(), R.data() + shift, W.size()))
                    << "N " << N << ", R shifted by " << shift;
            }
        });
        const std::vector<double> byRows = mexkit_test::rowMajorCopy(W, N, N);
        mexkit_test::onEveryPath(computePairwiseWeightsRowMajorPaths, [&](Path, PairwiseFn compute) {
            for (size_t shift : {0, 1, 3}) {
                std::vector<double> R(W.size() + shift, -7.25);
                compute(v.data(), byRows.data(), R.data() + shift, N, 3);
                EXPECT_TRUE(sameBits(expected, mexkit_test::rowMajorCopy(R.data() + shift, N, N)))
                    << "row-major, N " << N << ", R shifted by " << shift;
            }
        });
    }
}

TEST(VectorLog, ModeThreeGivesTheReferenceBits) {
    checkModeThree({1, 3, 4, 5, 7, 8, 64, 67, 257});
}

// An order whose result is written past the caches.
TEST(VectorLog, ModeThreeGivesTheReferenceBitsOnLargeArrays) {
    checkModeThree({1100});
}

}  // namespace
