// The four-lane kernel of the vector log (vector_log.h), inline so that a
// loop can keep its values in registers. Only where MEXKIT_HAVE_VECTOR_LOG,
// and callable only where vectorLogRunsHere(). Host-free.
//
// The operations are those of the C library's FMA build of log, in its
// order. Fused multiply-adds are written as _mm256_fmadd_pd exactly where
// that build fuses; everything else is a separate, rounded operation (the
// project builds with -ffp-contract=off, so the compiler adds no fusion of
// its own). Fusions of an exact product (by a power of two, or of two
// numbers of at most 26 significant bits) cannot change a result and are
// written unfused.
#ifndef MEXKIT_PAIRWISE_VECTOR_LOG_AVX2_H
#define MEXKIT_PAIRWISE_VECTOR_LOG_AVX2_H

#include "vector_log.h"

#if MEXKIT_HAVE_VECTOR_LOG

#include <immintrin.h>
#include <stdint.h>

#include "log_table.h"

#define MEXKIT_TARGET_AVX2_FMA __attribute__((target("avx2,fma")))

namespace mexkit::pairwise_weights::vector_log {

namespace detail {

MEXKIT_TARGET_AVX2_FMA inline __m256d B(int j) {
    return _mm256_set1_pd(mexkit::pairwise_weights::log_table::kB[j]);
}

// Lanes of x in `lanes` (a movemask) replaced by the scalar log of x.
// Out of line: it runs only for zero, subnormal, negative, infinite and NaN
// arguments.
MEXKIT_TARGET_AVX2_FMA __attribute__((noinline)) __m256d scalarLanes(__m256d x, __m256d y,
                                                                     int lanes);

// The main path: x = 2^k z with z in [kOffset, 2 kOffset) and the interval
// i of z; log(x) = k ln2 + log(c_i) + log1p(z/c_i - 1). For positive normal
// finite x.
MEXKIT_TARGET_AVX2_FMA inline __m256d mainPath(__m256d x) {
    using namespace mexkit::pairwise_weights::log_table;
    const __m256i ix = _mm256_castpd_si256(x);
    const __m256i tmp = _mm256_sub_epi64(ix, _mm256_set1_epi64x(static_cast<int64_t>(kOffset)));
    // Byte offsets of the table entries (16 bytes each): the interval index
    // is bits 45..51 of tmp.
    const __m256i offsets = _mm256_and_si256(_mm256_srli_epi64(tmp, 52 - kTableBits - 4),
                                             _mm256_set1_epi64x((kIntervals - 1) << 4));
    // k = tmp >> 52, arithmetic: the high half of each lane shifted by 20.
    const __m256i high = _mm256_srai_epi32(tmp, 20);
    const __m128i k = _mm256_castsi256_si128(
        _mm256_permutevar8x32_epi32(high, _mm256_setr_epi32(1, 3, 5, 7, 1, 3, 5, 7)));
    const __m256d kd = _mm256_cvtepi32_pd(k);
    const __m256i iz = _mm256_sub_epi64(
        ix, _mm256_and_si256(tmp, _mm256_set1_epi64x(static_cast<int64_t>(0xfffull << 52))));
    const __m256d z = _mm256_castsi256_pd(iz);

    // The two entries of every lane with plain 16-byte loads, then
    // transposed: lanes 0 and 2 in one register, 1 and 3 in the other.
    const char* base = reinterpret_cast<const char*>(kTable);
    const __m128i offLow = _mm256_castsi256_si128(offsets);
    const __m128i offHigh = _mm256_extracti128_si256(offsets, 1);
    const __m128d e0 =
        _mm_load_pd(reinterpret_cast<const double*>(base + _mm_cvtsi128_si64(offLow)));
    const __m128d e1 =
        _mm_load_pd(reinterpret_cast<const double*>(base + _mm_extract_epi64(offLow, 1)));
    const __m128d e2 =
        _mm_load_pd(reinterpret_cast<const double*>(base + _mm_cvtsi128_si64(offHigh)));
    const __m128d e3 =
        _mm_load_pd(reinterpret_cast<const double*>(base + _mm_extract_epi64(offHigh, 1)));
    const __m256d e02 = _mm256_insertf128_pd(_mm256_castpd128_pd256(e0), e2, 1);
    const __m256d e13 = _mm256_insertf128_pd(_mm256_castpd128_pd256(e1), e3, 1);
    const __m256d invc = _mm256_unpacklo_pd(e02, e13);
    const __m256d logc = _mm256_unpackhi_pd(e02, e13);

    // r = z/c - 1, fused.
    const __m256d r = _mm256_fmadd_pd(z, invc, _mm256_set1_pd(-1.0));
    // hi + lo = r + log(c) + k ln2.
    const __m256d w = _mm256_fmadd_pd(kd, _mm256_set1_pd(kLn2Hi), logc);
    const __m256d hi = _mm256_add_pd(w, r);
    const __m256d lo =
        _mm256_fmadd_pd(kd, _mm256_set1_pd(kLn2Lo), _mm256_add_pd(_mm256_sub_pd(w, hi), r));
    // y = lo + r2 A0 + r r2 (A1 + r A2 + r2 (A3 + r A4)) + hi.
    const __m256d r2 = _mm256_mul_pd(r, r);
    const __m256d a34 = _mm256_fmadd_pd(r, _mm256_set1_pd(kA[4]), _mm256_set1_pd(kA[3]));
    const __m256d a12 = _mm256_fmadd_pd(r, _mm256_set1_pd(kA[2]), _mm256_set1_pd(kA[1]));
    const __m256d p = _mm256_fmadd_pd(r2, a34, a12);
    const __m256d t = _mm256_fmadd_pd(r2, _mm256_set1_pd(kA[0]), lo);
    const __m256d y = _mm256_fmadd_pd(_mm256_mul_pd(r, r2), p, t);
    return _mm256_add_pd(y, hi);
}

// The near-1 path, for kNearOneLow <= x < kNearOneHigh: r = x - 1,
// log(1 + r) = r + B0 r^2 + r^3 P(r), with r^2 B0 split into a part of
// exact square and a correction.
MEXKIT_TARGET_AVX2_FMA inline __m256d nearOnePath(__m256d x) {
    using namespace mexkit::pairwise_weights::log_table;
    const __m256d r = _mm256_sub_pd(x, _mm256_set1_pd(1.0));
    const __m256d r2 = _mm256_mul_pd(r, r);
    const __m256d r3 = _mm256_mul_pd(r, r2);
    const __m256d q3 =
        _mm256_fmadd_pd(r3, B(10), _mm256_fmadd_pd(r2, B(9), _mm256_fmadd_pd(r, B(8), B(7))));
    const __m256d q2 =
        _mm256_fmadd_pd(r3, q3, _mm256_fmadd_pd(r2, B(6), _mm256_fmadd_pd(r, B(5), B(4))));
    const __m256d q1 =
        _mm256_fmadd_pd(r3, q2, _mm256_fmadd_pd(r2, B(3), _mm256_fmadd_pd(r, B(2), B(1))));
    // rhi: r rounded to 26 significant bits (r * 2^27 is exact); rlo the rest.
    const __m256d w = _mm256_mul_pd(r, _mm256_set1_pd(0x1p27));
    const __m256d rhi = _mm256_sub_pd(_mm256_add_pd(r, w), w);
    const __m256d rlo = _mm256_sub_pd(r, rhi);
    // rhi * rhi and the product by B0 = -1/2 are exact.
    const __m256d w2 = _mm256_mul_pd(_mm256_mul_pd(rhi, rhi), B(0));
    const __m256d hi = _mm256_add_pd(r, w2);
    __m256d lo = _mm256_add_pd(_mm256_sub_pd(r, hi), w2);
    lo = _mm256_fmadd_pd(_mm256_mul_pd(B(0), rlo), _mm256_add_pd(rhi, r), lo);
    const __m256d y = _mm256_fmadd_pd(r3, q1, lo);
    return _mm256_add_pd(y, hi);
}

}  // namespace detail

// log of four doubles with the bits of the C library's FMA build.
MEXKIT_TARGET_AVX2_FMA inline __m256d vectorLog4(__m256d x) {
    using namespace mexkit::pairwise_weights::log_table;
    // Positive, normal and finite: DBL_MIN <= x < Inf (ordered: NaN fails).
    const __m256d normal =
        _mm256_and_pd(_mm256_cmp_pd(x, _mm256_set1_pd(0x1p-1022), _CMP_GE_OQ),
                      _mm256_cmp_pd(x, _mm256_set1_pd(__builtin_inf()), _CMP_LT_OQ));
    const __m256d nearOne =
        _mm256_and_pd(_mm256_cmp_pd(x, _mm256_set1_pd(kNearOneLow), _CMP_GE_OQ),
                      _mm256_cmp_pd(x, _mm256_set1_pd(kNearOneHigh), _CMP_LT_OQ));
    __m256d y = detail::mainPath(x);
    const int near = _mm256_movemask_pd(nearOne);
    if (near != 0) y = _mm256_blendv_pd(y, detail::nearOnePath(x), nearOne);
    const int special = _mm256_movemask_pd(normal) ^ 0xf;
    if (special != 0) y = detail::scalarLanes(x, y, special);
    return y;
}

}  // namespace mexkit::pairwise_weights::vector_log

#endif  // MEXKIT_HAVE_VECTOR_LOG

#endif
