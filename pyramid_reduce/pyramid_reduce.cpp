#include "pyramid_reduce.h"

#include <stddef.h>

#include "cpu_dispatch.h"
#include "pyramid_reduce_kernels.h"

#if MEXKIT_HAVE_AVX2_PATH
#include <immintrin.h>
#endif

namespace pyramid_reference {

using namespace pyramid_kernels;

void double2float(const double* source, float* destination, int32_t count) {
    for (int32_t i = 0; i < count; ++i) destination[i] = static_cast<float>(source[i]);
}

void float2double(const float* source, double* destination, int32_t count) {
    for (int32_t i = 0; i < count; ++i) destination[i] = static_cast<double>(source[i]);
}

// Rows are the lines. Output column 0 for every row, then each full output
// column, then the last one, so every inner loop runs down a column.
void lowPass6xDecX(const float* src, float* dst, int32_t columns, int32_t rows) {
    const int32_t h = rows;
    const int32_t w = columns;
    if (h <= 0 || w < 2) return;
    const ptrdiff_t H = h;
    if (w == 2) {
        for (ptrdiff_t r = 0; r < H; ++r) dst[r] = pairOf2(src[r], src[r + H]);
        return;
    }
    if (w == 3) {
        for (ptrdiff_t r = 0; r < H; ++r) dst[r] = kernel3(src[r], src[r + H], src[r + 2 * H]);
        return;
    }
    for (ptrdiff_t r = 0; r < H; ++r) {
        dst[r] = firstKernel(src[r], src[r + H], src[r + 2 * H], src[r + 3 * H]);
    }
    int32_t i = 0;
    for (; i < w - 5; i += 2) {
        const float* u = src + static_cast<ptrdiff_t>(i) * H;
        float* out = dst + static_cast<ptrdiff_t>(i / 2 + 1) * H;
        for (ptrdiff_t r = 0; r < H; ++r) {
            out[r] = fullKernel(u[r], u[r + H], u[r + 2 * H], u[r + 3 * H], u[r + 4 * H],
                                u[r + 5 * H]);
        }
    }
    const float* u = src + static_cast<ptrdiff_t>(i) * H;
    float* out = dst + static_cast<ptrdiff_t>(w / 2 - 1) * H;
    if (i == w - 5) {
        for (ptrdiff_t r = 0; r < H; ++r) {
            out[r] = oddEndKernel(u[r], u[r + H], u[r + 2 * H], u[r + 3 * H], u[r + 4 * H]);
        }
    } else {
        for (ptrdiff_t r = 0; r < H; ++r) {
            out[r] = evenEndKernel(u[r], u[r + H], u[r + 2 * H], u[r + 3 * H]);
        }
    }
}

// Columns are the lines; each column is finished before the next starts.
void lowPass6yDecY(const float* src, float* dst, int32_t columns, int32_t rows) {
    const int32_t h = rows;
    const int32_t w = columns;
    if (w <= 0 || h < 2) return;
    const ptrdiff_t halfH = h / 2;
    for (ptrdiff_t c = 0; c < w; ++c) {
        filterLine(src + c * static_cast<ptrdiff_t>(h), h, dst + c * halfH);
    }
}

void reduceArray(const double* input, int32_t rows, int32_t columns, float* single,
                 float* half, float* reduced, double* output) {
    if (rows < 2 || columns < 2) return;
    double2float(input, single, rows * columns);
    lowPass6xDecX(single, half, columns, rows);
    lowPass6yDecY(half, reduced, columns / 2, rows);
    float2double(reduced, output, (rows / 2) * (columns / 2));
}

}  // namespace pyramid_reference

namespace {

using namespace pyramid_kernels;

// The kernel that gives one output of a line; the x pass applies it to a
// whole output column at once.
enum Kernel { kPair2, kThree, kFirst, kFull, kOddEnd, kEvenEnd };

// Kernel of output k of a line of L >= 2 samples, and the index of its first
// input sample; *taps is the number of consecutive samples it reads.
Kernel kernelOf(int32_t L, int32_t k, int32_t* first, int32_t* taps) {
    if (L == 2) {
        *first = 0;
        *taps = 2;
        return kPair2;
    }
    if (L == 3) {
        *first = 0;
        *taps = 3;
        return kThree;
    }
    if (k == 0) {
        *first = 0;
        *taps = 4;
        return kFirst;
    }
    if (k < L / 2 - 1) {
        *first = 2 * k - 2;
        *taps = 6;
        return kFull;
    }
    if (L % 2 != 0) {
        *first = L - 5;
        *taps = 5;
        return kOddEnd;
    }
    *first = L - 4;
    *taps = 4;
    return kEvenEnd;
}

// One output column of the x pass for rows [r0, rows): c[j] points to the
// column of input sample first + j.
void xColumnScalar(Kernel kind, const float* const* c, float* out, ptrdiff_t r0,
                   ptrdiff_t rows) {
    switch (kind) {
        case kPair2:
            for (ptrdiff_t r = r0; r < rows; ++r) out[r] = pairOf2(c[0][r], c[1][r]);
            break;
        case kThree:
            for (ptrdiff_t r = r0; r < rows; ++r) out[r] = kernel3(c[0][r], c[1][r], c[2][r]);
            break;
        case kFirst:
            for (ptrdiff_t r = r0; r < rows; ++r)
                out[r] = firstKernel(c[0][r], c[1][r], c[2][r], c[3][r]);
            break;
        case kFull:
            for (ptrdiff_t r = r0; r < rows; ++r)
                out[r] = fullKernel(c[0][r], c[1][r], c[2][r], c[3][r], c[4][r], c[5][r]);
            break;
        case kOddEnd:
            for (ptrdiff_t r = r0; r < rows; ++r)
                out[r] = oddEndKernel(c[0][r], c[1][r], c[2][r], c[3][r], c[4][r]);
            break;
        case kEvenEnd:
            for (ptrdiff_t r = r0; r < rows; ++r)
                out[r] = evenEndKernel(c[0][r], c[1][r], c[2][r], c[3][r]);
            break;
    }
}

void xColumnPortable(Kernel kind, const float* const* c, float* out, ptrdiff_t rows) {
    xColumnScalar(kind, c, out, 0, rows);
}

void yLinePortable(const float* u, int32_t L, float* out) { filterLine(u, L, out); }

// The operations the blocked reduce path is built from, one set per
// instruction set.
struct ColumnOps {
    void (*toSingle)(const double*, float*, int32_t);
    void (*xColumn)(Kernel, const float* const*, float*, ptrdiff_t);
    void (*yLine)(const float*, int32_t, float*);
    void (*toDouble)(const float*, double*, int32_t);
};

const ColumnOps kPortableOps = {pyramid_reference::double2float, xColumnPortable, yLinePortable,
                                pyramid_reference::float2double};

// The x pass output column by output column, each from the input columns its
// kernel reads.
void xPass(const ColumnOps& ops, const float* src, float* dst, int32_t columns, int32_t rows) {
    if (rows <= 0 || columns < 2) return;
    const ptrdiff_t H = rows;
    for (int32_t k = 0; k < columns / 2; ++k) {
        int32_t first = 0;
        int32_t taps = 0;
        const Kernel kind = kernelOf(columns, k, &first, &taps);
        const float* c[6];
        for (int32_t j = 0; j < taps; ++j) c[j] = src + (first + j) * H;
        ops.xColumn(kind, c, dst + k * H, H);
    }
}

void yPass(const ColumnOps& ops, const float* src, float* dst, int32_t columns, int32_t rows) {
    if (columns <= 0 || rows < 2) return;
    const ptrdiff_t halfH = rows / 2;
    for (ptrdiff_t c = 0; c < columns; ++c) ops.yLine(src + c * rows, rows, dst + c * halfH);
}

// The whole reduction, one output column at a time, so that every
// intermediate value is used while it is still in cache. The input columns,
// rounded to single, go into a ring of eight columns at the start of the
// single-precision buffer (an x output reads six consecutive input columns);
// each x output column is filtered at once down its length into the start of
// the half-width buffer, and its y outputs are widened straight into the
// result column. Every value is formed by the same kernel from the same
// operands as in the pass-by-pass order, so the result is the same.
void reduceBlocked(const ColumnOps& ops, const double* input, int32_t rows, int32_t columns,
                   float* single, float* half, float* reduced, double* output) {
    const ptrdiff_t H = rows;
    const int32_t halfH = rows / 2;
    int32_t converted = 0;  // input columns [0, converted) have been rounded
    for (int32_t k = 0; k < columns / 2; ++k) {
        int32_t first = 0;
        int32_t taps = 0;
        const Kernel kind = kernelOf(columns, k, &first, &taps);
        for (; converted < first + taps; ++converted) {
            ops.toSingle(input + converted * H, single + (converted & 7) * H, rows);
        }
        const float* c[6];
        for (int32_t j = 0; j < taps; ++j) c[j] = single + ((first + j) & 7) * H;
        ops.xColumn(kind, c, half, H);
        ops.yLine(half, rows, reduced);
        ops.toDouble(reduced, output + static_cast<ptrdiff_t>(k) * halfH, halfH);
    }
}

#if MEXKIT_HAVE_AVX2_PATH

// Widening and narrowing between eight single-precision lanes and two vectors
// of four doubles; every conversion is exact or rounds to nearest-even like
// the scalar casts.
MEXKIT_TARGET_AVX2 inline __m256d lowHalf(__m256 v) {
    return _mm256_cvtps_pd(_mm256_castps256_ps128(v));
}
MEXKIT_TARGET_AVX2 inline __m256d highHalf(__m256 v) {
    return _mm256_cvtps_pd(_mm256_extractf128_ps(v, 1));
}
MEXKIT_TARGET_AVX2 inline __m256 narrow(__m256d lo, __m256d hi) {
    return _mm256_insertf128_ps(_mm256_castps128_ps256(_mm256_cvtpd_ps(lo)), _mm256_cvtpd_ps(hi),
                                1);
}

// The double-precision parts of the kernels, four lanes at a time, with the
// grouping of the scalar kernels.
MEXKIT_TARGET_AVX2 inline __m256d firstD(__m256d s01, __m256d u2, __m256d u3) {
    const __m256d t = _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(10.0), s01),
                                    _mm256_mul_pd(_mm256_set1_pd(5.0), u2));
    return _mm256_div_pd(_mm256_add_pd(t, u3), _mm256_set1_pd(26.0));
}
MEXKIT_TARGET_AVX2 inline __m256d fullD(__m256d s05, __m256d s23, __m256d s14) {
    const __m256d t = _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(10.0), s23),
                                    _mm256_mul_pd(_mm256_set1_pd(5.0), s14));
    return _mm256_mul_pd(_mm256_add_pd(s05, t), _mm256_set1_pd(0.03125));
}
MEXKIT_TARGET_AVX2 inline __m256d oddEndD(__m256d u0, __m256d s23, __m256d s14) {
    const __m256d t = _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(10.0), s23),
                                    _mm256_mul_pd(_mm256_set1_pd(5.0), s14));
    return _mm256_div_pd(_mm256_add_pd(u0, t), _mm256_set1_pd(31.0));
}
MEXKIT_TARGET_AVX2 inline __m256d evenEndD(__m256d s23, __m256d u1, __m256d u0) {
    const __m256d t = _mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(5.0), u1), u0);
    return _mm256_div_pd(_mm256_add_pd(_mm256_mul_pd(_mm256_set1_pd(10.0), s23), t),
                         _mm256_set1_pd(26.0));
}
MEXKIT_TARGET_AVX2 inline __m256d threeD(__m256d u0, __m256d u1, __m256d u2) {
    return _mm256_mul_pd(_mm256_add_pd(_mm256_add_pd(_mm256_add_pd(u1, u1), u0), u2),
                         _mm256_set1_pd(0.25));
}

// Eight outputs of each kernel from eight lanes of each input sample.
MEXKIT_TARGET_AVX2 inline __m256 fullV(__m256 u0, __m256 u1, __m256 u2, __m256 u3, __m256 u4,
                                       __m256 u5) {
    const __m256 s05 = _mm256_add_ps(u0, u5);
    const __m256 s23 = _mm256_add_ps(u2, u3);
    const __m256 s14 = _mm256_add_ps(u1, u4);
    return narrow(fullD(lowHalf(s05), lowHalf(s23), lowHalf(s14)),
                  fullD(highHalf(s05), highHalf(s23), highHalf(s14)));
}
MEXKIT_TARGET_AVX2 inline __m256 firstV(__m256 u0, __m256 u1, __m256 u2, __m256 u3) {
    const __m256 s01 = _mm256_add_ps(u0, u1);
    return narrow(firstD(lowHalf(s01), lowHalf(u2), lowHalf(u3)),
                  firstD(highHalf(s01), highHalf(u2), highHalf(u3)));
}
MEXKIT_TARGET_AVX2 inline __m256 oddEndV(__m256 u0, __m256 u1, __m256 u2, __m256 u3,
                                         __m256 u4) {
    const __m256 s23 = _mm256_add_ps(u2, u3);
    const __m256 s14 = _mm256_add_ps(u1, u4);
    return narrow(oddEndD(lowHalf(u0), lowHalf(s23), lowHalf(s14)),
                  oddEndD(highHalf(u0), highHalf(s23), highHalf(s14)));
}
MEXKIT_TARGET_AVX2 inline __m256 evenEndV(__m256 u0, __m256 u1, __m256 u2, __m256 u3) {
    const __m256 s23 = _mm256_add_ps(u2, u3);
    return narrow(evenEndD(lowHalf(s23), lowHalf(u1), lowHalf(u0)),
                  evenEndD(highHalf(s23), highHalf(u1), highHalf(u0)));
}
MEXKIT_TARGET_AVX2 inline __m256 threeV(__m256 u0, __m256 u1, __m256 u2) {
    return narrow(threeD(lowHalf(u0), lowHalf(u1), lowHalf(u2)),
                  threeD(highHalf(u0), highHalf(u1), highHalf(u2)));
}
MEXKIT_TARGET_AVX2 inline __m256 pair2V(__m256 u0, __m256 u1) {
    return _mm256_mul_ps(_mm256_add_ps(u0, u1), _mm256_set1_ps(0.5f));
}

// One output column of the x pass, eight rows per vector; the last rows
// (fewer than eight) take the scalar kernels.
MEXKIT_TARGET_AVX2 void xColumnAvx2(Kernel kind, const float* const* c, float* out,
                                    ptrdiff_t rows) {
    const ptrdiff_t body = rows - rows % 8;
    ptrdiff_t r = 0;
    switch (kind) {
        case kPair2:
            for (; r < body; r += 8)
                _mm256_storeu_ps(out + r, pair2V(_mm256_loadu_ps(c[0] + r),
                                                 _mm256_loadu_ps(c[1] + r)));
            break;
        case kThree:
            for (; r < body; r += 8)
                _mm256_storeu_ps(out + r,
                                 threeV(_mm256_loadu_ps(c[0] + r), _mm256_loadu_ps(c[1] + r),
                                        _mm256_loadu_ps(c[2] + r)));
            break;
        case kFirst:
            for (; r < body; r += 8)
                _mm256_storeu_ps(out + r,
                                 firstV(_mm256_loadu_ps(c[0] + r), _mm256_loadu_ps(c[1] + r),
                                        _mm256_loadu_ps(c[2] + r), _mm256_loadu_ps(c[3] + r)));
            break;
        case kFull:
            for (; r < body; r += 8)
                _mm256_storeu_ps(out + r,
                                 fullV(_mm256_loadu_ps(c[0] + r), _mm256_loadu_ps(c[1] + r),
                                       _mm256_loadu_ps(c[2] + r), _mm256_loadu_ps(c[3] + r),
                                       _mm256_loadu_ps(c[4] + r), _mm256_loadu_ps(c[5] + r)));
            break;
        case kOddEnd:
            for (; r < body; r += 8)
                _mm256_storeu_ps(out + r,
                                 oddEndV(_mm256_loadu_ps(c[0] + r), _mm256_loadu_ps(c[1] + r),
                                         _mm256_loadu_ps(c[2] + r), _mm256_loadu_ps(c[3] + r),
                                         _mm256_loadu_ps(c[4] + r)));
            break;
        case kEvenEnd:
            for (; r < body; r += 8)
                _mm256_storeu_ps(out + r,
                                 evenEndV(_mm256_loadu_ps(c[0] + r), _mm256_loadu_ps(c[1] + r),
                                          _mm256_loadu_ps(c[2] + r), _mm256_loadu_ps(c[3] + r)));
            break;
    }
    xColumnScalar(kind, c, out, body, rows);
}

// Sixteen consecutive samples p[0..15] split into the eight at even and the
// eight at odd positions, each in order.
MEXKIT_TARGET_AVX2 inline void deinterleave(const float* p, __m256* even, __m256* odd) {
    const __m256 a = _mm256_loadu_ps(p);
    const __m256 b = _mm256_loadu_ps(p + 8);
    // Within each 128-bit lane: a0 a2 b0 b2 | a4 a6 b4 b6; then reorder the
    // 64-bit quarters to a0 a2 a4 a6 b0 b2 b4 b6.
    const __m256 e = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(2, 0, 2, 0));
    const __m256 o = _mm256_shuffle_ps(a, b, _MM_SHUFFLE(3, 1, 3, 1));
    *even = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(e), _MM_SHUFFLE(3, 1, 2, 0)));
    *odd = _mm256_castpd_ps(_mm256_permute4x64_pd(_mm256_castps_pd(o), _MM_SHUFFLE(3, 1, 2, 0)));
}

// One contiguous line of the y pass. Full outputs k .. k+7 read the samples
// 2k-2 .. 2k+17; with E[j] = u[2j] and O[j] = u[2j+1] their pair sums are
// E[k-1]+O[k+1], E[k]+O[k] and O[k-1]+E[k+1], lane by lane. The first and
// last outputs, the full outputs past the last group of eight and short
// lines take the scalar kernels.
MEXKIT_TARGET_AVX2 void yLineAvx2(const float* u, int32_t L, float* out) {
    if (L < 20) {
        filterLine(u, L, out);
        return;
    }
    const int32_t K = L / 2;
    out[0] = firstKernel(u[0], u[1], u[2], u[3]);
    int32_t k = 1;
    for (; k + 7 <= K - 2; k += 8) {
        const float* p = u + 2 * k - 2;
        __m256 em1, om1, e0, o0, ep1, op1;
        deinterleave(p, &em1, &om1);
        deinterleave(p + 2, &e0, &o0);
        deinterleave(p + 4, &ep1, &op1);
        const __m256 s05 = _mm256_add_ps(em1, op1);
        const __m256 s23 = _mm256_add_ps(e0, o0);
        const __m256 s14 = _mm256_add_ps(om1, ep1);
        _mm256_storeu_ps(out + k, narrow(fullD(lowHalf(s05), lowHalf(s23), lowHalf(s14)),
                                         fullD(highHalf(s05), highHalf(s23), highHalf(s14))));
    }
    for (; k <= K - 2; ++k) {
        const float* v = u + 2 * k - 2;
        out[k] = fullKernel(v[0], v[1], v[2], v[3], v[4], v[5]);
    }
    if (L % 2 != 0) {
        const float* v = u + L - 5;
        out[K - 1] = oddEndKernel(v[0], v[1], v[2], v[3], v[4]);
    } else {
        const float* v = u + L - 4;
        out[K - 1] = evenEndKernel(v[0], v[1], v[2], v[3]);
    }
}

MEXKIT_TARGET_AVX2 void double2floatAvx2(const double* source, float* destination,
                                         int32_t count) {
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m128 lo = _mm256_cvtpd_ps(_mm256_loadu_pd(source + i));
        const __m128 hi = _mm256_cvtpd_ps(_mm256_loadu_pd(source + i + 4));
        _mm256_storeu_ps(destination + i,
                         _mm256_insertf128_ps(_mm256_castps128_ps256(lo), hi, 1));
    }
    for (; i < count; ++i) destination[i] = static_cast<float>(source[i]);
}

MEXKIT_TARGET_AVX2 void float2doubleAvx2(const float* source, double* destination,
                                         int32_t count) {
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        const __m256 v = _mm256_loadu_ps(source + i);
        _mm256_storeu_pd(destination + i, lowHalf(v));
        _mm256_storeu_pd(destination + i + 4, highHalf(v));
    }
    for (; i < count; ++i) destination[i] = static_cast<double>(source[i]);
}

const ColumnOps kAvx2Ops = {double2floatAvx2, xColumnAvx2, yLineAvx2, float2doubleAvx2};

#endif  // MEXKIT_HAVE_AVX2_PATH

}  // namespace

void double2float(const double* source, float* destination, int32_t count) {
#if MEXKIT_HAVE_AVX2_PATH
    if (mexkit::useAvx2()) {
        double2floatAvx2(source, destination, count);
        return;
    }
#endif
    pyramid_reference::double2float(source, destination, count);
}

void float2double(const float* source, double* destination, int32_t count) {
#if MEXKIT_HAVE_AVX2_PATH
    if (mexkit::useAvx2()) {
        float2doubleAvx2(source, destination, count);
        return;
    }
#endif
    pyramid_reference::float2double(source, destination, count);
}

void lowPass6xDecX(const float* source, float* destination, int32_t columns, int32_t rows) {
#if MEXKIT_HAVE_AVX2_PATH
    if (mexkit::useAvx2()) {
        xPass(kAvx2Ops, source, destination, columns, rows);
        return;
    }
#endif
    pyramid_reference::lowPass6xDecX(source, destination, columns, rows);
}

void lowPass6yDecY(const float* source, float* destination, int32_t columns, int32_t rows) {
#if MEXKIT_HAVE_AVX2_PATH
    if (mexkit::useAvx2()) {
        yPass(kAvx2Ops, source, destination, columns, rows);
        return;
    }
#endif
    pyramid_reference::lowPass6yDecY(source, destination, columns, rows);
}

void reduceArray(const double* input, int32_t rows, int32_t columns, float* single, float* half,
                 float* reduced, double* output) {
    if (mexkit::referenceForced() || rows < 2 || columns < 8) {
        pyramid_reference::reduceArray(input, rows, columns, single, half, reduced, output);
        return;
    }
#if MEXKIT_HAVE_AVX2_PATH
    if (mexkit::cpuHasAvx2()) {
        reduceBlocked(kAvx2Ops, input, rows, columns, single, half, reduced, output);
        return;
    }
#endif
    reduceBlocked(kPortableOps, input, rows, columns, single, half, reduced, output);
}
