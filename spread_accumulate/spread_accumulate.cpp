// The spreading itself: the defined loop, and an AVX2 path that converts the
// table in vectors and adds the shares in the same order, for the same bits;
// each for a table held column-major and for one held row by row.
#include "spread_accumulate.h"

#include <stddef.h>
#include <string.h>

#include "paths.h"
#include "ordered_arith.h"
#include "spread_table.h"
#include "trunc.h"

#if MEXKIT_HAVE_AVX2_PATH
#include <immintrin.h>
#endif

namespace mexkit::spread_accumulate {

namespace {

using table::ColumnMajor;
using table::RowMajor;

void clearResult(double* S, int32_t L) {
    if (L > 0) memset(S, 0, static_cast<size_t>(L) * sizeof(double));
}

// Rows first .. end-1 in the defined order; S is already cleared. Every
// share is added as S[t] + s, S[t] first, so that where both are NaNs the
// result is S[t]'s on every path. Kept out of line, and the AVX2 path clears
// the upper register halves before calling it, so that its legacy-encoded
// additions do not run in the middle of AVX code (see ordered_arith.h).
template <class Layout>
MEXKIT_NOINLINE void spreadRows(const double* v, const Layout& table, double* S, int32_t first,
                                int32_t end) {
    for (int32_t i = first; i < end; ++i) {
        const int32_t d = mexkit::truncToInt32(*table.at(i, 1));
        if (d < 1) continue;
        const double s = v[i] / static_cast<double>(d);
        for (int32_t k = 0; k < d; ++k) {
            const int32_t t = mexkit::truncToInt32(*table.at(i, 2 + k));
            S[t] = mexkit::addInOrder(S[t], s);
        }
    }
}

#if MEXKIT_HAVE_AVX2_PATH

// Rows are taken in chunks. For every group of four rows the counts, the
// four shares (one vector division) and the positions are converted into
// stack buffers, target k of the four rows side by side (positionsOf4 loads
// them in either layout, never past what the rows hold). Then the
// chunk's shares are added one at a time, rows in increasing order and each
// row's targets in column order, which is the order of the defined loop.
// Converting a long run of rows before adding keeps the table streaming and
// lets the additions into S overlap. A group with a row of more than
// kMaxTargets targets is spread by the defined loop, in its place in the
// order.
const int32_t kChunkRows = 1024;
const int32_t kPositionSlots = 4096;  // 16 KB of converted positions
const int32_t kMaxTargets = 64;

// A result larger than this (in bytes) does not stay in the caches close to
// the core, and the additions wait on memory: the positions, converted ahead
// of the additions, are then fetched kPrefetchAhead positions early.
const size_t kPrefetchBytes = size_t(2) << 20;
const int32_t kPrefetchAhead = 64;

inline void prefetchFor(const double* p) {
    _mm_prefetch(reinterpret_cast<const char*>(p), _MM_HINT_T0);
}

// Targets k .. k+n-1 (1 <= n <= 4) of rows i .. i+3, truncated: p[j] holds
// target k + j of the four rows, lane r that of row i + r. d holds the rows'
// counts (below 1 for a row not counted), minCount the smallest of them and
// maxCount the largest, k + n <= maxCount, and every counted row has its
// targets in the table. A lane whose row has fewer than k + j + 1 targets
// holds anything: its entry must not be used.
//
// Column-major, target k of the four rows is one vector; a row's entries past
// its own targets may lie beyond the table and are not read (masked loads).
MEXKIT_TARGET_AVX2 inline void positionsOf4(const ColumnMajor& t, ptrdiff_t i, int32_t k,
                                            int32_t n, __m128i d, int32_t minCount, int32_t,
                                            __m128i p[4]) {
    for (int32_t j = 0; j < n; ++j) {
        const double* x = t.at(i, 2 + k + j);
        if (k + j < minCount) {
            p[j] = _mm256_cvttpd_epi32(_mm256_loadu_pd(x));
        } else {
            const __m128i live = _mm_cmpgt_epi32(d, _mm_set1_epi32(k + j));
            p[j] = _mm256_cvttpd_epi32(_mm256_maskload_pd(x, _mm256_cvtepi32_epi64(live)));
        }
    }
}

// Row-major, the four targets of each row are one vector (table::rowBlocksOf4,
// which reads only the rows' own targets), truncated, and the 4 x 4 block of
// ints is transposed.
MEXKIT_TARGET_AVX2 inline void positionsOf4(const RowMajor& t, ptrdiff_t i, int32_t k, int32_t,
                                            __m128i d, int32_t minCount, int32_t,
                                            __m128i p[4]) {
    __m256d x[4];
    table::rowBlocksOf4(t, i, k, d, minCount, x);
    __m128i r[4];
    for (int32_t j = 0; j < 4; ++j) r[j] = _mm256_cvttpd_epi32(x[j]);
    const __m128i a = _mm_unpacklo_epi32(r[0], r[1]);  // (0,k) (1,k) (0,k+1) (1,k+1)
    const __m128i b = _mm_unpacklo_epi32(r[2], r[3]);  // (2,k) (3,k) (2,k+1) (3,k+1)
    const __m128i c = _mm_unpackhi_epi32(r[0], r[1]);  // (0,k+2) (1,k+2) (0,k+3) (1,k+3)
    const __m128i e = _mm_unpackhi_epi32(r[2], r[3]);
    p[0] = _mm_unpacklo_epi64(a, b);
    p[1] = _mm_unpackhi_epi64(a, b);
    p[2] = _mm_unpacklo_epi64(c, e);
    p[3] = _mm_unpackhi_epi64(c, e);
}

// With Prefetch, the result's elements are fetched ahead; without, the loop
// has no trace of it.
template <bool Prefetch, class Layout>
MEXKIT_TARGET_AVX2 void spreadAvx2(const double* v, const Layout& table, int32_t M, double* S) {
    const __m128i zero = _mm_setzero_si128();
    alignas(32) double shares[kChunkRows];
    alignas(16) int32_t counts[kChunkRows];
    alignas(16) int32_t positions[kPositionSlots];
    // Positions held per lane for each group; -1: spread by the defined loop.
    int32_t widths[kChunkRows / 4];
    const int32_t groups = M & ~3;
    int32_t i = 0;
    while (i < groups) {
        const int32_t first = i;
        int32_t used = 0;
        for (; i < groups && i - first < kChunkRows; i += 4) {
            const int32_t g = i - first;
            const __m128i d = table::countsOf4(table, i);
            const __m128i counted = _mm_cmpgt_epi32(d, zero);
            if (_mm_testz_si128(counted, counted)) {
                widths[g / 4] = 0;
                continue;
            }
            const __m128i kept = _mm_and_si128(d, counted);
            const int32_t maxCount = table::maxOf4(kept);
            if (maxCount > kMaxTargets) {
                widths[g / 4] = -1;
                continue;
            }
            if (used + 4 * maxCount > kPositionSlots) break;  // starts the next chunk
            const int32_t minCount = table::minOf4(d);  // below 1 if a lane is skipped
            _mm_store_si128(reinterpret_cast<__m128i*>(counts + g), kept);
            // Rows without targets divide by a count below 1; their shares
            // are never used.
            _mm256_store_pd(shares + g,
                            _mm256_div_pd(_mm256_loadu_pd(v + i), _mm256_cvtepi32_pd(d)));
            int32_t* out = positions + used;
            for (int32_t k = 0; k < maxCount; k += 4) {
                const int32_t n = maxCount - k < 4 ? maxCount - k : 4;
                __m128i p[4];
                positionsOf4(table, i, k, n, d, minCount, maxCount, p);
                for (int32_t j = 0; j < n; ++j) {
                    _mm_store_si128(reinterpret_cast<__m128i*>(out + 4 * (k + j)), p[j]);
                }
            }
            widths[g / 4] = maxCount;
            used += 4 * maxCount;
        }
        const int32_t* out = positions;
        if (Prefetch) {
            for (int32_t j = 0; j < used && j < kPrefetchAhead; ++j) prefetchFor(S + positions[j]);
        }
        for (int32_t r = first; r < i; r += 4) {
            const int32_t g = r - first;
            const int32_t width = widths[g / 4];
            if (width == 0) continue;
            if (width < 0) {
                _mm256_zeroupper();
                spreadRows(v, table, S, r, r + 4);
                continue;
            }
            if (Prefetch) {
                // The group's own positions were fetched kPrefetchAhead
                // positions ago; fetch as many that far ahead.
                const int32_t from = static_cast<int32_t>(out - positions) + kPrefetchAhead;
                const int32_t to = from + 4 * width < used ? from + 4 * width : used;
                for (int32_t j = from; j < to; ++j) prefetchFor(S + positions[j]);
            }
            for (int32_t lane = 0; lane < 4; ++lane) {
                const int32_t d = counts[g + lane];
                if (d == 0) continue;
                const double s = shares[g + lane];
                for (int32_t k = 0; k < d; ++k) {
                    const int32_t t = out[4 * k + lane];
                    S[t] = mexkit::addInOrderAvx2(S[t], s);
                }
            }
            out += 4 * width;
        }
    }
    if (groups < M) {
        _mm256_zeroupper();
        spreadRows(v, table, S, groups, M);
    }
}

#endif

template <class Layout>
void spreadReference(const double* v, const Layout& table, int32_t M, double* S, int32_t L) {
    clearResult(S, L);
    if (M <= 0) return;
    spreadRows(v, table, S, 0, M);
}

#if MEXKIT_HAVE_AVX2_PATH
template <class Layout>
void spreadFast(const double* v, const Layout& table, int32_t M, double* S, int32_t L) {
    // An absent value vector is valid only when no row is counted; the
    // defined loop then reads nothing but the counts.
    if (M <= 0 || v == nullptr) {
        spreadReference(v, table, M, S, L);
        return;
    }
    clearResult(S, L);
    if (static_cast<size_t>(L) * sizeof(double) > kPrefetchBytes) {
        spreadAvx2<true>(v, table, M, S);
    } else {
        spreadAvx2<false>(v, table, M, S);
    }
}
#endif

}  // namespace

namespace reference {

void accumulateShares(const double* v, const double* T, int32_t M, double* S, int32_t L) {
    spreadReference(v, ColumnMajor{T, M}, M, S, L);
}

void accumulateSharesRowMajor(const double* v, const double* T, int32_t M, int32_t W, double* S,
                              int32_t L) {
    spreadReference(v, RowMajor{T, W}, M, S, L);
}

}  // namespace reference

namespace {

#if MEXKIT_HAVE_AVX2_PATH
void accumulateSharesAvx2(const double* v, const double* T, int32_t M, double* S, int32_t L) {
    spreadFast(v, ColumnMajor{T, M}, M, S, L);
}

void accumulateSharesRowMajorAvx2(const double* v, const double* T, int32_t M, int32_t W,
                                  double* S, int32_t L) {
    spreadFast(v, RowMajor{T, W}, M, S, L);
}
#endif

}  // namespace

extern const mexkit::PathTable<SpreadFn> accumulateSharesPaths = {
    {reference::accumulateShares, nullptr, MEXKIT_AVX2_ENTRY(accumulateSharesAvx2)}};
extern const mexkit::PathTable<SpreadRowMajorFn> accumulateSharesRowMajorPaths = {
    {reference::accumulateSharesRowMajor, nullptr,
     MEXKIT_AVX2_ENTRY(accumulateSharesRowMajorAvx2)}};

void accumulateShares(const double* v, const double* T, int32_t M, double* S, int32_t L) {
    accumulateSharesPaths.bestFunction()(v, T, M, S, L);
}

void accumulateSharesRowMajor(const double* v, const double* T, int32_t M, int32_t W, double* S,
                              int32_t L) {
    accumulateSharesRowMajorPaths.bestFunction()(v, T, M, W, S, L);
}

}  // namespace mexkit::spread_accumulate
