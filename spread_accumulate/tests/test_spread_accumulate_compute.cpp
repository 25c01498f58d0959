// accumulateShares and checkShareTable on raw arrays: the defined results,
// the fast paths against the literal loops, and every problem the check
// reports; then their row-major forms on the same tables held row by row,
// against the column-major reference.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "path_testing.h"
#include "spread_accumulate.h"
#include "test_support.h"
#include "trunc.h"

using namespace mexkit::spread_accumulate;

using mexkit::Path;
using mexkit_test::againstReference;
using mexkit_test::onEveryPath;
using mexkit_test::sameBits;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// A target table written row by row ({column 0, count, positions...}),
// stored column-major with M = rows.size() rows and as many columns as the
// longest row; missing entries are filled with `fill`.
std::vector<double> tableOf(const std::vector<std::vector<double>>& rows, double fill = 0.0) {
    size_t columns = 2;
    for (const auto& r : rows) columns = std::max(columns, r.size());
    const size_t M = rows.size();
    std::vector<double> T(M * columns, fill);
    for (size_t i = 0; i < M; ++i)
        for (size_t c = 0; c < rows[i].size(); ++c) T[i + c * M] = rows[i][c];
    return T;
}

std::vector<double> spread(SpreadFn run, const std::vector<double>& v,
                           const std::vector<double>& T, int32_t L) {
    std::vector<double> S(static_cast<size_t>(L), kNaN);  // cleared by the call
    const int32_t M = static_cast<int32_t>(v.size());
    run(v.data(), T.data(), M, S.data(), L);
    return S;
}

std::vector<double> spreadByRows(SpreadRowMajorFn run, const std::vector<double>& v,
                                 const std::vector<double>& rows, int32_t W, int32_t L) {
    std::vector<double> S(static_cast<size_t>(L), kNaN);  // cleared by the call
    run(v.data(), rows.data(), static_cast<int32_t>(v.size()), W, S.data(), L);
    return S;
}

struct Case {
    const char* what;
    std::vector<double> v;
    std::vector<std::vector<double>> rows;
    int32_t L;
    std::vector<double> expected;
};

// Rows whose count is below 1 hold positions far outside the result, and
// targets past a row's count are out of range too: reading any of them would
// write outside S.
const double kFar = 1e9;

std::vector<Case> definedCases() {
    const double third = 1.0 / 3.0;
    return {
        {"worked example", {6, 4}, {{kNaN, 3, 0, 2, 2}, {kNaN, 1, 2, kFar, kFar}}, 4,
         {2, 0, 8, 0}},
        {"counts below 1 contribute nothing",
         {1, 2, 4, 8, 16, 32, 64, 128, 256},
         {{0, 0, kFar},
          {0, -2, kFar},
          {0, 0.9, kFar},
          {0, kNaN, kFar},
          {0, kInf, kFar},
          {0, -kInf, kFar},
          {0, 2147483648.0, kFar},
          {0, -0.5, kFar},
          {0, 1, 1}},
         3,
         {0, 256, 0}},
        {"count 2.7 uses two targets", {5}, {{0, 2.7, 0, 1, kFar}}, 2, {2.5, 2.5}},
        {"positions truncate toward zero", {3}, {{0, 3, 0, 3.9, -0.5}}, 4, {2, 0, 0, 1}},
        {"a position named twice gets the share twice", {7}, {{0, 2, 1, 1}}, 3, {0, 7, 0}},
        {"value 1 over count 3", {1}, {{0, 3, 0, 1, 2}}, 3, {third, third, third}},
        {"column 0 is never used", {2, 2}, {{kNaN, 1, 0}, {kInf, 1, 0}}, 1, {4}},
        // (1e16 + 1) - 1e16 is 0 in this order and 1 in the other.
        {"rows add in increasing order", {1e16, 1, -1e16}, {{0, 1, 0}, {0, 1, 0}, {0, 1, 0}}, 1,
         {0}},
        {"NaN and infinite values spread", {kNaN, kInf, 1}, {{0, 1, 0}, {0, 2, 1, 2}, {0, 1, 2}},
         3, {kNaN, kInf, kInf}},
        // Shares are added to a cleared +0, never stored over it.
        {"a -0 share leaves +0", {-0.0}, {{0, 1, 0}}, 2, {0.0, 0.0}},
    };
}

// Every case through every path, the table column-major and held row by
// row, and again with skipped rows in front so its rows land in every lane of
// the four-row groups.
TEST(SpreadAccumulateCompute, DefinedResults) {
    for (const Case& c : definedCases()) {
        for (int pad = 0; pad < 6; ++pad) {
            std::vector<double> v(pad, kNaN);
            std::vector<std::vector<double>> rows(pad, std::vector<double>{0, 0});
            v.insert(v.end(), c.v.begin(), c.v.end());
            rows.insert(rows.end(), c.rows.begin(), c.rows.end());
            const std::vector<double> T = tableOf(rows, kFar);
            onEveryPath(accumulateSharesPaths, [&](Path, SpreadFn run) {
                EXPECT_TRUE(sameBits(c.expected, spread(run, v, T, c.L)))
                    << c.what << ", " << pad << " rows in front";
            });
            const int32_t M = static_cast<int32_t>(v.size());
            const int32_t W = static_cast<int32_t>(T.size() / v.size());
            const std::vector<double> held = mexkit_test::rowMajorCopy(T, M, W);
            onEveryPath(accumulateSharesRowMajorPaths, [&](Path, SpreadRowMajorFn run) {
                EXPECT_TRUE(sameBits(c.expected, spreadByRows(run, v, held, W, c.L)))
                    << c.what << ", held row by row, " << pad << " rows in front";
            });
        }
    }
}

TEST(SpreadAccumulateCompute, NoRowsOrNoLength) {
    // L = 0 and no row counted: neither S nor the values are touched.
    const std::vector<double> T = tableOf({{0, 0}, {0, -1}, {0, kNaN}, {0, 0.5}, {0, 0}});
    const auto expectNothingSpread = [&](SpreadFn run) {
        std::vector<double> S(5, kNaN);
        run(nullptr, nullptr, 0, S.data(), 5);
        EXPECT_TRUE(sameBits(std::vector<double>(5, 0.0), S));
        S.assign(5, kNaN);
        run(nullptr, nullptr, -3, S.data(), 5);
        EXPECT_TRUE(sameBits(std::vector<double>(5, 0.0), S));
        double sentinel = 7.0;
        run(nullptr, T.data(), 5, &sentinel, 0);
        EXPECT_EQ(sentinel, 7.0);
    };
    onEveryPath(accumulateSharesPaths, [&](Path, SpreadFn run) { expectNothingSpread(run); });
    expectNothingSpread(accumulateShares);
}

// Random valid tables: counts of every kind (below 1, NaN, infinite,
// fractional, up to well past the fast path's buffer), repeated and
// fractional positions, values with NaN, infinities, signed zeros and
// subnormals. Tables and results have exactly the elements the spreading
// may touch, so the sanitizer build sees any read or write past them.
struct RandomTable {
    std::vector<double> v, T;
    int32_t L;
};

RandomTable randomTable(int32_t M, int32_t L, uint64_t seed, int maxCount) {
    mexkit_test::Rng rng(seed);
    RandomTable r;
    r.L = L;
    r.v = mexkit_test::mixedDoubles(static_cast<size_t>(M), seed * 7 + 1, 0.1);
    std::vector<double> counts(M);
    int64_t elements = 2 * int64_t(M);
    for (int32_t i = 0; i < M; ++i) {
        const int kind = rng.below(10);
        double c;
        if (kind == 0) {
            const double odd[] = {0, -2, 0.9, kNaN, kInf, -kInf, 3e9, -0.0};
            c = odd[rng.below(8)];
        } else if (kind == 1) {
            c = rng.below(maxCount) + 1 + 0.75;  // fractional
        } else if (kind == 2 && maxCount > 8) {
            c = 9 + rng.below(maxCount - 8);  // past the fast path's buffer
        } else {
            c = 1 + rng.below(std::min(maxCount, 6));
        }
        counts[i] = c;
        const double d = std::trunc(c);
        if (d >= 1 && d < 2147483648.0) {
            elements = std::max<int64_t>(elements, i + (int64_t(d) + 1) * M + 1);
        }
    }
    r.T.assign(static_cast<size_t>(elements), kFar);  // unread entries stay out of range
    for (int32_t i = 0; i < M; ++i) {
        r.T[i] = mexkit_test::mixedDoubles(1, seed + i)[0];  // column 0
        r.T[i + M] = counts[i];
        const double d = std::trunc(counts[i]);
        if (!(d >= 1 && d < 2147483648.0)) continue;
        for (int64_t k = 0; k < int64_t(d); ++k) {
            const int kind = rng.below(8);
            double p = rng.below(L);
            if (kind == 0) p += 0.999;
            if (kind == 1 && p == 0) p = -0.5;
            if (kind == 2 && k > 0) p = r.T[i + (k + 1) * M];  // repeat the previous one
            r.T[i + (k + 2) * M] = p;
        }
    }
    return r;
}

// Every fast path against the reference on one table of M rows.
void expectFastPathsGiveTheReferenceBits(const RandomTable& r, int32_t M, int maxCount) {
    againstReference(accumulateSharesPaths, [&](Path, SpreadFn fast, SpreadFn reference) {
        EXPECT_TRUE(sameBits(spread(reference, r.v, r.T, r.L), spread(fast, r.v, r.T, r.L)))
            << "M = " << M << ", L = " << r.L << ", counts up to " << maxCount;
    });
}

TEST(SpreadAccumulateCompute, FastPathGivesTheReferenceBits) {
    // Vector groups of 4 rows, chunks of 1024 rows or of 4096 converted
    // positions, and groups of more than 64 targets taken by the defined loop.
    const int32_t sizes[] = {1,   2,   3,   4,   5,    7,    8,    9,    15,   16,  17,
                             63,  64,  65,  127, 128,  129,  255,  256,  257,  1000,
                             1023, 1024, 1025, 1029, 2051, 4099};
    uint64_t seed = 1;
    for (int32_t M : sizes) {
        for (int32_t L : {1, 3, 17, 1000}) {
            for (int maxCount : {1, 4, 8, 20, 70}) {
                const RandomTable r = randomTable(M, L, seed++, maxCount);
                expectFastPathsGiveTheReferenceBits(r, M, maxCount);
                onEveryPath(checkShareTablePaths, [&](Path, CheckShareTableFn run) {
                    ShareTableProblem p;
                    EXPECT_EQ(run(r.T.data(), int64_t(r.T.size()), M, int64_t(r.v.size()), L, &p),
                              kShareTableOk)
                        << "M = " << M << ", L = " << L;
                });
            }
        }
    }
}

// Results beyond the caches close to the core, where the fast path fetches
// the positions' elements ahead of the additions: chunk edges, groups taken
// by the defined loop and positions repeated within and across rows.
TEST(SpreadAccumulateCompute, FastPathGivesTheReferenceBitsWithALargeResult) {
    uint64_t seed = 5000;
    for (int32_t L : {300000, 1000000}) {
        for (int32_t M : {5, 63, 1029, 4099, 20000}) {
            for (int maxCount : {1, 8, 70}) {
                const RandomTable r = randomTable(M, L, seed++, maxCount);
                expectFastPathsGiveTheReferenceBits(r, M, maxCount);
            }
        }
    }
}

// ---------------------------------------------------------------------------
// checkShareTable

struct CheckResult {
    ShareTableCheck found;
    ShareTableProblem problem;
};

CheckResult check(CheckShareTableFn run, const std::vector<double>& T, int32_t M,
                  int64_t valueElements, int32_t L) {
    CheckResult r;
    const double* data = T.empty() ? nullptr : T.data();
    r.found = run(data, int64_t(T.size()), M, valueElements, L, &r.problem);
    return r;
}

void expectSameProblem(const CheckResult& a, const CheckResult& b, const char* what) {
    EXPECT_EQ(a.found, b.found) << what;
    EXPECT_EQ(a.problem.row, b.problem.row) << what;
    EXPECT_EQ(a.problem.count, b.problem.count) << what;
    EXPECT_EQ(a.problem.target, b.problem.target) << what;
    EXPECT_EQ(mexkit_test::bitsOf(a.problem.position), mexkit_test::bitsOf(b.problem.position))
        << what;
    EXPECT_EQ(a.problem.lastIndex, b.problem.lastIndex) << what;
}

struct CheckCase {
    const char* what;
    std::vector<std::vector<double>> rows;
    int32_t L;
    int drop;  // elements removed from the end of the table
    ShareTableCheck found;
    int32_t row, target;
    double position;
};

std::vector<CheckCase> checkCases() {
    return {
        {"valid", {{0, 3, 0, 1, 2}, {0, 0}, {0, 1, 2.9}}, 3, 0, kShareTableOk, 0, 0, 0},
        {"table of exactly the elements read", {{0, 1, 0}, {0, 3, 0, 0, 1}}, 2, 0,
         kShareTableOk, 0, 0, 0},
        {"fractional positions inside", {{0, 2, -0.99, 2.5}}, 3, 0, kShareTableOk, 0, 0, 0},
        {"position -1", {{0, 2, 0, -1}}, 3, 0, kBadPosition, 0, 1, -1},
        {"position L", {{0, 1, 0}, {0, 1, 3}}, 3, 0, kBadPosition, 1, 0, 3},
        {"position L + 0.5", {{0, 1, 3.5}}, 3, 0, kBadPosition, 0, 0, 3.5},
        {"NaN position", {{0, 1, kNaN}}, 3, 0, kBadPosition, 0, 0, kNaN},
        {"infinite position", {{0, 1, -kInf}}, 3, 0, kBadPosition, 0, 0, -kInf},
        {"position 2^31", {{0, 1, 2147483648.0}}, 3, 0, kBadPosition, 0, 0, 2147483648.0},
        {"no position fits L = 0", {{0, 0}, {0, 1, 0}}, 0, 0, kBadPosition, 1, 0, 0},
        {"first bad target of a row", {{0, 3, 0, 9, 8}}, 3, 0, kBadPosition, 0, 1, 9},
        {"first bad row", {{0, 1, 0}, {0, 1, 5}, {0, 9}}, 3, 0, kBadPosition, 1, 0, 5},
        {"skipped rows are not read", {{0, 0.5, kNaN}, {0, kNaN, -7}, {0, -1, 99}}, 3, 0,
         kShareTableOk, 0, 0, 0},
        {"row beyond the table", {{0, 1, 0}, {0, 3, 0, 0, 0}}, 3, 1, kRowTooShort, 1, 0, 0},
        {"short row before a bad position", {{0, 4, 0, 0, 0}, {0, 1, 7}}, 3, 0, kRowTooShort,
         0, 0, 0},
    };
}

TEST(SpreadAccumulateCompute, FindsTheFirstProblemAndWhere) {
    for (const CheckCase& c : checkCases()) {
        std::vector<double> T = tableOf(c.rows, 0.0);
        T.resize(T.size() - c.drop);
        const int32_t M = static_cast<int32_t>(c.rows.size());
        onEveryPath(checkShareTablePaths, [&](Path, CheckShareTableFn run) {
            const CheckResult r = check(run, T, M, M, c.L);
            EXPECT_EQ(r.found, c.found) << c.what;
            if (c.found == kShareTableOk || r.found != c.found) return;
            EXPECT_EQ(r.problem.row, c.row) << c.what;
            if (c.found == kBadPosition) {
                EXPECT_EQ(r.problem.target, c.target) << c.what;
                EXPECT_EQ(mexkit_test::bitsOf(r.problem.position), mexkit_test::bitsOf(c.position))
                    << c.what;
            }
        });
    }
}

TEST(SpreadAccumulateCompute, CountColumnValuesAndTableIndices) {
    onEveryPath(checkShareTablePaths, [&](Path, CheckShareTableFn reference) {
        // No rows: nothing is read.
        EXPECT_EQ(check(reference, {}, 0, 0, 5).found, kShareTableOk);
        // M rows need 2M elements for their counts.
        EXPECT_EQ(check(reference, {}, 3, 3, 5).found, kCountsTooShort);
        EXPECT_EQ(check(reference, {0, 0, 0, 0, 0}, 3, 3, 5).found, kCountsTooShort);
        // 2^30 + 1 rows put the last count at index 2^31; nothing is read.
        ShareTableProblem p;
        const int32_t big = (1 << 30) + 1;
        const ShareTableCheck large = reference(nullptr, int64_t(1) << 40, big, big, 5, &p);
        EXPECT_EQ(large, kCountsTooLarge);
        EXPECT_EQ(p.lastIndex, 2 * int64_t(big) - 1);

        // Values: only counted rows need one.
        const std::vector<double> skipped = tableOf({{0, 0}, {0, kNaN}, {0, -1}, {0, 0.5}, {0, 0}});
        EXPECT_EQ(check(reference, skipped, 5, 0, 5).found, kShareTableOk);
        const std::vector<double> counted = tableOf({{0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 1, 0}});
        const CheckResult noValue = check(reference, counted, 5, 0, 5);
        EXPECT_EQ(noValue.found, kValuesTooShort);
        EXPECT_EQ(noValue.problem.row, 4);

        // Row 0 of count 2^30 in a table of two rows reaches index 2^31 + 2.
        const CheckResult huge = check(reference, {0, 0, 1073741824.0, 1}, 2, 2, 5);
        EXPECT_EQ(huge.found, kRowTooLarge);
        EXPECT_EQ(huge.problem.row, 0);
        EXPECT_EQ(huge.problem.count, 1 << 30);
        EXPECT_EQ(huge.problem.lastIndex, (int64_t(1) << 31) + 2);
        // One row below that limit is only too short for this table.
        const CheckResult tall = check(reference, {0, 0, 1073741822.0, 1}, 2, 2, 5);
        EXPECT_EQ(tall.found, kRowTooShort);
        EXPECT_EQ(tall.problem.lastIndex, (int64_t(1) << 31) - 2);
    });
}

// One fault planted in a random valid table at a random row: the fast check
// names the same row, target and entry as the row-by-row one.
TEST(SpreadAccumulateCompute, FastCheckReportsTheSameProblem) {
    againstReference(checkShareTablePaths, [&](Path, CheckShareTableFn fast,
                                               CheckShareTableFn reference) {
        mexkit_test::Rng rng(99);
        for (int32_t M : {1, 3, 4, 5, 8, 9, 13, 64, 67, 300}) {
            for (int trial = 0; trial < 40; ++trial) {
                RandomTable r = randomTable(M, 11, 1000 * M + trial, trial % 2 ? 20 : 5);
                const int32_t row = rng.below(M);
                int64_t values = M;
                const int fault = rng.below(4);
                const size_t reach = static_cast<size_t>(row + 4 * M);
                if (r.T.size() < reach) r.T.resize(reach, kFar);
                if (fault == 0) {
                    r.T[row + M] = 1;
                    r.T[row + 2 * M] = rng.below(2) ? 11 : -1;  // outside 0 .. 10
                } else if (fault == 1) {
                    r.T[row + M] = 1e6;  // beyond the table
                } else if (fault == 2) {
                    r.T[row + M] = 1;
                    values = row;  // no value for this row and later
                } else {
                    r.T[row + M] = 2;
                    r.T[row + 2 * M] = 3;
                    r.T[row + 3 * M] = kNaN;
                }
                const CheckResult a = check(reference, r.T, M, values, r.L);
                const CheckResult b = check(fast, r.T, M, values, r.L);
                EXPECT_NE(a.found, kShareTableOk) << "M = " << M << ", trial " << trial;
                expectSameProblem(a, b, "planted fault");
                // Cutting the table short just past or inside a row gives the same
                // answers too.
                const size_t keep =
                    static_cast<size_t>(2 * M + rng.below(int(r.T.size()) - 2 * M + 1));
                std::vector<double> cut(r.T.begin(), r.T.begin() + keep);
                expectSameProblem(check(reference, cut, M, M, r.L), check(fast, cut, M, M, r.L),
                                  "cut table");
            }
        }
    });
}

// The entries the gateway calls run the paths the tables name for this
// process (the reference under MEXKIT_REFERENCE).
TEST(SpreadAccumulateCompute, EntriesRunTheChosenPaths) {
    const RandomTable r = randomTable(257, 17, 4242, 20);
    const int32_t M = 257;
    EXPECT_TRUE(sameBits(spread(accumulateSharesPaths.bestFunction(), r.v, r.T, r.L),
                         spread(accumulateShares, r.v, r.T, r.L)));
    std::vector<double> bad = r.T;
    bad[100 + M] = 1;
    bad[100 + 2 * M] = 17;  // one past the result
    expectSameProblem(check(checkShareTablePaths.bestFunction(), bad, M, M, r.L),
                      check(checkShareTable, bad, M, M, r.L), "the entry");
}

// ---------------------------------------------------------------------------
// Tables held row by row (accumulateSharesRowMajor, checkShareTableRowMajor)

CheckResult checkByRows(CheckShareTableRowMajorFn run, const std::vector<double>& rows, int32_t M,
                        int32_t W, int64_t valueElements, int32_t L) {
    CheckResult r;
    r.found = run(rows.empty() ? nullptr : rows.data(), M, W, valueElements, L, &r.problem);
    return r;
}

// Every path of the row-major check on the M x W table T held row by row
// gives the answer and the problem (row, count, target, entry, table index)
// that the column-major reference gives on T.
void expectRowMajorCheckAgrees(const std::vector<double>& T, int32_t M, int32_t W,
                               int64_t valueElements, int32_t L, const std::string& what) {
    ASSERT_EQ(T.size(), size_t(M) * size_t(W)) << what;
    const CheckResult expected =
        check(reference::checkShareTable, T, M, valueElements, L);
    const std::vector<double> rows = mexkit_test::rowMajorCopy(T, M, W);
    onEveryPath(checkShareTableRowMajorPaths, [&](Path, CheckShareTableRowMajorFn run) {
        expectSameProblem(expected, checkByRows(run, rows, M, W, valueElements, L),
                          what.c_str());
    });
}

TEST(SpreadAccumulateCompute, RowMajorNoRowsOrNoLength) {
    const std::vector<double> T = mexkit_test::rowMajorCopy(tableOf({{0, 0}, {0, -1}, {0, kNaN}, {0, 0.5}, {0, 0}}),
                                         5, 2);
    onEveryPath(accumulateSharesRowMajorPaths, [&](Path, SpreadRowMajorFn run) {
        std::vector<double> S(5, kNaN);
        run(nullptr, nullptr, 0, 6, S.data(), 5);
        EXPECT_TRUE(sameBits(std::vector<double>(5, 0.0), S));
        S.assign(5, kNaN);
        run(nullptr, nullptr, -3, 6, S.data(), 5);
        EXPECT_TRUE(sameBits(std::vector<double>(5, 0.0), S));
        double sentinel = 7.0;
        run(nullptr, T.data(), 5, 2, &sentinel, 0);
        EXPECT_EQ(sentinel, 7.0);
    });
}

// A random valid M x W table, column-major: counts of every kind (below 1,
// NaN, infinite, beyond the int32 range, fractional), each counted row with
// its targets inside its W columns (up to W - 2 of them, often all), repeated
// and fractional positions; the entries no row reads are NaN or far outside
// the result. Values with NaN of several payloads, infinities, signed zeros
// and subnormals.
RandomTable randomMatrix(int32_t M, int32_t W, int32_t L, uint64_t seed) {
    mexkit_test::Rng rng(seed);
    RandomTable r;
    r.L = L;
    r.v = mexkit_test::mixedDoubles(static_cast<size_t>(M), seed * 3 + 2, 0.1);
    const uint64_t nanBits[] = {0x7ff8000000000123ull, 0xfff8000000000000ull,
                                0x7ff0000000000456ull, 0xfff4000000000789ull};
    for (double& x : r.v) {
        if (rng.below(16) == 0) {
            const uint64_t b = nanBits[rng.below(4)];
            std::memcpy(&x, &b, sizeof x);
        }
    }
    r.T.assign(size_t(M) * W, kFar);
    const int32_t most = W - 2;
    for (int32_t i = 0; i < M; ++i) {
        r.T[i] = mexkit_test::mixedDoubles(1, seed + i)[0];  // column 0
        for (int32_t c = 2; c < W; ++c) {
            if (rng.below(2)) r.T[i + size_t(c) * M] = kNaN;  // unread, or overwritten below
        }
        const int kind = rng.below(10);
        double count;
        if (kind == 0) {
            const double odd[] = {0, -2, 0.9, kNaN, kInf, -kInf, 3e9, -0.0, 2147483648.0};
            count = odd[rng.below(9)];
        } else if (kind == 1) {
            count = rng.below(most) + 1 + 0.75;  // fractional
        } else if (kind <= 4) {
            count = most;  // every column used
        } else {
            count = 1 + rng.below(most);
        }
        r.T[i + size_t(M)] = count;
        const int32_t d = mexkit::truncToInt32(count);
        for (int32_t k = 0; k < d; ++k) {
            const int what = rng.below(8);
            double p = rng.below(L);
            if (what == 0) p += 0.999;
            if (what == 1 && p == 0) p = -0.5;
            if (what == 2 && k > 0) p = r.T[i + size_t(k + 1) * M];  // the previous one again
            r.T[i + size_t(k + 2) * M] = p;
        }
    }
    return r;
}

// Every path of the row-major spreading on the table held row by row gives
// the column-major reference's bits, and every path of the row-major check
// passes it: widths 3 .. 10 (1 to 8 targets, groups of four rows with and
// without a whole vector of targets), and 70 (groups of more than 64
// targets, spread by the defined loop); sizes around the four-row groups and
// the chunks of 1024 rows or 4096 positions; results under and over the
// 2 MB from which the AVX2 path fetches ahead.
TEST(SpreadAccumulateCompute, RowMajorMatchesTheColumnMajorReference) {
    uint64_t seed = 7000;
    const auto compare = [&](int32_t M, int32_t W, int32_t L) {
        const RandomTable r = randomMatrix(M, W, L, seed++);
        const std::vector<double> expected = spread(reference::accumulateShares, r.v, r.T, L);
        const std::vector<double> held = mexkit_test::rowMajorCopy(r.T, M, W);
        onEveryPath(accumulateSharesRowMajorPaths, [&](Path, SpreadRowMajorFn run) {
            EXPECT_TRUE(sameBits(expected, spreadByRows(run, r.v, held, W, L)))
                << "M = " << M << ", W = " << W << ", L = " << L;
        });
        onEveryPath(checkShareTableRowMajorPaths, [&](Path, CheckShareTableRowMajorFn run) {
            EXPECT_EQ(checkByRows(run, held, M, W, M, L).found, kShareTableOk)
                << "M = " << M << ", W = " << W << ", L = " << L;
        });
    };
    for (int32_t W = 3; W <= 10; ++W) {
        for (int32_t M : {1, 3, 4, 5, 7, 8, 9, 63, 64, 65, 1023, 1024, 1025, 2051, 4099}) {
            for (int32_t L : {1, 17, 1000}) compare(M, W, L);
        }
    }
    for (int32_t M : {5, 1029, 4099}) compare(M, 70, 50);
    for (int32_t L : {300000, 1000000}) {
        for (int32_t W : {3, 6, 10, 70}) {
            for (int32_t M : {63, 1029, 20000}) compare(M, W, L);
        }
    }
}

// The row-major check reports what the column-major one reports for the same
// matrix: the hand-made cases that are whole matrices, the edges of the count
// column and of the table indices, and one fault planted at a random row of
// random tables of every width.
TEST(SpreadAccumulateCompute, RowMajorCheckReportsTheSameProblem) {
    for (const CheckCase& c : checkCases()) {
        if (c.drop != 0) continue;  // not a matrix
        const std::vector<double> T = tableOf(c.rows, 0.0);
        const int32_t M = static_cast<int32_t>(c.rows.size());
        const int32_t W = static_cast<int32_t>(T.size()) / M;
        expectRowMajorCheckAgrees(T, M, W, M, c.L, c.what);
        expectRowMajorCheckAgrees(T, M, W, M - 1, c.L, std::string(c.what) + ", a value short");
    }
    // No count column: W = 0 or 1; no rows at all.
    expectRowMajorCheckAgrees({}, 3, 0, 3, 5, "3 x 0");
    expectRowMajorCheckAgrees({0, 0, 0}, 3, 1, 3, 5, "3 x 1");
    expectRowMajorCheckAgrees({}, 0, 4, 0, 5, "0 x 4");
    // Row 0 of count 2^30 in a 2 x 2 table reaches index 2^31 + 2; one less is
    // only too short.
    expectRowMajorCheckAgrees({0, 0, 1073741824.0, 1}, 2, 2, 2, 5, "index 2^31 + 2");
    expectRowMajorCheckAgrees({0, 0, 1073741822.0, 1}, 2, 2, 2, 5, "index 2^31 - 2");
    // 2^30 + 1 rows put the last count at index 2^31: found without a read.
    onEveryPath(checkShareTableRowMajorPaths, [&](Path, CheckShareTableRowMajorFn run) {
        ShareTableProblem p;
        const int32_t big = (1 << 30) + 1;
        EXPECT_EQ(run(nullptr, big, 6, big, 5, &p), kCountsTooLarge);
        EXPECT_EQ(p.lastIndex, 2 * int64_t(big) - 1);
    });

    mexkit_test::Rng rng(77);
    for (int32_t W = 3; W <= 10; ++W) {
        for (int32_t M : {1, 4, 5, 9, 67, 300}) {
            for (int trial = 0; trial < 24; ++trial) {
                RandomTable r = randomMatrix(M, W, 11, 100 * W + 7 * M + trial);
                const int32_t row = rng.below(M);
                int64_t values = M;
                const int32_t last = W - 2;  // the last target a row can have
                const double bad[] = {11, -1, kNaN, -kInf, 2147483648.0, 11.5};
                switch (rng.below(5)) {
                    case 0:  // a position outside 0 .. 10, at the row's last target
                        r.T[row + size_t(M)] = last;
                        r.T[row + size_t(last + 1) * M] = bad[rng.below(6)];
                        break;
                    case 1:  // one target more than the row's columns hold
                        r.T[row + size_t(M)] = W - 1 + rng.below(3);
                        break;
                    case 2:  // no value for this row and later
                        r.T[row + size_t(M)] = 1;
                        values = row;
                        break;
                    case 3:  // a count far beyond the table
                        r.T[row + size_t(M)] = 1e6;
                        break;
                    default:  // a NaN position at the first target
                        r.T[row + size_t(M)] = 1;
                        r.T[row + 2 * size_t(M)] = kNaN;
                        break;
                }
                EXPECT_NE(check(reference::checkShareTable, r.T, M, values, r.L).found,
                          kShareTableOk);
                expectRowMajorCheckAgrees(r.T, M, W, values, r.L,
                                          "planted fault, W = " + std::to_string(W) +
                                              ", M = " + std::to_string(M) + ", trial " +
                                              std::to_string(trial));
            }
        }
    }
}

// Tables of 4096 rows or more are checked in four bands side by side first:
// with faults planted in several bands, each before or after the others'
// place, the first fault in row order is the one reported, as it is for the
// column-major table.
TEST(SpreadAccumulateCompute, RowMajorCheckOfLargeTablesNamesTheFirstProblem) {
    mexkit_test::Rng rng(404);
    for (int32_t M : {4096, 4099, 4111, 9000}) {
        for (int trial = 0; trial < 12; ++trial) {
            const int32_t W = 3 + trial % 8;
            RandomTable r = randomMatrix(M, W, 13, 31 * M + trial);
            const int32_t band = (M / 16) * 4;
            expectRowMajorCheckAgrees(r.T, M, W, M, r.L, "no fault, M = " + std::to_string(M));
            const int faults = 1 + rng.below(3);
            for (int f = 0; f < faults; ++f) {
                // A row in a random band (or the rows after the bands), at a
                // random place in it.
                const int32_t b = rng.below(4 * band < M ? 5 : 4);
                const int32_t from = b * band, to = b < 4 ? (b + 1) * band : M;
                const int32_t row = from + rng.below(to - from);
                r.T[row + size_t(M)] = 1;
                r.T[row + 2 * size_t(M)] = rng.below(2) ? 13 : kNaN;
            }
            EXPECT_NE(check(reference::checkShareTable, r.T, M, M, r.L).found, kShareTableOk);
            expectRowMajorCheckAgrees(r.T, M, W, M, r.L,
                                      std::to_string(faults) + " faults, M = " +
                                          std::to_string(M) + ", trial " + std::to_string(trial));
        }
    }
}

TEST(SpreadAccumulateCompute, RowMajorEntriesRunTheChosenPaths) {
    const int32_t M = 257, W = 9;
    const RandomTable r = randomMatrix(M, W, 17, 4343);
    const std::vector<double> held = mexkit_test::rowMajorCopy(r.T, M, W);
    EXPECT_TRUE(sameBits(spreadByRows(accumulateSharesRowMajorPaths.bestFunction(), r.v, held, W,
                                      r.L),
                         spreadByRows(accumulateSharesRowMajor, r.v, held, W, r.L)));
    std::vector<double> bad = held;
    bad[size_t(100) * W + 1] = 1;
    bad[size_t(100) * W + 2] = 17;  // one past the result
    expectSameProblem(checkByRows(checkShareTableRowMajorPaths.bestFunction(), bad, M, W, M, r.L),
                      checkByRows(checkShareTableRowMajor, bad, M, W, M, r.L), "the entry");
}

}  // namespace
