// The arithmetic of each output of the six-tap reduce filter, shared by the
// reference loops and the tails of the fast paths, each scalar kernel
// followed by its four-lane AVX2 form (where AVX2 code is compiled in). Pair
// sums S(a, b) are single-precision additions; every other operation is
// double precision with one rounding each, in the grouping written here;
// divisions by 26 and 31 are true divisions.
//
// Every addition that can meet two NaNs goes through addInOrder with its
// operands in the order written here (u[a] before u[b], the left term of
// each sum first), so that a NaN output has the same sign and payload on
// every path. The products by the constants meet at most one NaN, and
// u1 + u1 has the same NaN on both sides.
#ifndef MEXKIT_PYRAMID_REDUCE_KERNELS_H
#define MEXKIT_PYRAMID_REDUCE_KERNELS_H

#include <stdint.h>

#include "paths.h"
#include "ordered_arith.h"

#if MEXKIT_HAVE_AVX2_PATH
#include <immintrin.h>
#endif

namespace mexkit::pyramid_reduce {

namespace kernels {

using mexkit::addInOrder;

inline double wide(float x) { return static_cast<double>(x); }

#if MEXKIT_HAVE_AVX2_PATH
// The vector kernels work on four lanes at a time: pair sums of four
// single-precision lanes (__m128), widened exactly to four doubles (__m256d),
// the double-precision steps with the grouping and the operand order of the
// scalar kernels (every addition through addInOrder), and one rounding back
// to four singles. Working on 128-bit single-precision halves avoids moving
// data between the halves of 256-bit registers, which costs as much as a
// conversion on this kind of processor.
MEXKIT_TARGET_AVX2 inline __m256d wide(__m128 v) { return _mm256_cvtps_pd(v); }
MEXKIT_TARGET_AVX2 inline __m256d times(double factor, __m128 v) {
    return _mm256_mul_pd(_mm256_set1_pd(factor), wide(v));
}
#endif

// Line of two samples: S(0, 1) * 0.5 in single precision.
inline float pairOf2(float u0, float u1) {
    const float s = addInOrder(u0, u1);
    return s * 0.5f;
}

#if MEXKIT_HAVE_AVX2_PATH
MEXKIT_TARGET_AVX2 inline __m128 pair2V(__m128 u0, __m128 u1) {
    return _mm_mul_ps(addInOrder(u0, u1), _mm_set1_ps(0.5f));
}
#endif

// Line of three samples: kernel 1 2 1, in double, no pair sum.
inline float kernel3(float u0, float u1, float u2) {
    const double a = wide(u1);
    return static_cast<float>(addInOrder(addInOrder(a + a, wide(u0)), wide(u2)) * 0.25);
}

#if MEXKIT_HAVE_AVX2_PATH
MEXKIT_TARGET_AVX2 inline __m128 threeV(__m128 u0, __m128 u1, __m128 u2) {
    const __m256d a = wide(u1);
    return _mm256_cvtpd_ps(_mm256_mul_pd(
        addInOrder(addInOrder(_mm256_add_pd(a, a), wide(u0)), wide(u2)), _mm256_set1_pd(0.25)));
}
#endif

// Output 0 of a line of four or more: 10 10 5 1 over u0..u3, / 26.
inline float firstKernel(float u0, float u1, float u2, float u3) {
    const float s01 = addInOrder(u0, u1);
    return static_cast<float>(
        addInOrder(addInOrder(10.0 * wide(s01), 5.0 * wide(u2)), wide(u3)) / 26.0);
}

#if MEXKIT_HAVE_AVX2_PATH
// The pair sum s01 comes in formed.
MEXKIT_TARGET_AVX2 inline __m128 firstV(__m128 s01, __m128 u2, __m128 u3) {
    const __m256d t = addInOrder(times(10.0, s01), times(5.0, u2));
    return _mm256_cvtpd_ps(_mm256_div_pd(addInOrder(t, wide(u3)), _mm256_set1_pd(26.0)));
}
#endif

// Inner outputs: 1 5 10 10 5 1 over u0..u5, * 1/32.
inline float fullKernel(float u0, float u1, float u2, float u3, float u4, float u5) {
    const float s05 = addInOrder(u0, u5);
    const float s23 = addInOrder(u2, u3);
    const float s14 = addInOrder(u1, u4);
    return static_cast<float>(
        addInOrder(wide(s05), addInOrder(10.0 * wide(s23), 5.0 * wide(s14))) * 0.03125);
}

#if MEXKIT_HAVE_AVX2_PATH
// The pair sums s05, s23 and s14 come in formed.
MEXKIT_TARGET_AVX2 inline __m128 fullV(__m128 s05, __m128 s23, __m128 s14) {
    const __m256d t = addInOrder(times(10.0, s23), times(5.0, s14));
    return _mm256_cvtpd_ps(_mm256_mul_pd(addInOrder(wide(s05), t), _mm256_set1_pd(0.03125)));
}
#endif

// Last output of an odd line: 1 5 10 10 5 over u0..u4 (u0 = u[L-5]), / 31.
inline float oddEndKernel(float u0, float u1, float u2, float u3, float u4) {
    const float s23 = addInOrder(u2, u3);
    const float s14 = addInOrder(u1, u4);
    return static_cast<float>(
        addInOrder(wide(u0), addInOrder(10.0 * wide(s23), 5.0 * wide(s14))) / 31.0);
}

#if MEXKIT_HAVE_AVX2_PATH
// The pair sums s23 and s14 come in formed.
MEXKIT_TARGET_AVX2 inline __m128 oddEndV(__m128 u0, __m128 s23, __m128 s14) {
    const __m256d t = addInOrder(times(10.0, s23), times(5.0, s14));
    return _mm256_cvtpd_ps(_mm256_div_pd(addInOrder(wide(u0), t), _mm256_set1_pd(31.0)));
}
#endif

// Last output of an even line: 1 5 10 10 over u0..u3 (u0 = u[L-4]), / 26.
inline float evenEndKernel(float u0, float u1, float u2, float u3) {
    const float s23 = addInOrder(u2, u3);
    return static_cast<float>(
        addInOrder(10.0 * wide(s23), addInOrder(5.0 * wide(u1), wide(u0))) / 26.0);
}

#if MEXKIT_HAVE_AVX2_PATH
// The pair sum s23 comes in formed.
MEXKIT_TARGET_AVX2 inline __m128 evenEndV(__m128 u0, __m128 u1, __m128 s23) {
    const __m256d t = addInOrder(times(5.0, u1), wide(u0));
    return _mm256_cvtpd_ps(_mm256_div_pd(addInOrder(times(10.0, s23), t), _mm256_set1_pd(26.0)));
}
#endif

// Outputs k0 .. floor(L/2)-1 of a contiguous line u[0..L-1] of length L >= 4,
// 1 <= k0 <= floor(L/2)-1: the full outputs from k0 on, then the last one.
inline void filterLineFrom(const float* u, int32_t L, float* out, int32_t k0) {
    int32_t i = 2 * k0 - 2;
    for (; i < L - 5; i += 2) {
        out[i / 2 + 1] = fullKernel(u[i], u[i + 1], u[i + 2], u[i + 3], u[i + 4], u[i + 5]);
    }
    if (i == L - 5) {
        out[L / 2 - 1] = oddEndKernel(u[i], u[i + 1], u[i + 2], u[i + 3], u[i + 4]);
    } else {
        out[L / 2 - 1] = evenEndKernel(u[i], u[i + 1], u[i + 2], u[i + 3]);
    }
}

// One contiguous line u[0..L-1] of length L >= 2 into floor(L/2) outputs.
inline void filterLine(const float* u, int32_t L, float* out) {
    if (L == 2) {
        out[0] = pairOf2(u[0], u[1]);
        return;
    }
    if (L == 3) {
        out[0] = kernel3(u[0], u[1], u[2]);
        return;
    }
    out[0] = firstKernel(u[0], u[1], u[2], u[3]);
    filterLineFrom(u, L, out, 1);
}

}  // namespace kernels

}  // namespace mexkit::pyramid_reduce

#endif
