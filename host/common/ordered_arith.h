// Additions and products whose NaN results do not depend on how the compiler
// orders the operands. Host-free, header only.
//
// Why: when both operands of an x86 addition or multiplication are NaNs, the
// result is the first source operand's NaN (quieted, sign and payload kept).
// C++ treats a + b and a * b as commutative, so the compiler may emit either
// operand as the first source, and it chooses differently in a scalar loop,
// a vectorised loop, an inlined copy or another build. The value of a sum
// never changes, but its NaN bits can, and the fast paths of these modules
// must give the bits of their reference loops, NaNs included. So every
// addition that can meet two NaNs, in the reference loops and in the fast
// paths alike, is written addInOrder(a, b) with the left operand of the
// formula first, and the result is a + b with a's NaN winning:
//
//   a NaN            -> a, quieted
//   a not NaN, b NaN -> b, quieted (whichever way round the sum is formed)
//   neither NaN      -> a + b (a NaN only when the sum is invalid: the
//                       processor's default NaN)
//
// mulInOrder(a, b) is the same rule for a * b.
//
// How: with GCC or Clang on x86-64 the instruction is written in inline
// assembly, whose operands the compiler cannot swap, so the pinning costs
// nothing. The VEX three-operand forms read "vaddpd %2, %1, %0" in AT&T
// order: %0 = %1 + %2 with %1 as the first source, and only %2 may be a
// memory operand; the legacy two-operand form "addsd %1, %0" adds %1 into
// %0, which is the first source. Elsewhere the first line of the rule is
// written out in plain C++ (the sum, with a's NaN put in its place when a is
// a NaN); the other two lines do not depend on the operand order.
//
// Encodings: legacy SSE instructions (addsd) executed while the upper halves
// of the AVX registers hold data are slow on some processors (a state
// transition, or a merge with the upper half on every instruction). The
// scalar addInOrder therefore uses the VEX form (vaddsd) when the whole build
// targets AVX (__AVX__), and the legacy form otherwise, which is what the
// portable paths run. Functions built for AVX2 through MEXKIT_TARGET_AVX2 do
// not see __AVX__: they use addInOrderAvx2 for scalars and the vector
// overloads below. Where they hand work to scalar code shared with the
// portable paths, that code is kept out of line (MEXKIT_NOINLINE, so its
// legacy instructions are not inlined among VEX ones) and the caller clears
// the upper halves first with _mm256_zeroupper(): the compiler does not
// always do so itself before calling a function of the same file (GCC leaves
// it out when it knows which registers the callee uses).
//
// The scalar mulInOrder is always the plain C++ form: a product is not a
// chain, so the extra comparison costs throughput but no latency, and plain
// C++ is encoded by the compiler for whichever instruction set the calling
// function is built for.
#ifndef MEXKIT_HOST_ORDERED_ARITH_H
#define MEXKIT_HOST_ORDERED_ARITH_H

#include <stdint.h>
#include <string.h>

#include "paths.h"

#if MEXKIT_HAVE_AVX2_PATH
#include <immintrin.h>
#endif

// MEXKIT_NO_ORDERED_ASM builds the plain C++ forms on x86-64 too, so that
// they can be tested there.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__)) && \
    !defined(MEXKIT_NO_ORDERED_ASM)
#define MEXKIT_ORDERED_ASM 1
#else
#define MEXKIT_ORDERED_ASM 0
#endif

// Keeps a function out of line (see "Encodings" above).
#if defined(__GNUC__) || defined(__clang__)
#define MEXKIT_NOINLINE __attribute__((noinline))
#elif defined(_MSC_VER)
#define MEXKIT_NOINLINE __declspec(noinline)
#else
#define MEXKIT_NOINLINE
#endif

namespace mexkit {

namespace ordered_detail {

// x with its quiet bit set: what the processor makes of a signalling NaN.
inline double quieted(double x) {
    uint64_t bits;
    memcpy(&bits, &x, sizeof bits);
    bits |= 0x0008000000000000u;
    memcpy(&x, &bits, sizeof x);
    return x;
}

inline float quieted(float x) {
    uint32_t bits;
    memcpy(&bits, &x, sizeof bits);
    bits |= 0x00400000u;
    memcpy(&x, &bits, sizeof x);
    return x;
}

// result, or a quieted where a is a NaN: the rule written out.
inline double firstNaNOr(double a, double result) {
    if (a == a) return result;
    return quieted(a);
}

inline float firstNaNOr(float a, float result) {
    if (a == a) return result;
    return quieted(a);
}

#if MEXKIT_ORDERED_ASM
// a + b in the VEX encoding: only for code that runs where AVX does.
inline double vexAdd(double a, double b) {
    double sum;
    __asm__("vaddsd %2, %1, %0" : "=x"(sum) : "x"(a), "xm"(b));
    return sum;
}
#endif

}  // namespace ordered_detail

inline double addInOrder(double a, double b) {
#if MEXKIT_ORDERED_ASM && defined(__AVX__)
    return ordered_detail::vexAdd(a, b);
#elif MEXKIT_ORDERED_ASM
    __asm__("addsd %1, %0" : "+x"(a) : "xm"(b));
    return a;
#else
    return ordered_detail::firstNaNOr(a, a + b);
#endif
}

inline float addInOrder(float a, float b) {
#if MEXKIT_ORDERED_ASM && defined(__AVX__)
    float sum;
    __asm__("vaddss %2, %1, %0" : "=x"(sum) : "x"(a), "xm"(b));
    return sum;
#elif MEXKIT_ORDERED_ASM
    __asm__("addss %1, %0" : "+x"(a) : "xm"(b));
    return a;
#else
    return ordered_detail::firstNaNOr(a, a + b);
#endif
}

inline double mulInOrder(double a, double b) { return ordered_detail::firstNaNOr(a, a * b); }

#if MEXKIT_HAVE_AVX2_PATH

#if !MEXKIT_ORDERED_ASM
namespace ordered_detail {

// firstNaNOr lane by lane.
MEXKIT_TARGET_AVX2 inline __m256d firstNaNOr(__m256d a, __m256d result) {
    const __m256d quietA =
        _mm256_or_pd(a, _mm256_castsi256_pd(_mm256_set1_epi64x(0x0008000000000000)));
    return _mm256_blendv_pd(result, quietA, _mm256_cmp_pd(a, a, _CMP_UNORD_Q));
}

MEXKIT_TARGET_AVX2 inline __m128 firstNaNOr(__m128 a, __m128 result) {
    const __m128 quietA = _mm_or_ps(a, _mm_castsi128_ps(_mm_set1_epi32(0x00400000)));
    return _mm_blendv_ps(result, quietA, _mm_cmpunord_ps(a, a));
}

}  // namespace ordered_detail
#endif

// addInOrder for scalars inside functions built for AVX2: always VEX.
MEXKIT_TARGET_AVX2 inline double addInOrderAvx2(double a, double b) {
#if MEXKIT_ORDERED_ASM
    return ordered_detail::vexAdd(a, b);
#else
    return ordered_detail::firstNaNOr(a, a + b);
#endif
}

// Lane by lane, a's NaN first, four doubles.
MEXKIT_TARGET_AVX2 inline __m256d addInOrder(__m256d a, __m256d b) {
#if MEXKIT_ORDERED_ASM
    __m256d sum;
    __asm__("vaddpd %2, %1, %0" : "=x"(sum) : "x"(a), "xm"(b));
    return sum;
#else
    return ordered_detail::firstNaNOr(a, _mm256_add_pd(a, b));
#endif
}

MEXKIT_TARGET_AVX2 inline __m256d mulInOrder(__m256d a, __m256d b) {
#if MEXKIT_ORDERED_ASM
    __m256d product;
    __asm__("vmulpd %2, %1, %0" : "=x"(product) : "x"(a), "xm"(b));
    return product;
#else
    return ordered_detail::firstNaNOr(a, _mm256_mul_pd(a, b));
#endif
}

// Lane by lane, a's NaN first, four singles.
MEXKIT_TARGET_AVX2 inline __m128 addInOrder(__m128 a, __m128 b) {
#if MEXKIT_ORDERED_ASM
    __m128 sum;
    __asm__("vaddps %2, %1, %0" : "=x"(sum) : "x"(a), "xm"(b));
    return sum;
#else
    return ordered_detail::firstNaNOr(a, _mm_add_ps(a, b));
#endif
}

#endif  // MEXKIT_HAVE_AVX2_PATH

}  // namespace mexkit

#endif
