// The ordered additions and products of ordered_arith.h, in every form this
// build has (the scalar forms, and where the processor runs AVX2 the VEX
// scalar and the vector forms), on one table of operand pairs: two different
// NaNs both ways round, quiet and signalling, a NaN against a number both
// ways round, invalid operations and ordinary values. The vector forms take
// the pairs four lanes at a time.
#include <gtest/gtest.h>

#include <cstring>
#include <limits>
#include <sstream>
#include <vector>

#include "cpu_dispatch.h"
#include "ordered_arith.h"
#include "test_support.h"

using mexkit_test::bitsOf;

namespace {

double doubleOf(uint64_t bits) {
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

float floatOf(uint32_t bits) {
    float x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// A NaN, signed or not, quiet or signalling, with a payload of its own.
double nanDouble(bool negative, bool quiet, uint64_t payload) {
    return doubleOf((negative ? 0x8000000000000000u : 0u) | 0x7ff0000000000000u |
                    (quiet ? 0x0008000000000000u : 0u) | payload);
}

float nanFloat(bool negative, bool quiet, uint32_t payload) {
    return floatOf((negative ? 0x80000000u : 0u) | 0x7f800000u | (quiet ? 0x00400000u : 0u) |
                   payload);
}

// Which result a pair must give.
enum Expect { kFirstQuieted, kSecondQuieted, kPlain };

template <typename T>
struct Pair {
    T a, b;
    Expect expect;
};

// Sixteen pairs each: four vectors of four lanes.
std::vector<Pair<double>> doublePairs() {
    const double inf = std::numeric_limits<double>::infinity();
    const double qA = nanDouble(false, true, 0x1234), qB = nanDouble(true, true, 0x5678);
    const double sA = nanDouble(true, false, 0x9abc), sB = nanDouble(false, false, 0xdef0);
    return {
        {qA, qB, kFirstQuieted}, {qB, qA, kFirstQuieted}, {sA, qB, kFirstQuieted},
        {qB, sA, kFirstQuieted}, {sA, sB, kFirstQuieted}, {sB, sA, kFirstQuieted},
        {qA, 2.5, kFirstQuieted}, {-2.5, qB, kSecondQuieted}, {sB, -0.0, kFirstQuieted},
        {inf, sA, kSecondQuieted}, {inf, -inf, kPlain}, {0.0, inf, kPlain},
        {1.5, -0.25, kPlain}, {-0.0, 0.0, kPlain}, {0x1p1023, 0x1p1023, kPlain},
        {-0.0, -0.0, kPlain},
    };
}

std::vector<Pair<float>> floatPairs() {
    const float inf = std::numeric_limits<float>::infinity();
    const float qA = nanFloat(false, true, 0x1234), qB = nanFloat(true, true, 0x5678);
    const float sA = nanFloat(true, false, 0x1abc), sB = nanFloat(false, false, 0x2ef0);
    return {
        {qA, qB, kFirstQuieted}, {qB, qA, kFirstQuieted}, {sA, qB, kFirstQuieted},
        {qB, sA, kFirstQuieted}, {sA, sB, kFirstQuieted}, {sB, sA, kFirstQuieted},
        {qA, 2.5f, kFirstQuieted}, {-2.5f, qB, kSecondQuieted}, {sB, -0.0f, kFirstQuieted},
        {inf, sA, kSecondQuieted}, {inf, -inf, kPlain}, {0.0f, inf, kPlain},
        {1.5f, -0.25f, kPlain}, {-0.0f, 0.0f, kPlain}, {0x1p127f, 0x1p127f, kPlain},
        {-0.0f, -0.0f, kPlain},
    };
}

double quieted(double x) { return doubleOf(bitsOf(x) | 0x0008000000000000u); }
float quieted(float x) { return floatOf(bitsOf(x) | 0x00400000u); }

// results[i] against what pair i must give. Plain pairs hold no two NaNs, so
// the plain operation gives their result whichever way round it is formed.
template <typename T, typename Op>
::testing::AssertionResult followRule(const std::vector<Pair<T>>& pairs,
                                      const std::vector<T>& results, Op plain) {
    for (size_t i = 0; i < pairs.size(); ++i) {
        const Pair<T>& p = pairs[i];
        const T want = p.expect == kFirstQuieted    ? quieted(p.a)
                       : p.expect == kSecondQuieted ? quieted(p.b)
                                                    : plain(p.a, p.b);
        if (bitsOf(want) != bitsOf(results.at(i))) {
            std::ostringstream text;
            text << "pair " << i << ": expected 0x" << std::hex << bitsOf(want) << ", got 0x"
                 << bitsOf(results[i]);
            return ::testing::AssertionFailure() << text.str();
        }
    }
    return ::testing::AssertionSuccess();
}

template <typename T, typename Op>
std::vector<T> eachPair(const std::vector<Pair<T>>& pairs, Op op) {
    std::vector<T> out;
    for (const Pair<T>& p : pairs) out.push_back(op(p.a, p.b));
    return out;
}

const auto plainAdd = [](auto a, auto b) { return a + b; };
const auto plainMul = [](auto a, auto b) { return a * b; };

TEST(OrderedArith, ScalarFormsKeepTheFirstOperandsNaN) {
    const std::vector<Pair<double>> d = doublePairs();
    const std::vector<Pair<float>> f = floatPairs();
    const auto addD = [](double a, double b) { return mexkit::addInOrder(a, b); };
    const auto addF = [](float a, float b) { return mexkit::addInOrder(a, b); };
    const auto mulD = [](double a, double b) { return mexkit::mulInOrder(a, b); };
    EXPECT_TRUE(followRule(d, eachPair(d, addD), plainAdd)) << "addInOrder(double)";
    EXPECT_TRUE(followRule(f, eachPair(f, addF), plainAdd)) << "addInOrder(float)";
    EXPECT_TRUE(followRule(d, eachPair(d, mulD), plainMul)) << "mulInOrder(double)";
}

#if MEXKIT_HAVE_AVX2_PATH

MEXKIT_TARGET_AVX2 std::vector<double> vexScalarSums(const std::vector<Pair<double>>& pairs) {
    std::vector<double> out;
    for (const Pair<double>& p : pairs) out.push_back(mexkit::addInOrderAvx2(p.a, p.b));
    return out;
}

// The pairs four at a time through the __m256d forms.
template <bool Multiply>
MEXKIT_TARGET_AVX2 std::vector<double> lanes4d(const std::vector<Pair<double>>& pairs) {
    std::vector<double> out(pairs.size());
    for (size_t i = 0; i + 4 <= pairs.size(); i += 4) {
        alignas(32) double a[4], b[4];
        for (int k = 0; k < 4; ++k) {
            a[k] = pairs[i + k].a;
            b[k] = pairs[i + k].b;
        }
        const __m256d va = _mm256_load_pd(a), vb = _mm256_load_pd(b);
        _mm256_storeu_pd(&out[i], Multiply ? mexkit::mulInOrder(va, vb)
                                           : mexkit::addInOrder(va, vb));
    }
    return out;
}

// The pairs four at a time through the __m128 form.
MEXKIT_TARGET_AVX2 std::vector<float> lanes4f(const std::vector<Pair<float>>& pairs) {
    std::vector<float> out(pairs.size());
    for (size_t i = 0; i + 4 <= pairs.size(); i += 4) {
        alignas(16) float a[4], b[4];
        for (int k = 0; k < 4; ++k) {
            a[k] = pairs[i + k].a;
            b[k] = pairs[i + k].b;
        }
        _mm_storeu_ps(&out[i], mexkit::addInOrder(_mm_load_ps(a), _mm_load_ps(b)));
    }
    return out;
}

TEST(OrderedArith, Avx2FormsKeepTheFirstOperandsNaN) {
    if (!mexkit::cpuHasAvx2()) GTEST_SKIP() << "this processor has no AVX2";
    const std::vector<Pair<double>> d = doublePairs();
    const std::vector<Pair<float>> f = floatPairs();
    ASSERT_EQ(0u, d.size() % 4);
    ASSERT_EQ(0u, f.size() % 4);
    EXPECT_TRUE(followRule(d, vexScalarSums(d), plainAdd)) << "addInOrderAvx2(double)";
    EXPECT_TRUE(followRule(d, lanes4d<false>(d), plainAdd)) << "addInOrder(__m256d)";
    EXPECT_TRUE(followRule(d, lanes4d<true>(d), plainMul)) << "mulInOrder(__m256d)";
    EXPECT_TRUE(followRule(f, lanes4f(f), plainAdd)) << "addInOrder(__m128)";
}

#endif

}  // namespace
