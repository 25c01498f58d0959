// How the spreading (spread_accumulate.cpp) and its check (spread_check.cpp)
// address a target table: the two layouts a table comes in, and the AVX2
// steps over four rows at a time that both take. Internal to this module.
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

// Row-major: targets k .. k+3 of each of rows i .. i+3, r[j] those of row
// i + j as they lie. d holds the rows' counts (below 1 for a row not
// counted), minCount the smallest. Only the rows' own targets are read:
// where not every row has all four, each row's block is loaded with the mask
// of its own, and the lanes left out read as 0.
MEXKIT_TARGET_AVX2 inline void rowBlocksOf4(const RowMajor& t, ptrdiff_t i, int32_t k, __m128i d,
                                            int32_t minCount, __m256d r[4]) {
    if (k + 4 <= minCount) {
        for (int32_t j = 0; j < 4; ++j) r[j] = _mm256_loadu_pd(t.at(i + j, 2 + k));
        return;
    }
    // The targets each row has from k on, formed in 64 bits (a count may be
    // INT32_MIN), then compared with the lanes' offsets 0 .. 3.
    const __m256i left = _mm256_sub_epi64(_mm256_cvtepi32_epi64(d), _mm256_set1_epi64x(k));
    const __m256i lanes = _mm256_setr_epi64x(0, 1, 2, 3);
    const __m256i own[4] = {_mm256_permute4x64_epi64(left, 0x00),
                            _mm256_permute4x64_epi64(left, 0x55),
                            _mm256_permute4x64_epi64(left, 0xAA),
                            _mm256_permute4x64_epi64(left, 0xFF)};
    for (int32_t j = 0; j < 4; ++j) {
        r[j] = _mm256_maskload_pd(t.at(i + j, 2 + k), _mm256_cmpgt_epi64(own[j], lanes));
    }
}

#endif

}  // namespace mexkit::spread_accumulate::table

#endif
