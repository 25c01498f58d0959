#include "pyramid_reduce.h"

#include <stddef.h>

#include "paths.h"
#include "ordered_arith.h"
#include "pyramid_reduce_kernels.h"

#if MEXKIT_HAVE_AVX2_PATH
#include <immintrin.h>
#endif

namespace mexkit::pyramid_reduce {

namespace reference {

using namespace kernels;

void double2float(const double* source, float* destination, int32_t count) {
    for (int32_t i = 0; i < count; ++i) destination[i] = static_cast<float>(source[i]);
}

void float2double(const float* source, double* destination, int32_t count) {
    for (int32_t i = 0; i < count; ++i) destination[i] = static_cast<double>(source[i]);
}

// Rows are the lines. Output column 0 for every row, then each full output
// column, then the last one, so every inner loop runs down a column.
void lowPass6xDecX(const float* src, float* dst, int32_t columns, int32_t rows) {
    if (rows <= 0 || columns < 2) return;
    const ptrdiff_t H = rows;  // the distance between a row's samples
    if (columns == 2) {
        for (ptrdiff_t r = 0; r < H; ++r) dst[r] = pairOf2(src[r], src[r + H]);
        return;
    }
    if (columns == 3) {
        for (ptrdiff_t r = 0; r < H; ++r) dst[r] = kernel3(src[r], src[r + H], src[r + 2 * H]);
        return;
    }
    for (ptrdiff_t r = 0; r < H; ++r) {
        dst[r] = firstKernel(src[r], src[r + H], src[r + 2 * H], src[r + 3 * H]);
    }
    int32_t i = 0;
    for (; i < columns - 5; i += 2) {
        const float* u = src + static_cast<ptrdiff_t>(i) * H;
        float* out = dst + static_cast<ptrdiff_t>(i / 2 + 1) * H;
        for (ptrdiff_t r = 0; r < H; ++r) {
            out[r] = fullKernel(u[r], u[r + H], u[r + 2 * H], u[r + 3 * H], u[r + 4 * H],
                                u[r + 5 * H]);
        }
    }
    const float* u = src + static_cast<ptrdiff_t>(i) * H;
    float* out = dst + static_cast<ptrdiff_t>(columns / 2 - 1) * H;
    if (i == columns - 5) {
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
    if (columns <= 0 || rows < 2) return;
    const ptrdiff_t halfH = rows / 2;
    for (ptrdiff_t c = 0; c < columns; ++c) {
        filterLine(src + c * static_cast<ptrdiff_t>(rows), rows, dst + c * halfH);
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

void reduceArrayRowMajor(const double* input, int32_t rows, int32_t columns, float* single,
                         float* half, float* reduced, double* output) {
    if (rows < 2 || columns < 2) return;
    // In memory the input is its columns x rows transpose, column-major: its
    // rows are filtered by the y pass there, then its columns by the x pass.
    double2float(input, single, rows * columns);
    lowPass6yDecY(single, half, rows, columns);
    lowPass6xDecX(half, reduced, rows, columns / 2);
    float2double(reduced, output, (rows / 2) * (columns / 2));
}

}  // namespace reference

namespace {

using namespace kernels;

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

#if MEXKIT_HAVE_AVX2_PATH
// The conversions four and eight at a time; their scalar forms are the
// reference loops.
MEXKIT_TARGET_AVX2 void double2floatAvx2(const double* source, float* destination,
                                         int32_t count) {
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        _mm_storeu_ps(destination + i, _mm256_cvtpd_ps(_mm256_loadu_pd(source + i)));
        _mm_storeu_ps(destination + i + 4, _mm256_cvtpd_ps(_mm256_loadu_pd(source + i + 4)));
    }
    for (; i < count; ++i) destination[i] = static_cast<float>(source[i]);
}

MEXKIT_TARGET_AVX2 void float2doubleAvx2(const float* source, double* destination,
                                         int32_t count) {
    int32_t i = 0;
    for (; i + 8 <= count; i += 8) {
        _mm256_storeu_pd(destination + i, wide(_mm_loadu_ps(source + i)));
        _mm256_storeu_pd(destination + i + 4, wide(_mm_loadu_ps(source + i + 4)));
    }
    for (; i < count; ++i) destination[i] = static_cast<double>(source[i]);
}

MEXKIT_TARGET_AVX2 inline __m128 at(const float* p) { return _mm_loadu_ps(p); }
MEXKIT_TARGET_AVX2 inline __m128 sum(const float* a, const float* b) {
    return addInOrder(_mm_loadu_ps(a), _mm_loadu_ps(b));
}
#endif

// One output column of the x pass for rows [r0, rows): c[j] points to the
// column of input sample first + j. This and the other scalar pieces that
// the AVX2 functions hand work to are kept out of line, and those functions
// clear the upper register halves before the call, so that the legacy-encoded
// additions of the scalar kernels never run in the middle of AVX code (see
// ordered_arith.h).
MEXKIT_NOINLINE void xColumnScalar(Kernel kind, const float* const* c, float* out,
                                   ptrdiff_t r0, ptrdiff_t rows) {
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

#if MEXKIT_HAVE_AVX2_PATH
// One output column of the x pass, eight rows per step as two groups of
// four; the last rows (fewer than eight) take the scalar kernels. The column
// pointers are copied into locals first: stores through the vector type may
// alias anything, so the compiler would otherwise reload them after every
// store.
MEXKIT_TARGET_AVX2 void xColumnAvx2(Kernel kind, const float* const* c, float* out,
                                    ptrdiff_t rows) {
    const ptrdiff_t body = rows - rows % 8;
    const float* const c0 = c[0];
    const float* const c1 = c[1];
    const float* const c2 = kind == kPair2 ? c[0] : c[2];
    const float* const c3 = kind == kPair2 || kind == kThree ? c[0] : c[3];
    const float* const c4 = kind == kFull || kind == kOddEnd ? c[4] : c[0];
    const float* const c5 = kind == kFull ? c[5] : c[0];
    ptrdiff_t r = 0;
    switch (kind) {
        case kPair2:
            for (; r < body; r += 4) _mm_storeu_ps(out + r, pair2V(at(c0 + r), at(c1 + r)));
            break;
        case kThree:
            for (; r < body; r += 4)
                _mm_storeu_ps(out + r, threeV(at(c0 + r), at(c1 + r), at(c2 + r)));
            break;
        case kFirst:
            for (; r < body; r += 4)
                _mm_storeu_ps(out + r, firstV(sum(c0 + r, c1 + r), at(c2 + r), at(c3 + r)));
            break;
        case kFull:
            for (; r < body; r += 8) {
                _mm_storeu_ps(out + r,
                              fullV(sum(c0 + r, c5 + r), sum(c2 + r, c3 + r), sum(c1 + r, c4 + r)));
                const ptrdiff_t q = r + 4;
                _mm_storeu_ps(out + q,
                              fullV(sum(c0 + q, c5 + q), sum(c2 + q, c3 + q), sum(c1 + q, c4 + q)));
            }
            break;
        case kOddEnd:
            for (; r < body; r += 4)
                _mm_storeu_ps(out + r,
                              oddEndV(at(c0 + r), sum(c2 + r, c3 + r), sum(c1 + r, c4 + r)));
            break;
        case kEvenEnd:
            for (; r < body; r += 4)
                _mm_storeu_ps(out + r, evenEndV(at(c0 + r), at(c1 + r), sum(c2 + r, c3 + r)));
            break;
    }
    if (body < rows) {
        _mm256_zeroupper();
        xColumnScalar(kind, c, out, body, rows);
    }
}
#endif

void xColumnPortable(Kernel kind, const float* const* c, float* out, ptrdiff_t rows) {
    xColumnScalar(kind, c, out, 0, rows);
}

// An x output column, and meanwhile two more input columns rounded to single
// (in0 into ring0, in1 into ring1), none of which the kernel reads.
void xColumnAheadPortable(Kernel kind, const float* const* c, float* out, ptrdiff_t rows,
                          const double* in0, float* ring0, const double* in1, float* ring1) {
    reference::double2float(in0, ring0, static_cast<int32_t>(rows));
    reference::double2float(in1, ring1, static_cast<int32_t>(rows));
    xColumnScalar(kind, c, out, 0, rows);
}

#if MEXKIT_HAVE_AVX2_PATH
// A full-kernel x output column while rounding two more input columns into
// their ring slots, eight rows of each per step; other kernels round first.
MEXKIT_TARGET_AVX2 void xColumnAheadAvx2(Kernel kind, const float* const* c, float* out,
                                         ptrdiff_t rows, const double* in0, float* ring0,
                                         const double* in1, float* ring1) {
    if (kind != kFull) {
        double2floatAvx2(in0, ring0, static_cast<int32_t>(rows));
        double2floatAvx2(in1, ring1, static_cast<int32_t>(rows));
        xColumnAvx2(kind, c, out, rows);
        return;
    }
    const ptrdiff_t body = rows - rows % 8;
    const float* const c0 = c[0];
    const float* const c1 = c[1];
    const float* const c2 = c[2];
    const float* const c3 = c[3];
    const float* const c4 = c[4];
    const float* const c5 = c[5];
    for (ptrdiff_t r = 0; r < body; r += 8) {
        _mm_storeu_ps(ring0 + r, _mm256_cvtpd_ps(_mm256_loadu_pd(in0 + r)));
        _mm_storeu_ps(ring0 + r + 4, _mm256_cvtpd_ps(_mm256_loadu_pd(in0 + r + 4)));
        _mm_storeu_ps(ring1 + r, _mm256_cvtpd_ps(_mm256_loadu_pd(in1 + r)));
        _mm_storeu_ps(ring1 + r + 4, _mm256_cvtpd_ps(_mm256_loadu_pd(in1 + r + 4)));
        _mm_storeu_ps(out + r,
                      fullV(sum(c0 + r, c5 + r), sum(c2 + r, c3 + r), sum(c1 + r, c4 + r)));
        const ptrdiff_t q = r + 4;
        _mm_storeu_ps(out + q,
                      fullV(sum(c0 + q, c5 + q), sum(c2 + q, c3 + q), sum(c1 + q, c4 + q)));
    }
    if (body < rows) {
        for (ptrdiff_t r = body; r < rows; ++r) {
            ring0[r] = static_cast<float>(in0[r]);
            ring1[r] = static_cast<float>(in1[r]);
        }
        _mm256_zeroupper();
        xColumnScalar(kind, c, out, body, rows);
    }
}
#endif

MEXKIT_NOINLINE void yLinePortable(const float* u, int32_t L, float* out) {
    filterLine(u, L, out);
}

#if MEXKIT_HAVE_AVX2_PATH
// The four samples at even positions of p[0..7], and the four at odd
// positions, each in order.
MEXKIT_TARGET_AVX2 inline __m128 evens(const float* p) {
    return _mm_shuffle_ps(_mm_loadu_ps(p), _mm_loadu_ps(p + 4), _MM_SHUFFLE(2, 0, 2, 0));
}
MEXKIT_TARGET_AVX2 inline __m128 odds(const float* p) {
    return _mm_shuffle_ps(_mm_loadu_ps(p), _mm_loadu_ps(p + 4), _MM_SHUFFLE(3, 1, 3, 1));
}

// Output 0 and outputs k0 .. floor(L/2)-1 of a y line of L >= 4 samples, by
// the scalar kernels, for yLineAvx2.
MEXKIT_NOINLINE void yLineEnds(const float* u, int32_t L, float* out, int32_t k0) {
    out[0] = firstKernel(u[0], u[1], u[2], u[3]);
    filterLineFrom(u, L, out, k0);
}

// One contiguous line of the y pass. Full outputs k .. k+3 read the samples
// 2k-2 .. 2k+9; with E[j] = u[2j] and O[j] = u[2j+1] their pair sums are
// E[k-1]+O[k+1], E[k]+O[k] and O[k-1]+E[k+1], lane by lane. The first and
// last outputs, the full outputs past the last group of four and short lines
// take the scalar kernels.
MEXKIT_TARGET_AVX2 void yLineAvx2(const float* u, int32_t L, float* out) {
    if (L < 12) {
        yLinePortable(u, L, out);
        return;
    }
    const int32_t K = L / 2;
    int32_t k = 1;
    for (; k + 3 <= K - 2; k += 4) {
        const float* p = u + 2 * k - 2;
        const __m128 s05 = addInOrder(evens(p), odds(p + 4));
        const __m128 s23 = addInOrder(evens(p + 2), odds(p + 2));
        const __m128 s14 = addInOrder(odds(p), evens(p + 4));
        _mm_storeu_ps(out + k, fullV(s05, s23, s14));
    }
    _mm256_zeroupper();
    yLineEnds(u, L, out, k);
}
#endif

// The operations the blocked reduce path is built from, one set per
// instruction set.
struct ColumnOps {
    void (*toSingle)(const double*, float*, int32_t);
    void (*xColumn)(Kernel, const float* const*, float*, ptrdiff_t);
    void (*xColumnAhead)(Kernel, const float* const*, float*, ptrdiff_t, const double*, float*,
                         const double*, float*);
    void (*yLine)(const float*, int32_t, float*);
    void (*toDouble)(const float*, double*, int32_t);
};

const ColumnOps kPortableOps = {reference::double2float, xColumnPortable,
                                xColumnAheadPortable, yLinePortable,
                                reference::float2double};

#if MEXKIT_HAVE_AVX2_PATH
const ColumnOps kAvx2Ops = {double2floatAvx2, xColumnAvx2, xColumnAheadAvx2, yLineAvx2,
                            float2doubleAvx2};
#endif

#if MEXKIT_HAVE_AVX2_PATH
// Whole-array passes through the vector kernels (without AVX2 the reference
// loops run instead). The x pass goes output column by output column, each
// from the input columns its kernel reads.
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
#endif

// Number of input columns that output k of a line of L samples needs, from
// column 0 on.
int32_t columnsNeeded(int32_t L, int32_t k) {
    int32_t first = 0;
    int32_t taps = 0;
    kernelOf(L, k, &first, &taps);
    return first + taps;
}

// The whole reduction, one output column at a time, so that every
// intermediate value is used while it is still in cache. The input columns,
// rounded to single, go into a ring of eight columns at the start of the
// single-precision buffer: x output k reads at most six consecutive input
// columns, and the (at most two) further columns that output k+1 needs are
// rounded into the two other slots while output k is computed, which keeps
// the reads of the input streaming alongside the arithmetic. Each x output
// column goes to the start of the half-width buffer and is filtered at once
// down its length into the start of the reduced buffer, and those outputs
// are widened straight into the result column. Every value is formed by the
// same kernel from the same operands as in the pass-by-pass order, so the
// result is the same.
void reduceBlocked(const ColumnOps& ops, const double* input, int32_t rows, int32_t columns,
                   float* single, float* half, float* reduced, double* output) {
    const ptrdiff_t H = rows;
    const int32_t halfH = rows / 2;
    const int32_t K = columns / 2;
    // Ring slots are 16 floats (one cache line) longer than a column where the
    // buffer has room, so that slots do not all start at the same offset
    // within a page: with row counts that are multiples of 1024 they would
    // otherwise compete for the same few cache sets.
    const ptrdiff_t pad = 8 * (H + 16) <= H * columns ? 16 : 0;
    const ptrdiff_t slot = H + pad;
    int32_t converted = 0;  // input columns [0, converted) have been rounded
    for (; converted < columnsNeeded(columns, 0); ++converted) {
        ops.toSingle(input + converted * H, single + (converted & 7) * slot, rows);
    }
    for (int32_t k = 0; k < K; ++k) {
        int32_t first = 0;
        int32_t taps = 0;
        const Kernel kind = kernelOf(columns, k, &first, &taps);
        const float* c[6];
        for (int32_t j = 0; j < taps; ++j) c[j] = single + ((first + j) & 7) * slot;
        const int32_t next = k + 1 < K ? columnsNeeded(columns, k + 1) : converted;
        if (next - converted == 2) {
            ops.xColumnAhead(kind, c, half, H, input + converted * H,
                             single + (converted & 7) * slot, input + (converted + 1) * H,
                             single + ((converted + 1) & 7) * slot);
        } else {
            for (int32_t j = converted; j < next; ++j) {
                ops.toSingle(input + j * H, single + (j & 7) * slot, rows);
            }
            ops.xColumn(kind, c, half, H);
        }
        converted = next;
        ops.yLine(half, rows, reduced);
        ops.toDouble(reduced, output + static_cast<ptrdiff_t>(k) * halfH, halfH);
    }
}

// The row-major reduction (reference::reduceArrayRowMajor) the same way,
// one output row at a time: each input row, rounded to single, is filtered
// at once along its length into a ring of eight half-length rows at the
// start of the half-width buffer; output row k is filtered across the ring
// rows its kernel reads into the start of the reduced buffer and widened
// straight into the result. In memory, rows here are the columns of the
// transpose, so the kernels are the column ones of reduceBlocked.
void reduceBlockedRowMajor(const ColumnOps& ops, const double* input, int32_t rows,
                           int32_t columns, float* single, float* half, float* reduced,
                           double* output) {
    const ptrdiff_t L = columns;         // samples along an input row
    const int32_t halfL = columns / 2;   // along a filtered row
    const int32_t K = rows / 2;          // output rows
    const ptrdiff_t pad = 8 * (halfL + 16) <= static_cast<ptrdiff_t>(halfL) * rows ? 16 : 0;
    const ptrdiff_t slot = halfL + pad;
    int32_t filtered = 0;  // input rows [0, filtered) are in the ring
    for (int32_t k = 0; k < K; ++k) {
        int32_t first = 0;
        int32_t taps = 0;
        const Kernel kind = kernelOf(rows, k, &first, &taps);
        for (; filtered < first + taps; ++filtered) {
            ops.toSingle(input + filtered * L, single, columns);
            ops.yLine(single, columns, half + (filtered & 7) * slot);
        }
        const float* c[6];
        for (int32_t j = 0; j < taps; ++j) c[j] = half + ((first + j) & 7) * slot;
        ops.xColumn(kind, c, reduced, halfL);
        ops.toDouble(reduced, output + static_cast<ptrdiff_t>(k) * halfL, halfL);
    }
}

}  // namespace

namespace {

#if MEXKIT_HAVE_AVX2_PATH
void lowPass6xDecXAvx2(const float* source, float* destination, int32_t columns, int32_t rows) {
    xPass(kAvx2Ops, source, destination, columns, rows);
}

void lowPass6yDecYAvx2(const float* source, float* destination, int32_t columns, int32_t rows) {
    yPass(kAvx2Ops, source, destination, columns, rows);
}
#endif

// The blocked reductions through one set of kernels, in either storage
// order; arrays too short for the ring of eight lines take the reference
// loops.
template <const ColumnOps& ops>
void reduceArrayWith(const double* input, int32_t rows, int32_t columns, float* single,
                     float* half, float* reduced, double* output) {
    if (rows < 2 || columns < 8) {
        reference::reduceArray(input, rows, columns, single, half, reduced, output);
        return;
    }
    reduceBlocked(ops, input, rows, columns, single, half, reduced, output);
}

template <const ColumnOps& ops>
void reduceArrayRowMajorWith(const double* input, int32_t rows, int32_t columns, float* single,
                             float* half, float* reduced, double* output) {
    if (columns < 2 || rows < 8) {
        reference::reduceArrayRowMajor(input, rows, columns, single, half, reduced, output);
        return;
    }
    reduceBlockedRowMajor(ops, input, rows, columns, single, half, reduced, output);
}

}  // namespace

extern const mexkit::PathTable<ToSingleFn> double2floatPaths = {
    {reference::double2float, nullptr, MEXKIT_AVX2_ENTRY(double2floatAvx2)}};
extern const mexkit::PathTable<ToDoubleFn> float2doublePaths = {
    {reference::float2double, nullptr, MEXKIT_AVX2_ENTRY(float2doubleAvx2)}};
extern const mexkit::PathTable<PassFn> lowPass6xDecXPaths = {
    {reference::lowPass6xDecX, nullptr, MEXKIT_AVX2_ENTRY(lowPass6xDecXAvx2)}};
extern const mexkit::PathTable<PassFn> lowPass6yDecYPaths = {
    {reference::lowPass6yDecY, nullptr, MEXKIT_AVX2_ENTRY(lowPass6yDecYAvx2)}};
extern const mexkit::PathTable<ReduceFn> reduceArrayPaths = {
    {reference::reduceArray, reduceArrayWith<kPortableOps>,
     MEXKIT_AVX2_ENTRY(reduceArrayWith<kAvx2Ops>)}};
extern const mexkit::PathTable<ReduceFn> reduceArrayRowMajorPaths = {
    {reference::reduceArrayRowMajor, reduceArrayRowMajorWith<kPortableOps>,
     MEXKIT_AVX2_ENTRY(reduceArrayRowMajorWith<kAvx2Ops>)}};

void double2float(const double* source, float* destination, int32_t count) {
    double2floatPaths.bestFunction()(source, destination, count);
}

void float2double(const float* source, double* destination, int32_t count) {
    float2doublePaths.bestFunction()(source, destination, count);
}

void lowPass6xDecX(const float* source, float* destination, int32_t columns, int32_t rows) {
    lowPass6xDecXPaths.bestFunction()(source, destination, columns, rows);
}

void lowPass6yDecY(const float* source, float* destination, int32_t columns, int32_t rows) {
    lowPass6yDecYPaths.bestFunction()(source, destination, columns, rows);
}

void reduceArray(const double* input, int32_t rows, int32_t columns, float* single, float* half,
                 float* reduced, double* output) {
    reduceArrayPaths.bestFunction()(input, rows, columns, single, half, reduced, output);
}

void reduceArrayRowMajor(const double* input, int32_t rows, int32_t columns, float* single,
                         float* half, float* reduced, double* output) {
    reduceArrayRowMajorPaths.bestFunction()(input, rows, columns, single, half, reduced, output);
}

}  // namespace mexkit::pyramid_reduce
