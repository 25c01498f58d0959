// The spreading itself: the defined loop, and an AVX2 path that converts the
// table in vectors and adds the shares in the same order, for the same bits.
#include "spread_accumulate.h"

#include <stddef.h>
#include <string.h>

#include "paths.h"
#include "ordered_arith.h"
#include "trunc.h"

#if MEXKIT_HAVE_AVX2_PATH
#include <immintrin.h>
#endif

namespace mexkit::spread_accumulate {

namespace {

void clearResult(double* S, int32_t L) {
    if (L > 0) memset(S, 0, static_cast<size_t>(L) * sizeof(double));
}

// Rows first .. end-1 in the defined order; S is already cleared. Every
// share is added as S[t] + s, S[t] first, so that where both are NaNs the
// result is S[t]'s on every path. Kept out of line, and the AVX2 path clears
// the upper register halves before calling it, so that its legacy-encoded
// additions do not run in the middle of AVX code (see ordered_arith.h).
MEXKIT_NOINLINE void spreadRows(const double* v, const double* T, int32_t M, double* S,
                                int32_t first, int32_t end) {
    const ptrdiff_t m = M;
    for (int32_t i = first; i < end; ++i) {
        const int32_t d = mexkit::truncToInt32(T[i + m]);
        if (d < 1) continue;
        const double s = v[i] / static_cast<double>(d);
        for (int32_t k = 0; k < d; ++k) {
            const int32_t t = mexkit::truncToInt32(T[i + (2 + k) * m]);
            S[t] = mexkit::addInOrder(S[t], s);
        }
    }
}

#if MEXKIT_HAVE_AVX2_PATH

// Rows are taken in chunks. For every group of four rows the counts, the
// four shares (one vector division) and the positions are converted into
// stack buffers: targets that all four rows have are loaded whole, the
// others with a mask, so nothing past a row's own targets is read. Then the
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

// With Prefetch, the result's elements are fetched ahead; without, the loop
// has no trace of it.
template <bool Prefetch>
MEXKIT_TARGET_AVX2 void spreadAvx2(const double* v, const double* T, int32_t M, double* S) {
    const ptrdiff_t m = M;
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
            const __m128i d = _mm256_cvttpd_epi32(_mm256_loadu_pd(T + i + m));
            const __m128i counted = _mm_cmpgt_epi32(d, zero);
            if (_mm_testz_si128(counted, counted)) {
                widths[g / 4] = 0;
                continue;
            }
            const __m128i kept = _mm_and_si128(d, counted);
            __m128i top = _mm_max_epi32(kept, _mm_shuffle_epi32(kept, _MM_SHUFFLE(1, 0, 3, 2)));
            top = _mm_max_epi32(top, _mm_shuffle_epi32(top, _MM_SHUFFLE(2, 3, 0, 1)));
            const int32_t maxCount = _mm_cvtsi128_si32(top);
            if (maxCount > kMaxTargets) {
                widths[g / 4] = -1;
                continue;
            }
            if (used + 4 * maxCount > kPositionSlots) break;  // starts the next chunk
            __m128i low = _mm_min_epi32(d, _mm_shuffle_epi32(d, _MM_SHUFFLE(1, 0, 3, 2)));
            low = _mm_min_epi32(low, _mm_shuffle_epi32(low, _MM_SHUFFLE(2, 3, 0, 1)));
            const int32_t minCount = _mm_cvtsi128_si32(low);  // below 1 if a lane is skipped
            _mm_store_si128(reinterpret_cast<__m128i*>(counts + g), kept);
            // Rows without targets divide by a count below 1; their shares
            // are never used.
            _mm256_store_pd(shares + g,
                            _mm256_div_pd(_mm256_loadu_pd(v + i), _mm256_cvtepi32_pd(d)));
            int32_t* out = positions + used;
            int32_t k = 0;
            for (; k < minCount; ++k) {
                const __m256d p = _mm256_loadu_pd(T + i + (2 + k) * m);
                _mm_store_si128(reinterpret_cast<__m128i*>(out + 4 * k), _mm256_cvttpd_epi32(p));
            }
            for (; k < maxCount; ++k) {
                const __m128i live = _mm_cmpgt_epi32(d, _mm_set1_epi32(k));
                const __m256d p =
                    _mm256_maskload_pd(T + i + (2 + k) * m, _mm256_cvtepi32_epi64(live));
                _mm_store_si128(reinterpret_cast<__m128i*>(out + 4 * k), _mm256_cvttpd_epi32(p));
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
                spreadRows(v, T, M, S, r, r + 4);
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
        spreadRows(v, T, M, S, groups, M);
    }
}

#endif

}  // namespace

namespace reference {

void accumulateShares(const double* v, const double* T, int32_t M, double* S, int32_t L) {
    clearResult(S, L);
    if (M <= 0) return;
    spreadRows(v, T, M, S, 0, M);
}

}  // namespace reference

namespace {

#if MEXKIT_HAVE_AVX2_PATH
void accumulateSharesAvx2(const double* v, const double* T, int32_t M, double* S, int32_t L) {
    // An absent value vector is valid only when no row is counted; the
    // defined loop then reads nothing but the counts.
    if (M <= 0 || v == nullptr) {
        reference::accumulateShares(v, T, M, S, L);
        return;
    }
    clearResult(S, L);
    if (static_cast<size_t>(L) * sizeof(double) > kPrefetchBytes) {
        spreadAvx2<true>(v, T, M, S);
    } else {
        spreadAvx2<false>(v, T, M, S);
    }
}
#endif

}  // namespace

extern const mexkit::PathTable<SpreadFn> accumulateSharesPaths = {
    {reference::accumulateShares, nullptr, MEXKIT_AVX2_ENTRY(accumulateSharesAvx2)}};

void accumulateShares(const double* v, const double* T, int32_t M, double* S, int32_t L) {
    accumulateSharesPaths.bestFunction()(v, T, M, S, L);
}

}  // namespace mexkit::spread_accumulate
