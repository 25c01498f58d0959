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

#include "paths.h"
#include "ordered_arith.h"
#include "test_support.h"

using mexkit_test::bitsOf;

namespace {

// The unsigned integer type of T's bits.
template <typename T>
using BitsOf = decltype(bitsOf(T()));

template <typename T>
T fromBits(BitsOf<T> bits) {
    T x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

template <typename T>
BitsOf<T> quietBit() {
    return BitsOf<T>(1) << (std::numeric_limits<T>::digits - 2);
}

template <typename T>
T quieted(T x) {
    return fromBits<T>(bitsOf(x) | quietBit<T>());
}

// A NaN, signed or not, quiet or signalling, with a payload of its own.
template <typename T>
T nan(bool negative, bool quiet, unsigned payload) {
    const BitsOf<T> signBit = ~(~BitsOf<T>(0) >> 1);
    const BitsOf<T> infinity = bitsOf(std::numeric_limits<T>::infinity());
    return fromBits<T>((negative ? signBit : 0) | infinity | (quiet ? quietBit<T>() : 0) | payload);
}

// Which result a pair must give.
enum Expect { kFirstQuieted, kSecondQuieted, kPlain };

template <typename T>
struct Pair {
    T a, b;
    Expect expect;
};

// Sixteen pairs: four vectors of four lanes.
template <typename T>
std::vector<Pair<T>> pairs() {
    const T inf = std::numeric_limits<T>::infinity();
    const T huge = std::numeric_limits<T>::max();
    const T qA = nan<T>(false, true, 0x1234), qB = nan<T>(true, true, 0x5678);
    const T sA = nan<T>(true, false, 0x1abc), sB = nan<T>(false, false, 0x2ef0);
    return {
        {qA, qB, kFirstQuieted}, {qB, qA, kFirstQuieted}, {sA, qB, kFirstQuieted},
        {qB, sA, kFirstQuieted}, {sA, sB, kFirstQuieted}, {sB, sA, kFirstQuieted},
        {qA, T(2.5), kFirstQuieted}, {T(-2.5), qB, kSecondQuieted}, {sB, T(-0.0), kFirstQuieted},
        {inf, sA, kSecondQuieted}, {inf, -inf, kPlain}, {T(0), inf, kPlain},
        {T(1.5), T(-0.25), kPlain}, {T(-0.0), T(0), kPlain}, {huge, huge, kPlain},
        {T(-0.0), T(-0.0), kPlain},
    };
}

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
    const std::vector<Pair<double>> d = pairs<double>();
    const std::vector<Pair<float>> f = pairs<float>();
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
    const std::vector<Pair<double>> d = pairs<double>();
    const std::vector<Pair<float>> f = pairs<float>();
    ASSERT_EQ(0u, d.size() % 4);
    ASSERT_EQ(0u, f.size() % 4);
    EXPECT_TRUE(followRule(d, vexScalarSums(d), plainAdd)) << "addInOrderAvx2(double)";
    EXPECT_TRUE(followRule(d, lanes4d<false>(d), plainAdd)) << "addInOrder(__m256d)";
    EXPECT_TRUE(followRule(d, lanes4d<true>(d), plainMul)) << "mulInOrder(__m256d)";
    EXPECT_TRUE(followRule(f, lanes4f(f), plainAdd)) << "addInOrder(__m128)";
}

#endif

}  // namespace
