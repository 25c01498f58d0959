// What the hardware decides, and what it does not, about the NaNs in a
// module's results.
//
// A NaN made by an invalid operation (Inf - Inf, 0 * Inf, 0 / 0) is the
// processor's default NaN: its sign bit is set on x86-64 (SSE and AVX) and
// clear on arm64. Every other bit of every result is the same on both; in
// particular a NaN that comes in with a payload goes out with that payload.
// The C library's log of a negative number: glibc's makes it by an invalid
// operation (so it follows the processor); MinGW-w64's returns a positive NaN.
// The build's log gives the processor's default NaN on every platform (on
// Windows it binds log to host/gateway/mingw_compat_log.cpp). A module's defined
// operations then act on such a NaN like on any other: pairwiseWeights'
// myabs(x), -x when x < 0 is false, flips its sign.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "gateway_test_support.h"
#include "standin.h"
#include "test_support.h"

namespace {

using standin::Array;

using mexkit_test::bitsOf;

double fromBits(uint64_t b) {
    double x;
    std::memcpy(&x, &b, sizeof x);
    return x;
}

const uint64_t kSign = 0x8000000000000000ull;
const uint64_t kQuietNaN = 0x7ff8000000000000ull;

#if defined(__x86_64__) || defined(_M_X64)
const bool kHardwareNaNNegative = true;
#elif defined(__aarch64__) || defined(_M_ARM64)
const bool kHardwareNaNNegative = false;
#else
#error "the expected sign of the default NaN is known for x86-64 and arm64 only"
#endif

const uint64_t kDefaultNaN = kQuietNaN | (kHardwareNaNNegative ? kSign : 0);

#if defined(_WIN32)
// MinGW-w64's own log, which the build's log (host/gateway/mingw_compat_log.cpp,
// through --wrap=log) hands every argument but the negative ones.
extern "C" double __real_log(double);
#endif

std::string hex(uint64_t b) {
    char s[24];
    std::snprintf(s, sizeof s, "0x%016llx", static_cast<unsigned long long>(b));
    return s;
}

std::vector<double> callOne(const std::string& module, int nlhs,
                            std::initializer_list<const Array*> args, const Array* written) {
    standin::CallResult r = mexkit_test::plugin(module).call(nlhs, args);
    EXPECT_TRUE(r.ok) << module << ": " << r.id << ": " << r.message;
    if (!r.ok) return {};
    if (written != nullptr) return written->values();
    return r.outputs.empty() ? std::vector<double>{} : r.outputs[0].values();
}

// The operations themselves, on values the compiler cannot see, so that the
// processor (not constant folding) makes the NaN.
TEST(NaNSign, InvalidOperationsGiveTheDefaultNaN) {
    volatile double zero = 0.0;
    volatile double inf = INFINITY;
    volatile double minusOne = -1.0;
    const double made[] = {inf - inf, zero * inf, zero / zero, inf / inf};
    for (double x : made) EXPECT_EQ(hex(bitsOf(x)), hex(kDefaultNaN));
    // The build's log, here as in the plug-ins.
    const double logOfNegative = std::log(static_cast<double>(minusOne));
    EXPECT_EQ(hex(bitsOf(logOfNegative)), hex(kDefaultNaN));
#if defined(_WIN32)
    // Why the Windows build binds log: MinGW-w64's own returns a constant
    // NaN with the sign bit clear, and the binding keeps every other result.
    EXPECT_EQ(hex(bitsOf(__real_log(static_cast<double>(minusOne)))), hex(kQuietNaN));
    volatile double two = 2.0;
    EXPECT_EQ(hex(bitsOf(std::log(static_cast<double>(two)))),
              hex(bitsOf(__real_log(static_cast<double>(two)))));
#endif
}

// NaNs made inside the modules, from data that reaches them at run time.
TEST(NaNSign, ModulesMakeTheDefaultNaN) {
    // 0 / 0: a column that sums to +0 turns its zeros into NaN.
    {
        Array a = Array::doubles(2, 1, {0.0, 0.0});
        const std::vector<double> out = callOne("normalizeColumns", 0, {&a}, &a);
        ASSERT_EQ(out.size(), 2u);
        for (double x : out) EXPECT_EQ(hex(bitsOf(x)), hex(kDefaultNaN));
    }
    // Inf - Inf in mode 2, with v = [Inf; Inf]: myabs negates the NaN.
    {
        Array v = Array::column({INFINITY, INFINITY});
        Array w = Array::doubles(2, 2, {1, 1, 1, 1});
        Array r = Array::doubles(2, 2);
        Array mode = Array::scalar(2);
        const std::vector<double> out = callOne("pairwiseWeights", 0, {&v, &w, &r, &mode}, &r);
        ASSERT_EQ(out.size(), 4u);
        for (double x : out) EXPECT_EQ(hex(bitsOf(x)), hex(kDefaultNaN ^ kSign));
    }
    // log of a negative quotient in mode 3, whatever the C library: the
    // default NaN, negated by myabs. Negative quotients of every kind (finite,
    // -Inf, subnormal) in all four lanes of a column and in a tail beyond.
    {
        const double tiny = 5e-324;
        Array v = Array::column({1.0, -1.0, INFINITY, -tiny, 2.0, -0.5});
        const size_t n = 6;
        Array w = Array::doubles(n, n, std::vector<double>(n * n, 1.0));
        Array r = Array::doubles(n, n);
        Array mode = Array::scalar(3);
        const std::vector<double> out = callOne("pairwiseWeights", 0, {&v, &w, &r, &mode}, &r);
        ASSERT_EQ(out.size(), n * n);
        const std::vector<double> values = {1.0, -1.0, INFINITY, -tiny, 2.0, -0.5};
        for (size_t c = 0; c < n; ++c)
            for (size_t row = 0; row < n; ++row) {
                const double q = values[row] / values[c];
                if (!(q < 0)) continue;
                SCOPED_TRACE("row " + std::to_string(row) + ", column " + std::to_string(c));
                EXPECT_EQ(hex(bitsOf(out[row + c * n])), hex(kDefaultNaN ^ kSign));
            }
        EXPECT_EQ(bitsOf(out[0]), 0u);  // |log(1)| = +0
    }
}

// Quiet NaNs with payloads, of either sign, pass through unchanged.
TEST(NaNSign, PayloadsPropagateUnchanged) {
    const uint64_t payloads[] = {0x7ff8000000000001ull, 0x7ff80000deadbeefull,
                                 0xfff8000000012345ull, 0x7fffffffffffffffull};
    for (uint64_t p : payloads) {
        SCOPED_TRACE(hex(p));
        const double nan = fromBits(p);
        // normalizeColumns: the sum becomes the NaN, every quotient carries it.
        {
            Array a = Array::doubles(3, 1, {1.0, nan, 2.0});
            for (double x : callOne("normalizeColumns", 0, {&a}, &a)) EXPECT_EQ(hex(bitsOf(x)), hex(p));
        }
        // pairwiseWeights mode 1: W(r, c) * v(r), the NaN in v or in W.
        for (int where = 0; where < 2; ++where) {
            Array v = Array::column(where == 0 ? std::vector<double>{nan, nan} : std::vector<double>{2, 3});
            Array w = Array::doubles(2, 2, where == 0 ? std::vector<double>{1, 1, 1, 1}
                                                     : std::vector<double>{nan, nan, nan, nan});
            Array r = Array::doubles(2, 2);
            Array mode = Array::scalar(1);
            for (double x : callOne("pairwiseWeights", 0, {&v, &w, &r, &mode}, &r))
                EXPECT_EQ(hex(bitsOf(x)), hex(p));
        }
        // spreadAccumulate: the share NaN / 2, added to +0 twice.
        {
            Array v = Array::column({nan});
            Array t = Array::doubles(1, 4, {0, 2, 1, 1});
            Array len = Array::scalar(3);
            const std::vector<double> out = callOne("spreadAccumulate", 1, {&v, &t, &len}, nullptr);
            ASSERT_EQ(out.size(), 3u);
            EXPECT_EQ(bitsOf(out[0]), 0u);
            EXPECT_EQ(hex(bitsOf(out[1])), hex(p));
            EXPECT_EQ(bitsOf(out[2]), 0u);
        }
        // packMapStack copies: the NaN's bits as they are.
        {
            Array stack = Array::doubles(2, 2, {nan, 1, 2, nan});
            Array sizes = Array::doubles(1, 2, {2, 2});
            const std::vector<double> out =
                callOne("packMapStack", 1, {&stack, &sizes}, nullptr);
            ASSERT_EQ(out.size(), 4u);
            EXPECT_EQ(hex(bitsOf(out[0])), hex(p));
            EXPECT_EQ(hex(bitsOf(out[3])), hex(p));
        }
    }
}

// When two NaNs meet in one operation of a module, the NaN of the operand
// written first in the module's formula is kept, sign and payload, on every
// path: the processor keeps its first operand's NaN (x86-64 and arm64 alike)
// and the modules pin that order where the compiler could swap it. The sizes
// reach the vector paths. A quiet NaN with sign s and payload k.
double nanOf(bool negative, uint64_t payload) {
    return fromBits(kQuietNaN | payload | (negative ? kSign : 0));
}

TEST(NaNSign, TwoNaNsMeetingKeepTheLeftOperandsNaN) {
    // normalizeColumns: the sum keeps the column's first NaN (s + A(i, j)),
    // and each quotient A(i, j) / s keeps A(i, j)'s own NaN.
    {
        const int rows = 37;
        const int cols = 9;
        std::vector<double> a(rows * cols, 1.5);
        std::vector<uint64_t> expected(rows * cols);
        for (int j = 0; j < cols; ++j) {
            const double first = nanOf(j % 2 == 0, 0x100 + j);
            const double second = nanOf(j % 2 != 0, 0x200 + j);
            a[j * rows + 3 + j] = first;
            a[j * rows + 20 + j] = second;
            for (int i = 0; i < rows; ++i) expected[j * rows + i] = bitsOf(first);
            expected[j * rows + 20 + j] = bitsOf(second);
        }
        for (int nlhs = 0; nlhs <= 1; ++nlhs) {
            Array arg = Array::doubles(rows, cols, a);
            const std::vector<double> out =
                callOne("normalizeColumns", nlhs, {&arg}, nlhs == 0 ? &arg : nullptr);
            ASSERT_EQ(out.size(), a.size());
            for (size_t k = 0; k < out.size(); ++k)
                EXPECT_EQ(hex(bitsOf(out[k])), hex(expected[k])) << "normalizeColumns, element " << k;
        }
    }
    // pairwiseWeights: v(r) - v(c) and v(r) / v(c) keep v(r)'s NaN, which
    // myabs negates; W(r, c) * x and W(r, c) / x keep W's NaN where W holds
    // one. Mode 3's log is left out on Windows: MinGW-w64's log makes its own.
    {
        const int N = 37;
        std::vector<double> v(N);
        for (int r = 0; r < N; ++r) v[r] = nanOf(r % 2 != 0, 0x300 + r);
        std::vector<double> w(N * N, 1.5);
        for (int k = 0; k < N * N; ++k) {
            if (k % 7 == 0) w[k] = nanOf(k % 3 == 0, 0x4000 + k);
        }
        std::vector<int> modes = {1, 2, 4};
#if !defined(_WIN32)
        modes.push_back(3);
#endif
        for (int mode : modes) {
            Array va = Array::column(v);
            Array wa = Array::doubles(N, N, w);
            Array ra = Array::doubles(N, N);
            Array ma = Array::scalar(mode);
            const std::vector<double> out =
                callOne("pairwiseWeights", 0, {&va, &wa, &ra, &ma}, &ra);
            ASSERT_EQ(out.size(), w.size());
            for (int k = 0; k < N * N; ++k) {
                const int r = k % N;
                uint64_t want = bitsOf(w[k]);
                if (!std::isnan(w[k])) want = bitsOf(v[r]) ^ (mode == 1 ? 0 : kSign);
                EXPECT_EQ(hex(bitsOf(out[k])), hex(want)) << "mode " << mode << ", element " << k;
            }
        }
    }
    // spreadAccumulate: S(t) + share keeps the NaN that reached S(t) first:
    // rows in order, each row's targets from left to right.
    {
        const int M = 40;
        const int L = 5;
        std::vector<double> v(M);
        std::vector<double> table(M * 4);
        std::vector<uint64_t> expected(L, 0);
        std::vector<bool> reached(L, false);
        for (int i = 0; i < M; ++i) {
            v[i] = nanOf(i % 2 == 0, 0x500 + i);
            const int targets[2] = {(3 * i + 1) % L, i % L};
            table[i] = 0;
            table[M + i] = 2;
            table[2 * M + i] = targets[0];
            table[3 * M + i] = targets[1];
            for (int t : targets) {
                if (!reached[t]) expected[t] = bitsOf(v[i]);
                reached[t] = true;
            }
        }
        Array va = Array::column(v);
        Array ta = Array::doubles(M, 4, table);
        Array la = Array::scalar(L);
        const std::vector<double> out = callOne("spreadAccumulate", 1, {&va, &ta, &la}, nullptr);
        ASSERT_EQ(out.size(), static_cast<size_t>(L));
        for (int t = 0; t < L; ++t)
            EXPECT_EQ(hex(bitsOf(out[t])), hex(expected[t])) << "spreadAccumulate, position " << t;
    }
    // pyramidReduce: in row 0 of a 12 x 12 array, columns 2 and 3 hold two
    // NaNs (payloads that single precision keeps). Every sum that meets both
    // has column 2's on its left: the first output of the row, u0..u3, and
    // the next two, whose pair sums u2 + u3 and u0 + u5 start at column 2.
    // The column pass then carries that NaN into rows 0 and 1 of output
    // columns 0, 1 and 2; column 3's NaN appears nowhere.
    {
        const double left = fromBits(0xfff9000000000000ull);
        const double right = fromBits(0x7ffa000000000000ull);
        std::vector<double> a(12 * 12, 2.0);
        a[2 * 12] = left;
        a[3 * 12] = right;
        Array arg = Array::doubles(12, 12, a);
        const std::vector<double> out = callOne("pyramidReduce", 1, {&arg}, nullptr);
        ASSERT_EQ(out.size(), 36u);
        for (int c = 0; c < 6; ++c) {
            for (int r = 0; r < 6; ++r) {
                const double x = out[c * 6 + r];
                if (r < 2 && c < 3) {
                    EXPECT_EQ(hex(bitsOf(x)), hex(bitsOf(left))) << "row " << r << ", column " << c;
                } else {
                    EXPECT_FALSE(std::isnan(x)) << "row " << r << ", column " << c;
                }
            }
        }
    }
}

}  // namespace
