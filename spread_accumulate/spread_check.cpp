// The check that a target table can be spread into a result of L elements
// without reading or writing outside any array. The portable loop defines the
// answer; the AVX2 loop tests four rows at a time and hands every group of
// rows that looks wrong to the portable loop, which names the first problem.
// Both are written over the table's layout (spread_table.h): a table held row
// by row is checked by the same steps, only its entries read where they lie,
// and the table indices of the answers counted as for the column-major table.
#include <stddef.h>
#include <stdint.h>

#include "paths.h"
#include "spread_accumulate.h"
#include "spread_table.h"
#include "trunc.h"

#if MEXKIT_HAVE_AVX2_PATH
#include <immintrin.h>
#endif

namespace mexkit::spread_accumulate {

namespace {

using table::ColumnMajor;
using table::RowMajor;

const int64_t kIndexLimit = int64_t(1) << 31;

void clearProblem(ShareTableProblem* problem) {
    problem->row = 0;
    problem->count = 0;
    problem->target = 0;
    problem->position = 0.0;
    problem->lastIndex = 0;
}

// The count column must exist for every row: T[M + i] for i < M. M > 0.
ShareTableCheck checkCountColumn(int64_t tableElements, int32_t M, ShareTableProblem* problem) {
    const int64_t m = M;
    problem->lastIndex = 2 * m - 1;
    if (2 * m - 1 >= kIndexLimit) return kCountsTooLarge;
    if (tableElements < 2 * m) return kCountsTooShort;
    return kShareTableOk;
}

// Rows first .. end-1, one at a time; the count column is known to exist.
// Table indices are those of the column-major table, i + c*M, in either
// layout; a row-major table of M x W elements holds entry (i, c) exactly when
// the column-major one of M*W elements does.
template <class Layout>
ShareTableCheck checkRows(const Layout& table, int64_t tableElements, int32_t M,
                          int64_t valueElements, int32_t L, int32_t first, int32_t end,
                          ShareTableProblem* problem) {
    const ptrdiff_t m = M;
    for (int32_t i = first; i < end; ++i) {
        const int32_t d = mexkit::truncToInt32(*table.at(i, 1));
        if (d < 1) continue;
        const int64_t last = i + (static_cast<int64_t>(d) + 1) * m;
        problem->row = i;
        problem->count = d;
        problem->lastIndex = last;
        if (i >= valueElements) return kValuesTooShort;
        if (last >= kIndexLimit) return kRowTooLarge;
        if (last >= tableElements) return kRowTooShort;
        for (int32_t k = 0; k < d; ++k) {
            const double x = *table.at(i, 2 + k);
            const int32_t t = mexkit::truncToInt32(x);
            if (t < 0 || t >= L) {
                problem->target = k;
                problem->position = x;
                return kBadPosition;
            }
        }
    }
    clearProblem(problem);
    return kShareTableOk;
}

#if MEXKIT_HAVE_AVX2_PATH

// For L >= 1 a position x truncates into 0 .. L-1 exactly when -1 < x < L
// (both comparisons are false for NaN, and L is below 2^31): all lanes of
// the mask where that holds.
MEXKIT_TARGET_AVX2 inline __m256d insideResult(__m256d x, int32_t L) {
    return _mm256_and_pd(_mm256_cmp_pd(x, _mm256_set1_pd(-1.0), _CMP_GT_OQ),
                         _mm256_cmp_pd(x, _mm256_set1_pd(static_cast<double>(L)), _CMP_LT_OQ));
}

// True when every target of the counted rows i .. i+3 lies in 0 .. L-1.
// d: the rows' counts, minCount and maxCount the smallest and the largest;
// the targets of every counted row are in the table.
//
// Column-major, target k of the four rows is one vector; the targets that
// not all rows have are loaded with a mask, so nothing beyond a counted
// row's own targets is read.
MEXKIT_TARGET_AVX2 bool targetsInside(const ColumnMajor& table, ptrdiff_t i, __m128i d,
                                      int32_t minCount, int32_t maxCount, int32_t L) {
    const __m256d allSet = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    __m256d inside = allSet;
    int32_t k = 0;
    for (; k < minCount; ++k) {
        inside = _mm256_and_pd(inside, insideResult(_mm256_loadu_pd(table.at(i, 2 + k)), L));
    }
    for (; k < maxCount; ++k) {
        const __m256i live = _mm256_cvtepi32_epi64(_mm_cmpgt_epi32(d, _mm_set1_epi32(k)));
        const __m256d ok = insideResult(_mm256_maskload_pd(table.at(i, 2 + k), live), L);
        inside = _mm256_and_pd(
            inside, _mm256_or_pd(ok, _mm256_xor_pd(_mm256_castsi256_pd(live), allSet)));
    }
    return _mm256_movemask_pd(inside) == 0xF;
}

// Row-major, four targets of one row are one vector (table::rowBlocksOf4,
// which reads only the rows' own targets); the lanes left out read as 0,
// which lies inside (L >= 1).
MEXKIT_TARGET_AVX2 inline bool targetsInside(const RowMajor& table, ptrdiff_t i, __m128i d,
                                             int32_t minCount, int32_t maxCount, int32_t L) {
    __m256d inside = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    for (int32_t k = 0; k < maxCount; k += 4) {
        __m256d r[4];
        table::rowBlocksOf4(table, i, k, d, minCount, r);
        for (int32_t j = 0; j < 4; ++j) inside = _mm256_and_pd(inside, insideResult(r[j], L));
    }
    return _mm256_movemask_pd(inside) == 0xF;
}

// True when rows i .. i+3 certainly hold no problem (L >= 1): the counts
// truncated in a vector (table::countsOf4), the targets of the counted rows
// tested as doubles (targetsInside) once their values and their extent are
// known to exist. False when the group may hold one.
template <class Layout>
MEXKIT_TARGET_AVX2 inline bool groupFine(const Layout& table, int64_t limit, int32_t M,
                                         int64_t valueElements, int32_t L, int32_t i) {
    const __m128i d = table::countsOf4(table, i);
    const __m128i counted = _mm_cmpgt_epi32(d, _mm_setzero_si128());
    if (_mm_testz_si128(counted, counted)) return true;
    const int32_t maxCount = table::maxOf4(_mm_and_si128(d, counted));
    const int32_t minCount = table::minOf4(d);  // below 1 when a lane is not counted
    // Every counted lane j reads up to i + j + (d_j + 1) * M (row-major:
    // then every row of the group has columns up to maxCount + 1).
    return i + 3 < valueElements &&
           i + 3 + (static_cast<int64_t>(maxCount) + 1) * static_cast<int64_t>(M) < limit &&
           targetsInside(table, i, d, minCount, maxCount, L);
}

// Groups from .. to-1 (multiples of 4) in order; a group that may hold a
// problem goes to the row-by-row check, which names the first one.
template <class Layout>
MEXKIT_TARGET_AVX2 ShareTableCheck checkGroups(const Layout& table, int64_t tableElements,
                                               int32_t M, int64_t valueElements, int32_t L,
                                               int32_t from, int32_t to,
                                               ShareTableProblem* problem) {
    const int64_t limit = tableElements < kIndexLimit ? tableElements : kIndexLimit;
    for (int32_t i = from; i < to; i += 4) {
        if (groupFine(table, limit, M, valueElements, L, i)) continue;
        const ShareTableCheck found =
            checkRows(table, tableElements, M, valueElements, L, i, i + 4, problem);
        if (found != kShareTableOk) return found;
    }
    return kShareTableOk;
}

// A table held row by row is one stream, which the processor's own fetching
// reads well below the memory's speed; tested as four bands side by side it
// is four. (Column-major, the columns already are several streams.)
const int32_t kBandsFrom = 4096;  // rows

// The rows of one of four equal bands of whole groups, for a row-major table
// of kBandsFrom rows or more; 0 otherwise.
int32_t bandRows(const ColumnMajor&, int32_t) { return 0; }
int32_t bandRows(const RowMajor&, int32_t M) { return M >= kBandsFrom ? (M / 16) * 4 : 0; }

// The whole check (L >= 1). Row-major, the four bands are first tested side
// by side for as long as every group passes; then each band goes on in order
// from where that stopped, then the groups after the bands, then the rows
// after the last group one by one. Every group tested side by side holds no
// problem, so the first problem found in this order is the first in row
// order.
template <class Layout>
MEXKIT_TARGET_AVX2 ShareTableCheck checkAvx2(const Layout& table, int64_t tableElements,
                                              int32_t M, int64_t valueElements, int32_t L,
                                              ShareTableProblem* problem) {
    const int64_t limit = tableElements < kIndexLimit ? tableElements : kIndexLimit;
    const int32_t band = bandRows(table, M);
    int32_t done = 0;  // rows at the start of each band known to hold no problem
    for (; done < band; done += 4) {
        // All four bands every time (no short circuit), so that their loads
        // run side by side.
        const int fine = int{groupFine(table, limit, M, valueElements, L, done)} &
                         int{groupFine(table, limit, M, valueElements, L, band + done)} &
                         int{groupFine(table, limit, M, valueElements, L, 2 * band + done)} &
                         int{groupFine(table, limit, M, valueElements, L, 3 * band + done)};
        if (!fine) break;
    }
    for (int32_t b = 0; b < 4 && band > 0; ++b) {
        const ShareTableCheck found = checkGroups(table, tableElements, M, valueElements, L,
                                                  b * band + done, (b + 1) * band, problem);
        if (found != kShareTableOk) return found;
    }
    const int32_t groups = M & ~3;
    const ShareTableCheck found =
        checkGroups(table, tableElements, M, valueElements, L, 4 * band, groups, problem);
    if (found != kShareTableOk) return found;
    return checkRows(table, tableElements, M, valueElements, L, groups, M, problem);
}

#endif

// The defined check over either layout.
template <class Layout>
ShareTableCheck checkReference(const Layout& table, int64_t tableElements, int32_t M,
                               int64_t valueElements, int32_t L, ShareTableProblem* problem) {
    clearProblem(problem);
    if (M <= 0) return kShareTableOk;
    const ShareTableCheck counts = checkCountColumn(tableElements, M, problem);
    if (counts != kShareTableOk) return counts;
    return checkRows(table, tableElements, M, valueElements, L, 0, M, problem);
}

#if MEXKIT_HAVE_AVX2_PATH
template <class Layout>
ShareTableCheck checkFast(const Layout& table, int64_t tableElements, int32_t M,
                          int64_t valueElements, int32_t L, ShareTableProblem* problem) {
    // With L = 0 the first counted row is the answer: no need for groups.
    if (M <= 0 || L <= 0) {
        return checkReference(table, tableElements, M, valueElements, L, problem);
    }
    clearProblem(problem);
    const ShareTableCheck counts = checkCountColumn(tableElements, M, problem);
    if (counts != kShareTableOk) return counts;
    return checkAvx2(table, tableElements, M, valueElements, L, problem);
}
#endif

// The elements of an M x W matrix (W >= 0).
int64_t elementsOf(int32_t M, int32_t W) {
    return M > 0 && W > 0 ? static_cast<int64_t>(M) * W : 0;
}

}  // namespace

namespace reference {

ShareTableCheck checkShareTable(const double* T, int64_t tableElements, int32_t M,
                                int64_t valueElements, int32_t L, ShareTableProblem* problem) {
    return checkReference(ColumnMajor{T, M}, tableElements, M, valueElements, L, problem);
}

ShareTableCheck checkShareTableRowMajor(const double* T, int32_t M, int32_t W,
                                        int64_t valueElements, int32_t L,
                                        ShareTableProblem* problem) {
    return checkReference(RowMajor{T, W}, elementsOf(M, W), M, valueElements, L, problem);
}

}  // namespace reference

namespace {

#if MEXKIT_HAVE_AVX2_PATH
ShareTableCheck checkShareTableAvx2(const double* T, int64_t tableElements, int32_t M,
                                    int64_t valueElements, int32_t L,
                                    ShareTableProblem* problem) {
    return checkFast(ColumnMajor{T, M}, tableElements, M, valueElements, L, problem);
}

ShareTableCheck checkShareTableRowMajorAvx2(const double* T, int32_t M, int32_t W,
                                            int64_t valueElements, int32_t L,
                                            ShareTableProblem* problem) {
    return checkFast(RowMajor{T, W}, elementsOf(M, W), M, valueElements, L, problem);
}
#endif

}  // namespace

extern const mexkit::PathTable<CheckShareTableFn> checkShareTablePaths = {
    {reference::checkShareTable, nullptr, MEXKIT_AVX2_ENTRY(checkShareTableAvx2)}};
extern const mexkit::PathTable<CheckShareTableRowMajorFn> checkShareTableRowMajorPaths = {
    {reference::checkShareTableRowMajor, nullptr,
     MEXKIT_AVX2_ENTRY(checkShareTableRowMajorAvx2)}};

ShareTableCheck checkShareTable(const double* T, int64_t tableElements, int32_t M,
                                int64_t valueElements, int32_t L, ShareTableProblem* problem) {
    return checkShareTablePaths.bestFunction()(T, tableElements, M, valueElements, L, problem);
}

ShareTableCheck checkShareTableRowMajor(const double* T, int32_t M, int32_t W,
                                        int64_t valueElements, int32_t L,
                                        ShareTableProblem* problem) {
    return checkShareTableRowMajorPaths.bestFunction()(T, M, W, valueElements, L, problem);
}

}  // namespace mexkit::spread_accumulate
