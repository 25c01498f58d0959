// The column normalisation on raw arrays: the defined results on every
// path, every fast path agreeing with the reference bit for bit, and the
// out-of-place form giving the bits of the in-place one.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "normalize_columns.h"
#include "path_testing.h"
#include "test_support.h"

using namespace mexkit::normalize_columns;

using mexkit::Path;
using mexkit_test::againstReference;
using mexkit_test::onEveryPath;
using mexkit_test::sameBits;

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

const auto& kPaths = normalizeByColumnSumPaths;

// A quiet NaN with a payload no computation here makes: what an element of
// an out-of-place result holds until it is written.
const double kUnwritten = [] {
    const uint64_t bits = 0x7ff8dead0000beefull;
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}();

// The path's result in place (a == b).
std::vector<double> normalized(NormalizeFn run, std::vector<double> a, int32_t rows,
                               int32_t columns) {
    run(a.data(), a.data(), rows, columns);
    return a;
}

// The path's result out of place, into a fresh array of kUnwritten; fails
// the test when the input changes.
std::vector<double> normalizedInto(NormalizeFn run, const std::vector<double>& a, int32_t rows,
                                   int32_t columns) {
    const std::vector<double> input = a;
    std::vector<double> b(a.size(), kUnwritten);
    run(input.data(), b.data(), rows, columns);
    EXPECT_TRUE(sameBits(a, input)) << "the out-of-place form changed its input";
    return b;
}

// Both forms on one path: the out-of-place result must have the in-place
// bits. Returns the in-place result.
std::vector<double> normalizedBothWays(NormalizeFn run, const std::vector<double>& a,
                                       int32_t rows, int32_t columns) {
    std::vector<double> inPlace = normalized(run, a, rows, columns);
    EXPECT_TRUE(sameBits(inPlace, normalizedInto(run, a, rows, columns)))
        << "out of place, " << rows << " x " << columns;
    return inPlace;
}

// A column repeated, so that the fixtures also pass through the grouped and
// vector code of the fast paths (13 columns: a group of 8, one of 4, one left).
std::vector<double> tiled(const std::vector<double>& column, int32_t copies) {
    std::vector<double> out;
    for (int32_t j = 0; j < copies; ++j) out.insert(out.end(), column.begin(), column.end());
    return out;
}

// Compares value and sign; any NaN matches any NaN.
::testing::AssertionResult sameValue(double expected, double actual) {
    if (std::isnan(expected) ? std::isnan(actual)
                             : expected == actual && std::signbit(expected) == std::signbit(actual)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure() << "expected " << expected << ", got " << actual;
}

TEST(NormalizeColumnsCompute, ColumnsWithDefinedResults) {
    const double third5 = 5.0 / 3.0;
    const struct {
        const char* what;
        std::vector<double> column;
        std::vector<double> expected;
    } cases[] = {
        {"plain", {1, 3, 0, 4}, {0.125, 0.375, 0, 0.5}},
        {"sum in row order is 1, not the exact 2", {1e16, 1, -1e16, 1}, {1e16, 1, -1e16, 1}},
        {"correctly rounded quotients", {5, -2}, {third5, -2.0 / 3.0}},
        {"zero sum is +0", {1, -1, 0}, {kInf, -kInf, kNaN}},
        {"negative zeros still sum to +0", {-0.0, -0.0, 2, -2}, {kNaN, kNaN, kInf, -kInf}},
        {"infinite element", {kInf, 1, -2}, {kNaN, 0.0, -0.0}},
        {"negative infinite sum", {-kInf, 1, -2}, {kNaN, -0.0, 0.0}},
        {"overflowing sum", {1.5e308, 1.5e308, -1e308, 2}, {0.0, 0.0, -0.0, 0.0}},
        {"NaN element", {1, kNaN, 2}, {kNaN, kNaN, kNaN}},
        {"both infinities", {kInf, 1, -kInf}, {kNaN, kNaN, kNaN}},
        {"subnormal sum", {std::ldexp(1.0, -1070), std::ldexp(3.0, -1070)}, {0.25, 0.75}},
    };
    // A multiplication by the rounded reciprocal would give another last bit.
    ASSERT_NE(mexkit_test::bitsOf(third5), mexkit_test::bitsOf(5.0 * (1.0 / 3.0)));

    onEveryPath(kPaths, [&](Path, NormalizeFn run) {
        for (const auto& c : cases) {
            const int32_t m = static_cast<int32_t>(c.column.size());
            for (int32_t copies : {1, 13}) {
                const std::vector<double> out =
                    normalizedBothWays(run, tiled(c.column, copies), m, copies);
                for (size_t k = 0; k < out.size(); ++k) {
                    EXPECT_TRUE(sameValue(c.expected[k % m], out[k]))
                        << c.what << ", " << copies << " columns, element " << k;
                }
            }
        }
    });
}

TEST(NormalizeColumnsCompute, ColumnsAreIndependent) {
    // A zero-sum column between ordinary ones leaves them as usual.
    const std::vector<double> a = {1, 2, 1, 1, -1, 0, 2, 2, 4};
    const std::vector<double> expected = {0.25, 0.5, 0.25, kInf, -kInf, kNaN, 0.25, 0.25, 0.5};
    onEveryPath(kPaths, [&](Path, NormalizeFn run) {
        const std::vector<double> out = normalizedBothWays(run, a, 3, 3);
        for (size_t k = 0; k < out.size(); ++k) {
            EXPECT_TRUE(sameValue(expected[k], out[k])) << "element " << k;
        }
    });
}

TEST(NormalizeColumnsCompute, OneRowBecomesOnesExceptZerosInfinitiesAndNaN) {
    const std::vector<double> row = {2, -3, 1e-310, -kNaN, 0.0, -0.0, kInf, -kInf, kNaN, 7e300};
    const int32_t n = static_cast<int32_t>(row.size());
    onEveryPath(kPaths, [&](Path, NormalizeFn run) {
        const std::vector<double> out = normalizedBothWays(run, row, 1, n);
        for (int32_t j = 0; j < n; ++j) {
            const bool finiteNonZero = std::isfinite(row[j]) && row[j] != 0.0;
            EXPECT_TRUE(sameValue(finiteNonZero ? 1.0 : kNaN, out[j])) << j;
        }
    });
}

TEST(NormalizeColumnsCompute, NoRowsOrNoColumnsTouchNothing) {
    const std::vector<double> sentinel(64, 7.5);
    const struct {
        int32_t rows, columns;
    } shapes[] = {{0, 8}, {8, 0}, {0, 0}, {-1, 8}, {8, -1}, {INT32_MIN, 3}, {3, INT32_MIN}};
    const std::vector<double> unwritten(sentinel.size(), kUnwritten);
    onEveryPath(kPaths, [&](Path, NormalizeFn run) {
        for (const auto& s : shapes) {
            EXPECT_TRUE(sameBits(sentinel, normalized(run, sentinel, s.rows, s.columns)))
                << s.rows << " x " << s.columns;
            EXPECT_TRUE(sameBits(unwritten, normalizedInto(run, sentinel, s.rows, s.columns)))
                << "out of place, " << s.rows << " x " << s.columns;
        }
    });
}

// Random columns, with some columns made to sum to exactly zero and some to
// overflow, on top of the NaN, infinities, signed zeros and subnormals of the
// mixed values.
std::vector<double> testArray(int32_t rows, int32_t columns, uint64_t seed, double specials) {
    std::vector<double> a =
        mexkit_test::mixedDoubles(static_cast<size_t>(rows) * columns, seed, specials);
    mexkit_test::Rng rng(seed ^ 0x5a5a);
    for (int32_t j = 0; j < columns; ++j) {
        double* col = a.data() + static_cast<size_t>(j) * rows;
        switch (j % 7) {
            case 3:  // pairs x, -x: the sum is +0
                for (int32_t i = 0; i + 1 < rows; i += 2) col[i + 1] = -col[i];
                if (rows % 2) col[rows - 1] = rng.below(2) ? 0.0 : -0.0;
                break;
            case 5:  // large values of one sign: the sum overflows to infinity
                for (int32_t i = 0; i < rows; ++i) col[i] = std::ldexp(1.0 + rng.uniform(), 1022);
                break;
            default:
                break;
        }
    }
    return a;
}

// Every fast path in both forms, and the reference out of place, against
// the reference in place.
void expectFastPathsMatch(int32_t rows, int32_t columns, uint64_t seed, double specials) {
    const std::vector<double> a = testArray(rows, columns, seed, specials);
    const std::vector<double> expected = normalizedBothWays(kPaths[Path::Reference], a, rows,
                                                            columns);
    againstReference(kPaths, [&](Path, NormalizeFn fast, NormalizeFn) {
        EXPECT_TRUE(sameBits(expected, normalizedBothWays(fast, a, rows, columns)))
            << rows << " x " << columns;
    });
}

TEST(NormalizeColumnsCompute, FastPathsMatchTheReferenceAroundVectorAndGroupEdges) {
    std::vector<int32_t> sizes;
    for (int32_t s = 0; s <= 17; ++s) sizes.push_back(s);
    for (int32_t s : {31, 32, 33, 63, 64, 65}) sizes.push_back(s);
    for (int32_t rows : sizes) {
        for (int32_t columns : sizes) {
            expectFastPathsMatch(rows, columns, 1000u * rows + columns, 0.05);
        }
    }
}

TEST(NormalizeColumnsCompute, FastPathsMatchTheReferenceOnTallAndWideArrays) {
    const struct {
        int32_t rows, columns;
    } shapes[] = {
        // Around the rows at which the group shrinks from 8 columns to 4.
        {4095, 9}, {4096, 13}, {4097, 13}, {4099, 7}, {8195, 5},
        {100003, 6}, {100003, 1},
        {1, 4099}, {2, 2053}, {3, 1031}, {5, 1027}, {17, 517},
    };
    for (const auto& s : shapes) {
        // Few enough specials that most sums stay finite and depend on the order.
        expectFastPathsMatch(s.rows, s.columns, 7u * s.rows + s.columns, 1e-4);
        expectFastPathsMatch(s.rows, s.columns, 11u * s.rows + s.columns, 0.05);
    }
}

// The two entries the gateway calls run the path the table names for this
// process (the reference under MEXKIT_REFERENCE), in place and out of place,
// with the same bits.
TEST(NormalizeColumnsCompute, EntriesRunTheChosenPathInBothForms) {
    const int32_t rows = 37, columns = 13;
    const std::vector<double> a = testArray(rows, columns, 99, 0.05);
    const std::vector<double> chosen = normalized(kPaths.bestFunction(), a, rows, columns);
    std::vector<double> inPlace = a;
    normalizeByColumnSum(inPlace.data(), rows, columns);
    EXPECT_TRUE(sameBits(chosen, inPlace));
    std::vector<double> b(a.size(), kUnwritten);
    normalizeByColumnSum(a.data(), b.data(), rows, columns);
    EXPECT_TRUE(sameBits(chosen, b));
    normalizeByColumnSum(a.data(), b.data(), 0, columns);
    EXPECT_TRUE(sameBits(chosen, b)) << "an empty array wrote something";
}

}  // namespace
