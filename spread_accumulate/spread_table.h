// How the spreading (spread_accumulate.cpp) and its check (spread_check.cpp)
// address a target table: the two layouts a table comes in, and the AVX2
// loads of four rows at a time in each. Internal to this module.
//
// ColumnMajor: the table as MATLAB and Octave hold it, M rows with row
// stride M, element (i, c) at i + c*M.
// RowMajor: an M x W matrix held row by row (a C-ordered NumPy array),
// element (i, c) at i*W + c, so a row's count and targets are adjacent.
//
// The loops are written once over a layout, so both layouts take the same
// steps in the same order and give the same bits.
#ifndef MEXKIT_SPREAD_TABLE_H
#define MEXKIT_SPREAD_TABLE_H

#include <stddef.h>
#include <stdint.h>

#include "paths.h"

#if MEXKIT_HAVE_AVX2_PATH
#include <immintrin.h>
#endif

namespace mexkit::spread_accumulate::table {

struct ColumnMajor {
    const double* T;
    ptrdiff_t m;  // rows
    const double* at(ptrdiff_t i, ptrdiff_t c) const { return T + i + c * m; }
};

struct RowMajor {
    const double* T;
    ptrdiff_t w;  // columns
    const double* at(ptrdiff_t i, ptrdiff_t c) const { return T + i * w + c; }
};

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

// The counts of rows i .. i+3, truncated as truncToInt32 truncates
// (_mm256_cvttpd_epi32 gives INT32_MIN for NaN, the infinities and every
// value outside the int32 range).
MEXKIT_TARGET_AVX2 inline __m128i countsOf4(const ColumnMajor& t, ptrdiff_t i) {
    return _mm256_cvttpd_epi32(_mm256_loadu_pd(t.at(i, 1)));
}

MEXKIT_TARGET_AVX2 inline __m128i countsOf4(const RowMajor& t, ptrdiff_t i) {
    return _mm256_cvttpd_epi32(
        _mm256_set_pd(*t.at(i + 3, 1), *t.at(i + 2, 1), *t.at(i + 1, 1), *t.at(i, 1)));
}

// Targets k .. k+n-1 (1 <= n <= 4) of rows i .. i+3: x[j] holds target k + j
// of the four rows, lane r that of row i + r. d holds the rows' counts (below
// 1 for a row not counted), minCount the smallest of them and maxCount the
// largest, k + n <= maxCount, and every counted row has its targets in the
// table. A lane whose row has fewer than k + j + 1 targets holds anything:
// its entry must not be used.
//
// Column-major, target k of the four rows is one vector; a row's entries past
// its own targets may lie beyond the table and are not read (masked loads).
MEXKIT_TARGET_AVX2 inline void targetsOf4(const ColumnMajor& t, ptrdiff_t i, int32_t k,
                                          int32_t n, __m128i d, int32_t minCount, int32_t,
                                          __m256d x[4]) {
    for (int32_t j = 0; j < n; ++j) {
        const double* p = t.at(i, 2 + k + j);
        if (k + j < minCount) {
            x[j] = _mm256_loadu_pd(p);
        } else {
            const __m128i live = _mm_cmpgt_epi32(d, _mm_set1_epi32(k + j));
            x[j] = _mm256_maskload_pd(p, _mm256_cvtepi32_epi64(live));
        }
    }
}

// Row-major, the four targets of each row are one vector, and the 4 x 4
// block is transposed. Some row has maxCount targets, so every row of the
// matrix has columns up to maxCount + 1: the entries of columns 2 + k ..
// 1 + k + n lie inside each row. Columns past that are not read (a masked
// load where the block would run past column maxCount + 1).
MEXKIT_TARGET_AVX2 inline void targetsOf4(const RowMajor& t, ptrdiff_t i, int32_t k, int32_t n,
                                          __m128i, int32_t, int32_t maxCount, __m256d x[4]) {
    __m256d r[4];
    if (k + 4 <= maxCount) {
        for (int32_t j = 0; j < 4; ++j) r[j] = _mm256_loadu_pd(t.at(i + j, 2 + k));
    } else {
        const __m256i inside =
            _mm256_cmpgt_epi64(_mm256_set1_epi64x(n), _mm256_setr_epi64x(0, 1, 2, 3));
        for (int32_t j = 0; j < 4; ++j) r[j] = _mm256_maskload_pd(t.at(i + j, 2 + k), inside);
    }
    const __m256d a = _mm256_unpacklo_pd(r[0], r[1]);  // (0,k) (1,k) (0,k+2) (1,k+2)
    const __m256d b = _mm256_unpackhi_pd(r[0], r[1]);  // (0,k+1) (1,k+1) (0,k+3) (1,k+3)
    const __m256d c = _mm256_unpacklo_pd(r[2], r[3]);
    const __m256d e = _mm256_unpackhi_pd(r[2], r[3]);
    x[0] = _mm256_permute2f128_pd(a, c, 0x20);
    x[1] = _mm256_permute2f128_pd(b, e, 0x20);
    x[2] = _mm256_permute2f128_pd(a, c, 0x31);
    x[3] = _mm256_permute2f128_pd(b, e, 0x31);
}

#endif

}  // namespace mexkit::spread_accumulate::table

#endif
