// The column normalisation on raw arrays: the defined results on every
// path, every fast path agreeing with the reference bit for bit, and the
// out-of-place form giving the bits of the in-place one.
#include <gtest/gtest.h>

#include <algorithm>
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

// Row and column counts around the vector widths and the groups of columns.
std::vector<int32_t> edgeSizes() {
    std::vector<int32_t> sizes;
    for (int32_t s = 0; s <= 17; ++s) sizes.push_back(s);
    for (int32_t s : {31, 32, 33, 63, 64, 65}) sizes.push_back(s);
    return sizes;
}

TEST(NormalizeColumnsCompute, FastPathsMatchTheReferenceAroundVectorAndGroupEdges) {
    for (int32_t rows : edgeSizes()) {
        for (int32_t columns : edgeSizes()) {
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

// testArray with some columns of negative zeros only (their sum is the
// +0.0 it starts from, so every quotient is NaN) and with quiet and
// signalling NaNs of several payloads and both signs sprinkled in, so that a
// column may meet two different NaNs and the one its sum and quotients carry
// depends on the order of the operations.
std::vector<double> testArrayWithNaNs(int32_t rows, int32_t columns, uint64_t seed,
                                      double specials) {
    std::vector<double> a = testArray(rows, columns, seed, specials);
    for (int32_t j = 6; j < columns; j += 11) {
        std::fill(a.begin() + size_t(j) * rows, a.begin() + size_t(j + 1) * rows, -0.0);
    }
    const uint64_t payloads[] = {0x7ff8000000000001ull, 0xfff8000000000abcull,
                                 0x7ff4000000012345ull, 0xfff0000000000007ull,
                                 0x7fffffffffffffffull};
    mexkit_test::Rng rng(seed ^ 0x3c3c);
    for (double& x : a) {
        if (rng.uniform() < specials / 4) {
            std::memcpy(&x, &payloads[rng.below(5)], sizeof x);
        }
    }
    return a;
}

// The path's row-major result for the row-major array r: out of place into
// a fresh array of kUnwritten (failing the test when r changes), or in place;
// the sums scratch, exactly as long as the entry asks, starts as garbage.
std::vector<double> rowMajorResult(NormalizeRowMajorFn run, const std::vector<double>& r,
                                   int32_t rows, int32_t columns, bool inPlace) {
    std::vector<double> sums(static_cast<size_t>(rowMajorSumsLength(rows, columns)), kUnwritten);
    if (inPlace) {
        std::vector<double> b = r;
        run(b.data(), b.data(), rows, columns, sums.empty() ? nullptr : sums.data());
        return b;
    }
    const std::vector<double> input = r;
    std::vector<double> b(r.size(), kUnwritten);
    run(input.data(), b.data(), rows, columns, sums.empty() ? nullptr : sums.data());
    EXPECT_TRUE(sameBits(r, input)) << "the row-major form changed its input";
    return b;
}

// Every path of the row-major form, in and out of place, gives in row-major
// order the bits the column-major reference gives for the same matrix.
void expectRowMajorMatches(int32_t rows, int32_t columns, uint64_t seed, double specials) {
    const std::vector<double> a = testArrayWithNaNs(rows, columns, seed, specials);
    const std::vector<double> expected =
        mexkit_test::rowMajorCopy(normalized(kPaths[Path::Reference], a, rows, columns), rows, columns);
    const std::vector<double> r = mexkit_test::rowMajorCopy(a, rows, columns);
    onEveryPath(normalizeByColumnSumRowMajorPaths, [&](Path, NormalizeRowMajorFn run) {
        for (bool inPlace : {false, true}) {
            EXPECT_TRUE(sameBits(expected, rowMajorResult(run, r, rows, columns, inPlace)))
                << rows << " x " << columns << " stored row by row"
                << (inPlace ? ", in place" : "");
        }
    });
}

TEST(NormalizeColumnsCompute, RowMajorMatchesTheReferenceAroundVectorWidths) {
    for (int32_t rows : edgeSizes()) {
        for (int32_t columns : edgeSizes()) {
            expectRowMajorMatches(rows, columns, 1000u * rows + columns + 7, 0.05);
        }
    }
}

// One row, one column, long rows, long columns, and arrays whose strips
// leave a narrow last strip: the columns cap (one row of more than
// kMaxStripColumns) and the strip's size in bytes (many rows). The last two
// are large enough (over 24 MiB) for the AVX2 path to store its quotients
// past the caches, from rows that start at every alignment.
TEST(NormalizeColumnsCompute, RowMajorMatchesTheReferenceAcrossStripEdges) {
    const int32_t maxW = fast::kMaxStripColumns;
    const struct {
        int32_t rows, columns;
        bool split;  // more than one strip
    } shapes[] = {
        {1, 1, false},        {1, 4099, true},          {100003, 1, false},
        {1, maxW, false},     {1, maxW + 1, true},      {1, 2 * maxW + 3, true},
        {3, maxW + 5, true},  {2, 3 * maxW - 1, true},  {7, maxW - 1, false},
        {2048, 260, false},   {8193, 513, true},        {65537, 50, true},
    };
    for (const auto& s : shapes) {
        ASSERT_EQ(s.split, fast::stripColumns(s.rows, s.columns) < s.columns)
            << s.rows << " x " << s.columns << ": the strips are not as this case means";
        // Few enough specials that most sums stay finite and depend on the
        // order; on the smaller arrays also many.
        expectRowMajorMatches(s.rows, s.columns, 7u * s.rows + s.columns, 1e-4);
        if (size_t(s.rows) * s.columns < 1000000) {
            expectRowMajorMatches(s.rows, s.columns, 11u * s.rows + s.columns, 0.05);
        }
    }
}

TEST(NormalizeColumnsCompute, RowMajorStripsAndScratch) {
    const int32_t minW = fast::kMinStripColumns, maxW = fast::kMaxStripColumns;
    EXPECT_EQ(fast::stripColumns(5, 3), 3);
    EXPECT_EQ(fast::stripColumns(1, 100000), maxW);
    EXPECT_EQ(fast::stripColumns(2048, 2048), 2048) << "a 32 MiB array is one strip";
    EXPECT_EQ(fast::stripColumns(4096, 4096), 1024);
    EXPECT_EQ(fast::stripColumns(100000000, 20), minW);
    for (int32_t rows : {1, 2, 17, 1000, 8193, 65537, 1 << 20, INT32_MAX}) {
        for (int32_t columns : {1, 15, 16, 17, 100, 5000, INT32_MAX}) {
            const int32_t w = fast::stripColumns(rows, columns);
            EXPECT_GE(w, columns < minW ? columns : minW) << rows << " x " << columns;
            EXPECT_LE(w, columns < maxW ? columns : maxW) << rows << " x " << columns;
            EXPECT_TRUE(w == columns || w % minW == 0) << rows << " x " << columns;
            EXPECT_EQ(rowMajorSumsLength(rows, columns), w);
        }
    }
    for (int32_t rows : {0, -1, INT32_MIN}) EXPECT_EQ(rowMajorSumsLength(rows, 9), 0);
    for (int32_t columns : {0, -1, INT32_MIN}) EXPECT_EQ(rowMajorSumsLength(9, columns), 0);
}

// Nothing is read or written for an empty shape, with no scratch given.
TEST(NormalizeColumnsCompute, RowMajorNoRowsOrNoColumnsTouchNothing) {
    const std::vector<double> sentinel(64, 7.5);
    const std::vector<double> unwritten(sentinel.size(), kUnwritten);
    onEveryPath(normalizeByColumnSumRowMajorPaths, [&](Path, NormalizeRowMajorFn run) {
        for (const auto& s : {std::pair<int32_t, int32_t>{0, 8}, {8, 0}, {0, 0}, {-1, 8},
                              {8, -1}, {INT32_MIN, 3}, {3, INT32_MIN}}) {
            std::vector<double> b = unwritten;
            run(sentinel.data(), b.data(), s.first, s.second, nullptr);
            EXPECT_TRUE(sameBits(unwritten, b)) << s.first << " x " << s.second;
        }
    });
}

// An N-D array in C order over its dimensions is its M x (N*K*...) matrix
// of columns stored row by row: the row-major form gives, at the C-order
// position of every element, the quotient the column-major form gives.
TEST(NormalizeColumnsCompute, RowMajorNdArraysInCOrder) {
    for (const std::vector<int32_t>& dims :
         {std::vector<int32_t>{5, 3, 4}, {2, 1, 3, 2}, {1, 7, 3}, {7, 1, 5}, {9, 4, 5, 2},
          {33, 2, 9}, {4, 17, 1}, {300, 6, 11}}) {
        int32_t count = 1;
        for (int32_t d : dims) count *= d;
        const int32_t rows = dims[0], columns = count / rows;
        const std::vector<double> a =
            testArrayWithNaNs(rows, columns, 31u * count + dims.size(), 0.05);  // Fortran order
        const std::vector<double> expected = normalized(kPaths[Path::Reference], a, rows, columns);
        // The C-order position of the element at each Fortran-order position.
        std::vector<size_t> cPosition(a.size());
        std::vector<int32_t> index(dims.size(), 0);
        for (size_t f = 0; f < a.size(); ++f) {
            size_t c = 0;
            for (size_t d = 0; d < dims.size(); ++d) c = c * dims[d] + index[d];
            cPosition[f] = c;
            for (size_t d = 0; d < dims.size() && ++index[d] == dims[d]; ++d) index[d] = 0;
        }
        std::vector<double> inC(a.size());
        for (size_t f = 0; f < a.size(); ++f) inC[cPosition[f]] = a[f];
        onEveryPath(normalizeByColumnSumRowMajorPaths, [&](Path, NormalizeRowMajorFn run) {
            const std::vector<double> out = rowMajorResult(run, inC, rows, columns, false);
            std::vector<double> outF(out.size());
            for (size_t f = 0; f < a.size(); ++f) outF[f] = out[cPosition[f]];
            EXPECT_TRUE(sameBits(expected, outF)) << ::testing::PrintToString(dims);
        });
    }
}

// The row-major entry runs the chosen path.
TEST(NormalizeColumnsCompute, RowMajorEntryRunsTheChosenPath) {
    const int32_t rows = 37, columns = 21;
    const std::vector<double> r = mexkit_test::rowMajorCopy(testArrayWithNaNs(rows, columns, 98, 0.05), rows, columns);
    const std::vector<double> chosen =
        rowMajorResult(normalizeByColumnSumRowMajorPaths.bestFunction(), r, rows, columns, false);
    EXPECT_TRUE(sameBits(chosen, rowMajorResult(normalizeByColumnSumRowMajor, r, rows, columns,
                                                false)));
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
