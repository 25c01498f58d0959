// The two filter passes and the conversions on single-precision lines and
// arrays, on every path.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "path_testing.h"
#include "pyramid_reduce.h"
#include "test_support.h"

using namespace mexkit::pyramid_reduce;

using mexkit::Path;
using mexkit_test::onEveryPath;
using mexkit_test::sameBits;

namespace {

// The row pass and the column pass of one path.
struct Passes {
    PassFn x, y;
};

// body(passes) on every path of the row pass, with the column pass of the
// same path (both passes have the same paths).
template <typename Body>
void onEveryPassPair(Body&& body) {
    onEveryPath(lowPass6xDecXPaths, [&](Path path, PassFn x) {
        const PassFn y = lowPass6yDecYPaths[path];
        ASSERT_NE(y, nullptr) << "the column pass lacks a path the row pass has";
        body(Passes{x, y});
    });
}

// One line through lowPass6yDecY (a single column) and through lowPass6xDecX
// (a single row); both must give the same outputs.
std::vector<float> reduceLine(const Passes& pass, const std::vector<float>& line) {
    const int32_t L = static_cast<int32_t>(line.size());
    std::vector<float> viaY(L / 2, -1.0f);
    std::vector<float> viaX(L / 2, -2.0f);
    pass.y(line.data(), viaY.data(), 1, L);
    pass.x(line.data(), viaX.data(), L, 1);
    EXPECT_TRUE(sameBits(viaY, viaX)) << "row and column filters disagree for L = " << L;
    return viaY;
}

std::vector<float> ramp(int L) {
    std::vector<float> u(L);
    for (int t = 0; t < L; ++t) u[t] = static_cast<float>(t);
    return u;
}

std::vector<float> singles(const std::vector<double>& values) {
    std::vector<float> out;
    for (double v : values) out.push_back(static_cast<float>(v));
    return out;
}

TEST(PyramidReduceCompute, RampsGiveTheKernelsOfEachLineLength) {
    const struct {
        int L;
        std::vector<double> expected;
    } cases[] = {
        {2, {0.5}},
        {3, {1.0}},
        {4, {23.0 / 26, 55.0 / 26}},
        {5, {23.0 / 26, 75.0 / 31}},
        {11, {23.0 / 26, 2.5, 4.5, 6.5, 261.0 / 31}},
        {12, {23.0 / 26, 2.5, 4.5, 6.5, 8.5, 263.0 / 26}},
    };
    onEveryPassPair([&](const Passes& pass) {
        for (const auto& c : cases) {
            EXPECT_TRUE(sameBits(singles(c.expected), reduceLine(pass, ramp(c.L))))
                << "L = " << c.L;
        }
    });
}

TEST(PyramidReduceCompute, ImpulseShowsTheWeights) {
    std::vector<float> u(12, 0.0f);
    u[5] = 32.0f;
    onEveryPassPair([&](const Passes& pass) {
        EXPECT_TRUE(sameBits(singles({0, 1, 10, 5, 0, 0}), reduceLine(pass, u)));
    });
}

TEST(PyramidReduceCompute, ConstantLinesComeBackExactlyUnlessPairSumsOverflow) {
    onEveryPassPair([&](const Passes& pass) {
        for (int L = 2; L <= 16; ++L) {
            for (float c : {0.1f, -3.75f, 1e-40f, 1.5e38f}) {
                const std::vector<float> out = reduceLine(pass, std::vector<float>(L, c));
                const bool overflows = 2.0 * c > std::numeric_limits<float>::max() && L != 3;
                const float expected = overflows ? std::numeric_limits<float>::infinity() : c;
                EXPECT_TRUE(sameBits(std::vector<float>(L / 2, expected), out))
                    << "L = " << L << ", c = " << c;
            }
        }
        // 2e38: every pair sum overflows, the three-sample kernel does not.
        EXPECT_TRUE(sameBits({std::numeric_limits<float>::infinity()},
                             reduceLine(pass, {2e38f, 2e38f})));
        EXPECT_TRUE(sameBits({2e38f}, reduceLine(pass, {2e38f, 2e38f, 2e38f})));
        EXPECT_TRUE(sameBits(std::vector<float>(6, std::numeric_limits<float>::infinity()),
                             reduceLine(pass, std::vector<float>(12, 2e38f))));
    });
}

TEST(PyramidReduceCompute, RowPassIsTheTransposeOfTheColumnPass) {
    onEveryPassPair([&](const Passes& pass) {
        for (int H : {1, 2, 3, 7, 11, 17}) {
            for (int W : {2, 3, 4, 5, 6, 11, 12, 19}) {
                const std::vector<float> a =
                    mexkit_test::mixedFloats(size_t(H) * W, 100 * H + W);
                std::vector<float> t(a.size());
                for (int r = 0; r < H; ++r)
                    for (int c = 0; c < W; ++c) t[c + r * W] = a[r + c * H];
                std::vector<float> x(size_t(H) * (W / 2));
                std::vector<float> y(size_t(W / 2) * H);
                pass.x(a.data(), x.data(), W, H);  // H x W/2
                pass.y(t.data(), y.data(), H, W);  // W/2 x H
                std::vector<float> yt(x.size());
                for (int k = 0; k < W / 2; ++k)
                    for (int r = 0; r < H; ++r) yt[r + k * H] = y[k + r * (W / 2)];
                EXPECT_TRUE(sameBits(yt, x)) << H << " x " << W;
            }
        }
    });
}

// Where NaNs meet in an addition, the left operand's NaN comes out, in the
// order the kernels are written: u[a] before u[b] in a pair sum S(a, b), and
// the left term first in every other sum. Each case puts a different NaN
// (both signs, quiet and signalling, its own payload) at the positions marked
// N and finite samples elsewhere, and names the position whose NaN, quieted,
// output k must carry. Every path must give it: both passes on each path,
// the row pass over nine equal rows (one vector step of eight rows and one
// scalar row).
TEST(PyramidReduceCompute, TheLeftOperandsNaNComesOut) {
    const struct {
        const char* line;
        int k;
        int from;
    } cases[] = {
        {"NN", 0, 0},  // S(0, 1) * 0.5
        {"NNN", 0, 1},  // ((u1 + u1) + u0) + u2
        {"N.N", 0, 0},
        {"..N", 0, 2},
        {"NNNN", 0, 0},  // first: (10 S(0, 1) + 5 u2) + u3
        {".NNN", 0, 1},
        {"..NN", 0, 2},
        {"...N", 0, 3},
        {"NNNN", 1, 2},  // even end: 10 S(2, 3) + (5 u1 + u0)
        {"NN..", 1, 1},
        {"N...", 1, 0},
        {"NNNNN", 1, 0},  // odd end: u0 + (10 S(2, 3) + 5 S(1, 4))
        {".NNNN", 1, 2},
        {".N.NN", 1, 3},
        {".N..N", 1, 1},
        {"....N", 1, 4},
        {"NNNNNN", 1, 0},  // full: S(0, 5) + (10 S(2, 3) + 5 S(1, 4))
        {".NNNNN", 1, 5},
        {".NNNN.", 1, 2},
        {".N.NN.", 1, 3},
        {".N..N.", 1, 1},
        {"....N.", 1, 4},
        {"..NNNNNN....", 2, 2},  // full, in the vector steps of the column pass
        {"...NNNNN....", 2, 7},
        {"...NNNN.....", 2, 4},
        {"...N.NN.....", 2, 5},
        {"...N..N.....", 2, 3},
        {"......N.....", 2, 6},
    };
    for (const auto& c : cases) {
        const int L = static_cast<int>(std::strlen(c.line));
        std::vector<float> u(L);
        for (int t = 0; t < L; ++t) {
            uint32_t bits = 0x7f800000u | (0x100u * (t + 1) + 0x15u);
            if (t % 3 != 0) bits |= 0x00400000u;   // every third one signalling
            if (t % 2 != 0) bits |= 0x80000000u;   // every second one negative
            std::memcpy(&u[t], &bits, sizeof bits);
            if (c.line[t] != 'N') u[t] = 1.0f + static_cast<float>(t);
        }
        const uint32_t expected = mexkit_test::bitsOf(u[c.from]) | 0x00400000u;
        const int K = L / 2;
        const int rows = 9;
        std::vector<float> asRows(size_t(rows) * L);
        for (int t = 0; t < L; ++t)
            for (int r = 0; r < rows; ++r) asRows[r + t * rows] = u[t];
        onEveryPassPair([&](const Passes& pass) {
            std::vector<float> y(K), x(size_t(rows) * K);
            pass.y(u.data(), y.data(), 1, L);
            pass.x(asRows.data(), x.data(), L, rows);
            EXPECT_EQ(expected, mexkit_test::bitsOf(y[c.k]))
                << c.line << ", output " << c.k << ", column pass";
            for (int r = 0; r < rows; ++r) {
                EXPECT_EQ(expected, mexkit_test::bitsOf(x[r + c.k * rows]))
                    << c.line << ", output " << c.k << ", row pass, row " << r;
            }
        });
    }
}

TEST(PyramidReduceCompute, NoLinesLeavesTheDestinationUntouched) {
    onEveryPassPair([&](const Passes& pass) {
        std::vector<float> src(64, 1.0f);
        std::vector<float> dst(64, 7.0f);
        pass.x(src.data(), dst.data(), 12, 0);
        pass.x(src.data(), dst.data(), 12, -3);
        pass.y(src.data(), dst.data(), 0, 12);
        pass.y(src.data(), dst.data(), -1, 12);
        EXPECT_TRUE(sameBits(std::vector<float>(64, 7.0f), dst));
    });
}

TEST(PyramidReduceCompute, RoundToSingleAndWidenExactly) {
    const double inf = std::numeric_limits<double>::infinity();
    const std::vector<double> in = {0.1, -0.0, 1e40, -1e40, 1e-50, std::nan(""), 3.0, inf};
    onEveryPath(double2floatPaths, [&](Path path, ToSingleFn double2float) {
        const ToDoubleFn float2double = float2doublePaths[path];
        ASSERT_NE(float2double, nullptr) << "the widening lacks a path the rounding has";
        std::vector<float> f(in.size());
        double2float(in.data(), f.data(), static_cast<int32_t>(in.size()));
        EXPECT_EQ(f[0], 0.1f);
        EXPECT_TRUE(std::signbit(f[1]) && f[1] == 0.0f);
        EXPECT_EQ(f[2], std::numeric_limits<float>::infinity());
        EXPECT_EQ(f[3], -std::numeric_limits<float>::infinity());
        EXPECT_EQ(f[4], 0.0f);
        EXPECT_TRUE(std::isnan(f[5]));
        std::vector<double> back(in.size(), 9.0);
        float2double(f.data(), back.data(), static_cast<int32_t>(f.size()));
        for (size_t i = 0; i < f.size(); ++i) {
            EXPECT_EQ(mexkit_test::bitsOf(back[i]),
                      mexkit_test::bitsOf(static_cast<double>(f[i])));
        }
        double2float(in.data(), f.data(), 0);
        float2double(f.data(), back.data(), -1);  // zero or negative counts do nothing
        EXPECT_EQ(back[0], static_cast<double>(0.1f));
    });
}

}  // namespace
