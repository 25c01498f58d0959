// Size tables with known packed results, shared by the computation tests and
// the plug-in tests.
#ifndef MEXKIT_PACK_CASES_H
#define MEXKIT_PACK_CASES_H

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

namespace pack_cases {

// Marks a packed position that the copy does not write: it keeps the value
// the result was created with.
constexpr int kUnwritten = -1;

// A NaN with a payload no stack value has: marks positions nothing wrote.
inline double sentinel() {
    const uint64_t bits = 0x7ff8dead0000beefull;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

struct Case {
    const char* name;
    size_t rows;                // K
    size_t columns;             // columns of the size table
    std::vector<double> table;  // column-major, rows x columns
    size_t stackElements;
    std::vector<int> expected;  // stack offsets in packed order, or kUnwritten
};

inline std::vector<int> range(int first, int last) {
    std::vector<int> out;
    for (int i = first; i <= last; ++i) out.push_back(i);
    return out;
}

inline std::vector<int> join(std::vector<int> a, const std::vector<int>& b) {
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

inline std::vector<Case> cases() {
    const double nan = std::nan("");
    return {
        {"no maps", 0, 2, {}, 0, {}},
        {"one 3 x 2 map", 1, 2, {3, 2}, 6, range(0, 5)},
        {"(4, 3), (2, 2)", 2, 2, {4, 2, 3, 2}, 24, join(range(0, 11), {12, 13, 16, 17})},
        {"(5, 2), (0, 2), (3, 1)", 3, 2, {5, 0, 3, 2, 2, 1}, 30,
         join(range(0, 9), {20, 21, 22})},
        {"(5, 2), (3, 0), (3, 1)", 3, 2, {5, 3, 3, 2, 0, 1}, 30,
         join(range(0, 9), {20, 21, 22})},
        {"all (0, 0)", 3, 2, {0, 0, 0, 0, 0, 0}, 0, {}},
        {"third column ignored, even NaN and negative", 2, 3, {4, 2, 3, 2, nan, -7}, 24,
         join(range(0, 11), {12, 13, 16, 17})},
        {"(2, 3), (3, 2): a taller map reads s8 twice", 2, 2, {2, 3, 3, 2}, 12,
         join(range(0, 5), {6, 7, 8, 8, 9, 10})},
        {"(2, 2), (2, 3): a wider map reads past its block", 2, 2, {2, 2, 2, 3}, 10,
         join(range(0, 3), {4, 5, 6, 7, 8, 9})},
        {"(3, 3), (2.5, 2.5): two trailing positions", 2, 2, {3, 2.5, 3, 2.5}, 18,
         join(range(0, 8), {9, 10, 12, 13, kUnwritten, kUnwritten})},
        {"(1.5, 1.5) alone", 1, 2, {1.5, 1.5}, 1, {0, kUnwritten}},
        {"(3, 2), (0.5, 4): an empty map that still adds length", 2, 2, {3, 0.5, 2, 4}, 12,
         join(range(0, 5), {kUnwritten, kUnwritten})},
        {"-0 counts as 0", 2, 2, {2, -0.0, 1, 5}, 4, {0, 1}},
        {"first row count beyond 32 bits with 0 columns", 2, 2, {3e9, 1, 0, 1}, 1, {0}},
    };
}

}  // namespace pack_cases

#endif
