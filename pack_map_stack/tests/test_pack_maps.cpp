// packedLength and packMaps on raw arrays.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <vector>

#include "pack_cases.h"
#include "pack_map_stack.h"
#include "test_support.h"
#include "trunc.h"

using mexkit_test::sameBits;

namespace {

// A NaN with a payload no stack value has: marks positions nothing wrote.
double sentinel() {
    const uint64_t bits = 0x7ff8dead0000beefull;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

// Packs with exactly sized vectors, so the sanitizer build catches any read
// past the stack or the table and any write past the N elements.
std::vector<double> pack(const std::vector<double>& stack, const std::vector<double>& table,
                         int32_t K) {
    const int32_t N = packedLength(table.empty() ? nullptr : table.data(), K);
    EXPECT_GE(N, 0);
    std::vector<double> packed(static_cast<size_t>(N), sentinel());
    packMaps(stack.empty() ? nullptr : stack.data(), table.empty() ? nullptr : table.data(), K,
             packed.empty() ? nullptr : packed.data());
    return packed;
}

TEST(PackMaps, KnownTables) {
    for (const pack_cases::Case& c : pack_cases::cases()) {
        const std::vector<double> stack = mexkit_test::mixedDoubles(c.stackElements, 11);
        std::vector<double> expected;
        for (int offset : c.expected) {
            expected.push_back(offset == pack_cases::kUnwritten ? sentinel() : stack[offset]);
        }
        EXPECT_TRUE(sameBits(expected, pack(stack, c.table, static_cast<int32_t>(c.rows))))
            << c.name;
    }
}

TEST(PackMaps, NoMapsReadsNothing) {
    EXPECT_EQ(packedLength(nullptr, 0), 0);
    EXPECT_EQ(packedLength(nullptr, -3), 0);
    packMaps(nullptr, nullptr, 0, nullptr);
    packMaps(nullptr, nullptr, -3, nullptr);
}

TEST(PackedLength, SumsTheTruncatedProductsOfTheStoredEntries) {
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

// The copy loop against one memcpy per column, for run lengths around its
// widths and every alignment of the output (map 1's length shifts map 2's).
TEST(PackMaps, FastPathMatchesReference) {
    for (int32_t shift = 0; shift < 4; ++shift) {
        for (int32_t r = 0; r <= 40; ++r) {
            // Rows (41, 3), (shift, 1), (r, 2).
            const std::vector<double> table = {41, double(shift), double(r), 3, 1, 2};
            const std::vector<double> stack = mexkit_test::mixedDoubles(3 * 41 * 3, r + 50 * shift);
            const int32_t N = packedLength(table.data(), 3);
            std::vector<double> reference(N, sentinel()), fast(N, sentinel());
            pack_reference::packMaps(stack.data(), table.data(), 3, reference.data());
            packMaps(stack.data(), table.data(), 3, fast.data());
            ASSERT_TRUE(sameBits(reference, fast)) << "r = " << r << ", shift = " << shift;
        }
    }
}

// Random tables (whole and fractional counts, empty maps, maps taller and
// wider than the first) against the element-by-element offset rule.
TEST(PackMaps, RandomTablesFollowTheOffsetRule) {
    mexkit_test::Rng rng(5);
    for (int trial = 0; trial < 300; ++trial) {
        const int32_t K = 1 + rng.below(6);
        std::vector<double> table(2 * K);
        for (int32_t k = 0; k < 2 * K; ++k) {
            // Small counts, and counts around the copy loop's widths (4, 16).
            const double whole = static_cast<double>(rng.below(2) ? rng.below(9) : rng.below(41));
            table[k] = rng.below(4) == 0 ? whole + 0.5 : whole;
        }
        const int64_t R0 = mexkit::truncToInt32(table[0]);
        const int64_t S = R0 * mexkit::truncToInt32(table[K]);
        std::vector<int64_t> offsets;
        int64_t needed = 0;
        for (int32_t k = 0; k < K; ++k) {
            const int32_t r = mexkit::truncToInt32(table[k]);
            const int32_t c = mexkit::truncToInt32(table[K + k]);
            for (int32_t j = 0; j < c; ++j)
                for (int32_t i = 0; i < r; ++i) offsets.push_back(k * S + j * R0 + i);
        }
        for (int64_t o : offsets) needed = std::max(needed, o + 1);
        const std::vector<double> stack =
            mexkit_test::mixedDoubles(static_cast<size_t>(needed), 100 + trial);
        const std::vector<double> packed = pack(stack, table, K);
        ASSERT_GE(packed.size(), offsets.size()) << "trial " << trial;
        std::vector<double> expected(packed.size(), sentinel());
        for (size_t p = 0; p < offsets.size(); ++p) expected[p] = stack[offsets[p]];
        ASSERT_TRUE(sameBits(expected, packed)) << "trial " << trial;
    }
}

}  // namespace
