// The check that a target table can be spread into a result of L elements
// without reading or writing outside any array. The portable loop defines the
// answer; the AVX2 loop tests four rows at a time and hands every group of
// rows that looks wrong to the portable loop, which names the first problem.
#include <stddef.h>
#include <stdint.h>

#include "paths.h"
#include "spread_accumulate.h"
#include "trunc.h"

#if MEXKIT_HAVE_AVX2_PATH
#include <immintrin.h>
#endif

namespace mexkit::spread_accumulate {

namespace {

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
ShareTableCheck checkRows(const double* T, int64_t tableElements, int32_t M,
                          int64_t valueElements, int32_t L, int32_t first, int32_t end,
                          ShareTableProblem* problem) {
    const ptrdiff_t m = M;
    for (int32_t i = first; i < end; ++i) {
        const int32_t d = mexkit::truncToInt32(T[i + m]);
        if (d < 1) continue;
        const int64_t last = i + (static_cast<int64_t>(d) + 1) * m;
        problem->row = i;
        problem->count = d;
        problem->lastIndex = last;
        if (i >= valueElements) return kValuesTooShort;
        if (last >= kIndexLimit) return kRowTooLarge;
        if (last >= tableElements) return kRowTooShort;
        for (int32_t k = 0; k < d; ++k) {
            const double x = T[i + (2 + k) * m];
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

// Horizontal maximum and minimum of four int32 lanes.
MEXKIT_TARGET_AVX2 inline int32_t maxOf4(__m128i x) {
    x = _mm_max_epi32(x, _mm_shuffle_epi32(x, _MM_SHUFFLE(1, 0, 3, 2)));
    x = _mm_max_epi32(x, _mm_shuffle_epi32(x, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(x);
}

MEXKIT_TARGET_AVX2 inline int32_t minOf4(__m128i x) {
    x = _mm_min_epi32(x, _mm_shuffle_epi32(x, _MM_SHUFFLE(1, 0, 3, 2)));
    x = _mm_min_epi32(x, _mm_shuffle_epi32(x, _MM_SHUFFLE(2, 3, 0, 1)));
    return _mm_cvtsi128_si32(x);
}

// Groups of four rows. _mm256_cvttpd_epi32 gives INT32_MIN for NaN, the
// infinities and every value outside the int32 range, exactly as
// truncToInt32 does. For L >= 1 a position x truncates into 0 .. L-1
// exactly when -1 < x < L (both comparisons are false for NaN, and L is
// below 2^31), so positions are tested as doubles. Targets that every lane
// of a group has are loaded whole; the others with a mask, so nothing
// beyond a counted row's own targets is read. A group that fails any test
// goes to the row-by-row check, which names the first problem.
MEXKIT_TARGET_AVX2 ShareTableCheck checkAvx2(const double* T, int64_t tableElements, int32_t M,
                                              int64_t valueElements, int32_t L,
                                              ShareTableProblem* problem) {
    const ptrdiff_t m = M;
    const int64_t limit = tableElements < kIndexLimit ? tableElements : kIndexLimit;
    const __m128i zero = _mm_setzero_si128();
    const __m256d above = _mm256_set1_pd(-1.0);
    const __m256d below = _mm256_set1_pd(static_cast<double>(L));
    const __m256d allSet = _mm256_castsi256_pd(_mm256_set1_epi64x(-1));
    const int32_t groups = M & ~3;
    for (int32_t i = 0; i < groups; i += 4) {
        const __m128i d = _mm256_cvttpd_epi32(_mm256_loadu_pd(T + i + m));
        const __m128i counted = _mm_cmpgt_epi32(d, zero);
        if (_mm_testz_si128(counted, counted)) continue;
        const int32_t maxCount = maxOf4(_mm_and_si128(d, counted));
        const int32_t minCount = minOf4(d);  // below 1 when a lane is not counted
        // Every counted lane j reads up to i + j + (d_j + 1) * M.
        bool good = i + 3 < valueElements &&
                    i + 3 + (static_cast<int64_t>(maxCount) + 1) * m < limit;
        if (good) {
            __m256d inside = allSet;
            int32_t k = 0;
            for (; k < minCount; ++k) {
                const __m256d x = _mm256_loadu_pd(T + i + (2 + k) * m);
                inside = _mm256_and_pd(inside, _mm256_and_pd(_mm256_cmp_pd(x, above, _CMP_GT_OQ),
                                                             _mm256_cmp_pd(x, below, _CMP_LT_OQ)));
            }
            for (; k < maxCount; ++k) {
                const __m256i live = _mm256_cvtepi32_epi64(_mm_cmpgt_epi32(d, _mm_set1_epi32(k)));
                const __m256d x = _mm256_maskload_pd(T + i + (2 + k) * m, live);
                const __m256d ok = _mm256_and_pd(_mm256_cmp_pd(x, above, _CMP_GT_OQ),
                                                 _mm256_cmp_pd(x, below, _CMP_LT_OQ));
                inside = _mm256_and_pd(
                    inside, _mm256_or_pd(ok, _mm256_xor_pd(_mm256_castsi256_pd(live), allSet)));
            }
            good = _mm256_movemask_pd(inside) == 0xF;
        }
        if (!good) {
            const ShareTableCheck found =
                checkRows(T, tableElements, M, valueElements, L, i, i + 4, problem);
            if (found != kShareTableOk) return found;
        }
    }
    return checkRows(T, tableElements, M, valueElements, L, groups, M, problem);
}

#endif

}  // namespace

namespace reference {

ShareTableCheck checkShareTable(const double* T, int64_t tableElements, int32_t M,
                                int64_t valueElements, int32_t L, ShareTableProblem* problem) {
    clearProblem(problem);
    if (M <= 0) return kShareTableOk;
    const ShareTableCheck counts = checkCountColumn(tableElements, M, problem);
    if (counts != kShareTableOk) return counts;
    return checkRows(T, tableElements, M, valueElements, L, 0, M, problem);
}

}  // namespace reference

namespace {

#if MEXKIT_HAVE_AVX2_PATH
ShareTableCheck checkShareTableAvx2(const double* T, int64_t tableElements, int32_t M,
                                    int64_t valueElements, int32_t L,
                                    ShareTableProblem* problem) {
    // With L = 0 the first counted row is the answer: no need for groups.
    if (M <= 0 || L <= 0) {
        return reference::checkShareTable(T, tableElements, M, valueElements, L,
                                                 problem);
    }
    clearProblem(problem);
    const ShareTableCheck counts = checkCountColumn(tableElements, M, problem);
    if (counts != kShareTableOk) return counts;
    return checkAvx2(T, tableElements, M, valueElements, L, problem);
}
#endif

}  // namespace

extern const mexkit::PathTable<CheckShareTableFn> checkShareTablePaths = {
    {reference::checkShareTable, nullptr, MEXKIT_AVX2_ENTRY(checkShareTableAvx2)}};

ShareTableCheck checkShareTable(const double* T, int64_t tableElements, int32_t M,
                                int64_t valueElements, int32_t L, ShareTableProblem* problem) {
    return checkShareTablePaths.bestFunction()(T, tableElements, M, valueElements, L, problem);
}

}  // namespace mexkit::spread_accumulate
