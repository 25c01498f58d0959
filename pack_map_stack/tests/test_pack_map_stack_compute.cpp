// packedLength and packMaps on raw arrays, packMaps on every path.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pack_cases.h"
#include "pack_map_stack.h"
#include "path_testing.h"
#include "test_support.h"
#include "trunc.h"

using namespace mexkit::pack_map_stack;

using mexkit::Path;
using mexkit_test::againstReference;
using mexkit_test::onEveryPath;
using mexkit_test::sameBits;

namespace {

using pack_cases::sentinel;

// Packs with exactly sized vectors, so the sanitizer build catches any read
// past the stack or the table and any write past the N elements.
std::vector<double> pack(PackFn run, const std::vector<double>& stack,
                         const std::vector<double>& table, int32_t K) {
    const int32_t N = packedLength(table.empty() ? nullptr : table.data(), K);
    EXPECT_GE(N, 0);
    std::vector<double> packed(static_cast<size_t>(N), sentinel());
    run(stack.empty() ? nullptr : stack.data(), table.empty() ? nullptr : table.data(), K,
        packed.empty() ? nullptr : packed.data());
    return packed;
}

TEST(PackMapStackCompute, KnownTables) {
    onEveryPath(packMapsPaths, [&](Path, PackFn run) {
        for (const pack_cases::Case& c : pack_cases::cases()) {
            const std::vector<double> stack = mexkit_test::mixedDoubles(c.stackElements, 11);
            std::vector<double> expected;
            for (int offset : c.expected) {
                expected.push_back(offset == pack_cases::kUnwritten ? sentinel() : stack[offset]);
            }
            EXPECT_TRUE(
                sameBits(expected, pack(run, stack, c.table, static_cast<int32_t>(c.rows))))
                << c.name;
        }
    });
}

TEST(PackMapStackCompute, NoMapsReadsNothing) {
    EXPECT_EQ(packedLength(nullptr, 0), 0);
    EXPECT_EQ(packedLength(nullptr, -3), 0);
    packMaps(nullptr, nullptr, 0, nullptr);
    packMaps(nullptr, nullptr, -3, nullptr);
    onEveryPath(packMapsPaths, [&](Path, PackFn run) {
        run(nullptr, nullptr, 0, nullptr);
        run(nullptr, nullptr, -3, nullptr);
    });
}

TEST(PackMapStackCompute, SumsTheTruncatedProductsOfTheStoredEntries) {
    const struct {
        std::vector<double> table;  // K x 2, column-major
        int32_t expected;
    } cases[] = {
        {{0.5, 0.5, 3, 3}, 2},          // 1 + 1, not trunc(1.5 + 1.5)
        {{1.5, 1.5}, 2},                // 2.25, not 1 x 1
        {{0.9, 7}, 6},                  // an empty map with length 6.3
        {{0.1, 30}, 3},                 // 3.0000000000000004 in double
        {{3, 2.5, 3, 2.5}, 15},
        {{480, 240, 120, 60, 30, 640, 320, 160, 80, 40}, 409200},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(packedLength(c.table.data(), static_cast<int32_t>(c.table.size() / 2)),
                  c.expected);
    }
}

// Stack size that the offset rule addresses for a K x 2 table.
size_t addressedElements(const std::vector<double>& table, int32_t K) {
    const int64_t R0 = mexkit::truncToInt32(table[0]);
    const int64_t S = R0 * mexkit::truncToInt32(table[K]);
    int64_t needed = 0;
    for (int32_t k = 0; k < K; ++k) {
        const int64_t r = mexkit::truncToInt32(table[k]);
        const int64_t c = mexkit::truncToInt32(table[K + k]);
        if (r > 0 && c > 0) needed = std::max(needed, k * S + (c - 1) * R0 + r);
    }
    return static_cast<size_t>(needed);
}

// The fast path joins runs that are adjacent in the stack; it must give the
// bits of one memcpy per column for layouts that join and layouts that must
// not. The entry must give the bits of the path it chose.
TEST(PackMapStackCompute, FastPathMatchesReference) {
    const std::vector<std::vector<double>> tables = {
        {4, 4, 4, 3, 3, 3},        // equal maps: one run
        {4, 4, 2, 3, 2, 3},        // a full-height map with fewer columns, then a gap
        {4, 4, 3, 5},              // a full-height map wider than the first
        {2, 3, 3, 2},              // a taller map: overlapping runs
        {3, 0, 3, 2, 2, 2},        // an empty map between two full ones
        {3, 3.5, 0.5, 2, 2, 9},    // fractional counts, a fractional empty map
        {1, 1, 1, 1, 1, 1, 1, 1},  // 1 x 1 maps back to back
        {7, 5, 7, 7, 3, 4, 1, 2},
    };
    for (size_t t = 0; t < tables.size(); ++t) {
        const std::vector<double>& table = tables[t];
        const int32_t K = static_cast<int32_t>(table.size() / 2);
        const std::vector<double> stack = mexkit_test::mixedDoubles(addressedElements(table, K), K);
        const int32_t N = packedLength(table.data(), K);
        againstReference(packMapsPaths, [&](Path, PackFn fastPath, PackFn referencePath) {
            std::vector<double> reference(N, sentinel()), fast(N, sentinel());
            referencePath(stack.data(), table.data(), K, reference.data());
            fastPath(stack.data(), table.data(), K, fast.data());
            EXPECT_TRUE(sameBits(reference, fast)) << "table " << t;
        });
        std::vector<double> chosen(N, sentinel()), entry(N, sentinel());
        packMapsPaths.bestFunction()(stack.data(), table.data(), K, chosen.data());
        packMaps(stack.data(), table.data(), K, entry.data());
        EXPECT_TRUE(sameBits(chosen, entry)) << "the entry, table " << t;
    }
}

// Random tables (whole and fractional counts, empty maps, maps taller and
// wider than the first) against the element-by-element offset rule.
TEST(PackMapStackCompute, RandomTablesFollowTheOffsetRule) {
    mexkit_test::Rng rng(5);
    for (int trial = 0; trial < 300; ++trial) {
        const int32_t K = 1 + rng.below(6);
        std::vector<double> table(2 * K);
        for (int32_t k = 0; k < 2 * K; ++k) {
            // Mostly small counts, so that maps as tall as the first are common.
            const double whole = static_cast<double>(rng.below(4) ? rng.below(5) : rng.below(20));
            table[k] = rng.below(4) == 0 ? whole + 0.5 : whole;
        }
        const int64_t R0 = mexkit::truncToInt32(table[0]);
        const int64_t S = R0 * mexkit::truncToInt32(table[K]);
        std::vector<int64_t> offsets;
        for (int32_t k = 0; k < K; ++k) {
            const int32_t r = mexkit::truncToInt32(table[k]);
            const int32_t c = mexkit::truncToInt32(table[K + k]);
            for (int32_t j = 0; j < c; ++j)
                for (int32_t i = 0; i < r; ++i) offsets.push_back(k * S + j * R0 + i);
        }
        const std::vector<double> stack =
            mexkit_test::mixedDoubles(addressedElements(table, K), 100 + trial);
        onEveryPath(packMapsPaths, [&](Path, PackFn run) {
            const std::vector<double> packed = pack(run, stack, table, K);
            ASSERT_GE(packed.size(), offsets.size()) << "trial " << trial;
            std::vector<double> expected(packed.size(), sentinel());
            for (size_t p = 0; p < offsets.size(); ++p) expected[p] = stack[offsets[p]];
            ASSERT_TRUE(sameBits(expected, packed)) << "trial " << trial;
        });
    }
}

}  // namespace
