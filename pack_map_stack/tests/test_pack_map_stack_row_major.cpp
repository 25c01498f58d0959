// packMapsRowMajor against the column-major reference: the same stack held
// in C order as an R0 x C0 x L array must pack to the same bits in the same
// positions, on every path.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "pack_cases.h"
#include "pack_map_stack.h"
#include "path_testing.h"
#include "test_support.h"
#include "trunc.h"

using namespace mexkit::pack_map_stack;

using mexkit::Path;
using mexkit_test::onEveryPath;
using mexkit_test::sameBits;

namespace {

using pack_cases::sentinel;

struct Stack {
    int32_t rows, columns, depth;
    std::vector<double> byColumns;  // Fortran order: (i, j, k) at (k*C0 + j)*R0 + i
    std::vector<double> byRows;     // C order: (i, j, k) at (i*C0 + j)*L + k
};

Stack makeStack(int32_t rows, int32_t columns, int32_t depth, uint64_t seed) {
    Stack s{rows, columns, depth, {}, {}};
    const size_t count = size_t(rows) * columns * depth;
    s.byColumns = mexkit_test::mixedDoubles(count, seed, 0.2);
    s.byRows.resize(count);
    for (size_t k = 0; k < size_t(depth); ++k) {
        for (size_t j = 0; j < size_t(columns); ++j) {
            for (size_t i = 0; i < size_t(rows); ++i) {
                s.byRows[(i * columns + j) * depth + k] = s.byColumns[(k * columns + j) * rows + i];
            }
        }
    }
    return s;
}

// The row-major path on s.byRows, written into a vector of N elements plus a
// guard of 16 at a chosen misalignment (in doubles) from a 64-byte boundary,
// so that both the streamed and the plain stores run; against the
// column-major reference on s.byColumns. Positions the copy leaves alone and
// the guard must keep the sentinel.
::testing::AssertionResult matchesReference(PackRowMajorFn run, const Stack& s,
                                            const std::vector<double>& table, int32_t K,
                                            size_t misalignment) {
    const int32_t N = packedLength(table.data(), K);
    std::vector<double> expected(size_t(N) + 16, sentinel());
    reference::packMaps(s.byColumns.data(), table.data(), K, expected.data());
    std::vector<double> storage(size_t(N) + 16 + 8 + 8, sentinel());
    size_t start = 0;
    while ((reinterpret_cast<uintptr_t>(storage.data() + start) & 63) != 0) ++start;
    start += misalignment;
    double* packed = storage.data() + start;
    run(s.byRows.data(), s.depth, table.data(), K, packed);
    const std::vector<double> actual(packed, packed + N + 16);
    ::testing::AssertionResult same = sameBits(expected, actual);
    if (!same) {
        same << " for a " << s.rows << " x " << s.columns << " x " << s.depth << " stack, K = "
             << K << ", packed at +" << misalignment << " doubles from a line";
    }
    return same;
}

// K x 2 tables, column-major, from (rows, columns) pairs.
std::vector<double> tableOf(const std::vector<std::pair<double, double>>& maps) {
    std::vector<double> table(2 * maps.size());
    for (size_t k = 0; k < maps.size(); ++k) {
        table[k] = maps[k].first;
        table[maps.size() + k] = maps[k].second;
    }
    return table;
}

TEST(PackMapStackRowMajor, KnownStacksMatchTheColumnMajorReference) {
    const struct {
        int32_t depth;  // L >= K
        std::vector<std::pair<double, double>> maps;
    } cases[] = {
        {1, {{1, 1}}},
        {1, {{9, 5}}},                                   // one map, 2-D
        {2, {{4, 3}, {2, 2}}},
        {3, {{5, 2}, {0, 2}, {3, 1}}},                   // an empty map keeps its slice
        {3, {{5, 2}, {3, 0}, {3, 1}}},
        {2, {{3, 3}, {2.5, 2.5}}},                       // two trailing positions
        {3, {{3, 2}, {0.5, 4}, {2.9, 1.99}}},            // fractional counts truncate
        {5, {{8, 8}, {8, 8}, {7, 3}}},                   // spare slices
        {3, {{8, 7}, {8, 7}, {8, 7}}},                   // exactly one band
        {3, {{9, 4}, {9, 4}, {1, 4}}},                   // a band and one row
        {4, {{17, 6}, {16, 6}, {15, 5}, {0, 0}}},        // band edges
        {3, {{33, 32}, {32, 31}, {31, 1}}},
        {2, {{24, 3}, {0, 1e9}}},                        // an empty map wider than any
        {3, {{6, 6}, {3e9, 0}, {6, 6}}},                 // a count beyond 32 bits, empty
        {6, {{40, 13}, {20, 13}, {40, 1}, {1, 13}, {0, 0}, {39.5, 12.5}}},
    };
    onEveryPath(packMapsRowMajorPaths, [&](Path, PackRowMajorFn run) {
        uint64_t seed = 1;
        for (const auto& c : cases) {
            const std::vector<double> table = tableOf(c.maps);
            const int32_t K = static_cast<int32_t>(c.maps.size());
            const Stack s = makeStack(mexkit::truncToInt32(table[0]),
                                      mexkit::truncToInt32(table[K]), c.depth, seed++);
            ASSERT_TRUE(rowMajorStackCovers(table.data(), K, s.rows, s.columns, s.depth));
            for (size_t misalignment : {0, 1, 4}) {
                EXPECT_TRUE(matchesReference(run, s, table, K, misalignment));
            }
        }
    });
}

// Random stacks: sizes around the band of eight, maps of every size within
// the first (empty, fractional, as tall or as wide as the first), spare
// slices.
TEST(PackMapStackRowMajor, RandomStacksMatchTheColumnMajorReference) {
    mexkit_test::Rng rng(17);
    onEveryPath(packMapsRowMajorPaths, [&](Path, PackRowMajorFn run) {
        for (int trial = 0; trial < 200; ++trial) {
            const int32_t R0 = 1 + rng.below(rng.below(3) ? 20 : 70);
            const int32_t C0 = 1 + rng.below(rng.below(3) ? 12 : 40);
            const int32_t K = 1 + rng.below(5);
            const int32_t depth = K + (rng.below(3) == 0 ? rng.below(3) : 0);
            std::vector<std::pair<double, double>> maps = {{R0, C0}};
            for (int32_t k = 1; k < K; ++k) {
                const auto count = [&](int32_t limit) {
                    const int32_t pick = rng.below(4);
                    const double whole = pick == 0 ? limit : pick == 1 ? 0 : rng.below(limit + 1);
                    return rng.below(4) == 0 && whole < limit ? whole + 0.5 : whole;
                };
                maps.push_back({count(R0), count(C0)});
            }
            const std::vector<double> table = tableOf(maps);
            const Stack s = makeStack(R0, C0, depth, 1000 + trial);
            ASSERT_TRUE(rowMajorStackCovers(table.data(), K, R0, C0, depth));
            ASSERT_TRUE(matchesReference(run, s, table, K, trial % 3)) << "trial " << trial;
        }
    });
}

// Large enough that the AVX2 path streams its runs: heights that are
// multiples of eight (every run a whole line when the packed vector starts
// on one) beside heights that are not, and a start off the line.
TEST(PackMapStackRowMajor, LargeStacksMatchTheColumnMajorReference) {
    const Stack s = makeStack(808, 800, 4, 99);
    const std::vector<double> table =
        tableOf({{808, 800}, {405, 400}, {200, 200}, {807.5, 3}});
    ASSERT_GE(packedLength(table.data(), 4), 1 << 19);
    onEveryPath(packMapsRowMajorPaths, [&](Path, PackRowMajorFn run) {
        for (size_t misalignment : {0, 3}) {
            EXPECT_TRUE(matchesReference(run, s, table, 4, misalignment));
        }
    });
    // The entry takes one of the paths.
    const int32_t N = packedLength(table.data(), 4);
    std::vector<double> viaEntry(N, sentinel()), viaReference(N, sentinel());
    packMapsRowMajor(s.byRows.data(), 4, table.data(), 4, viaEntry.data());
    reference::packMapsRowMajor(s.byRows.data(), 4, table.data(), 4, viaReference.data());
    EXPECT_TRUE(sameBits(viaReference, viaEntry));
}

TEST(PackMapStackRowMajor, NoMapsReadsNothing) {
    packMapsRowMajor(nullptr, 1, nullptr, 0, nullptr);
    onEveryPath(packMapsRowMajorPaths, [&](Path, PackRowMajorFn run) {
        run(nullptr, 1, nullptr, 0, nullptr);
        run(nullptr, 1, nullptr, -2, nullptr);
    });
}

// Which stacks the row-major copy takes: exactly those whose slices hold
// every map's region where the column-major offsets put it.
TEST(PackMapStackRowMajor, CoversOnlyStacksWhoseSlicesHoldTheMaps) {
    const double big = 3e9;  // truncates to -2^31
    const struct {
        const char* name;
        std::vector<std::pair<double, double>> maps;
        int64_t rows, columns, depth;
        bool covered;
    } cases[] = {
        {"one slice per map", {{4, 3}, {2, 2}}, 4, 3, 2, true},
        {"spare slices", {{4, 3}, {2, 2}}, 4, 3, 7, true},
        {"one map as a matrix", {{4, 3}}, 4, 3, 1, true},
        {"fractional counts within the first", {{4.7, 3.2}, {4.9, 3.9}}, 4, 3, 2, true},
        {"maps as tall and as wide as the first", {{4, 3}, {4, 1}, {1, 3}}, 4, 3, 3, true},
        {"empty maps of any counts", {{4, 3}, {0, 50}, {50, 0}, {0.5, 9}, {big, 0}}, 4, 3, 5,
         true},
        {"no maps", {}, 4, 3, 2, false},
        {"fewer slices than maps", {{4, 3}, {2, 2}, {1, 1}}, 4, 3, 2, false},
        {"rows differ from the first map's", {{4, 3}, {2, 2}}, 5, 3, 2, false},
        {"columns differ from the first map's", {{4, 3}, {2, 2}}, 4, 2, 2, false},
        {"the stack as a matrix of blocks side by side", {{4, 3}, {2, 2}}, 4, 6, 1, false},
        {"a map taller than the first", {{2, 3}, {3, 2}}, 2, 3, 2, false},
        {"a map wider than the first", {{2, 2}, {2, 3}}, 2, 2, 2, false},
        {"a first row count beyond 32 bits", {{big, 0}, {1, 1}}, 0, 0, 2, false},
        {"not two or three dimensions", {{4, 3}}, 4, 3, -1, false},
    };
    for (const auto& c : cases) {
        const std::vector<double> table = tableOf(c.maps);
        const int32_t K = static_cast<int32_t>(c.maps.size());
        EXPECT_EQ(rowMajorStackCovers(table.empty() ? nullptr : table.data(), K, c.rows,
                                      c.columns, c.depth),
                  c.covered)
            << c.name;
    }
}

}  // namespace
