#include "pairwise_weights.h"

#include <math.h>
#include <stddef.h>
#include <stdint.h>

#include "paths.h"
#include "ordered_arith.h"

#if MEXKIT_HAVE_AVX2_PATH
#include <immintrin.h>
#endif

#include "vector_log.h"
#include "vector_log_avx2.h"

namespace mexkit::pairwise_weights {

namespace {

// Hides a value from the optimiser. Compilers treat the sign of a NaN as
// free and rewrite, for instance, (-d) + c as c - d, which keeps the sign
// that myabs has just flipped; behind this barrier every path keeps it.
inline double opaque(double x) {
#if defined(__GNUC__) && (defined(__x86_64__) || defined(__i386__))
    __asm__("" : "+x"(x));
#elif defined(__GNUC__) && defined(__aarch64__)
    __asm__("" : "+w"(x));
#endif
    return x;
}

}  // namespace

double myabs(double x) { return opaque((0.0 <= x) ? x : -x); }

// W(r, c) times a factor is written mulInOrder(W(r, c), factor) on every
// path: where both are NaNs the product is the base weight's NaN, quieted.
using mexkit::mulInOrder;

namespace reference {

namespace {

// Element (r, c) of modes 1 to 4 from its base weight w, by the formulas as
// written, with v[r] and v[c] read here.
inline double definedElement(double w, const double* v, int32_t r, int32_t c, int32_t mode) {
    switch (mode) {
        case 1:
            return mulInOrder(w, v[r]);
        case 2:
            return mulInOrder(w, myabs(v[r] - v[c]));
        case 3:
            return mulInOrder(w, myabs(log(v[r] / v[c])));
        default:
            return w / (myabs(v[r] - v[c]) + 1e-12);
    }
}

}  // namespace

void computePairwiseWeights(const double* v, const double* W, double* R, int32_t N,
                            int32_t mode) {
    if (!pairwiseWeightsWrites(N, mode)) return;
    for (int32_t c = 0; c < N; ++c) {
        for (int32_t r = 0; r < N; ++r) {
            const int32_t k = r + c * N;
            R[k] = definedElement(W[k], v, r, c, mode);
        }
    }
}

void computePairwiseWeightsRowMajor(const double* v, const double* W, double* R, int32_t N,
                                    int32_t mode) {
    if (!pairwiseWeightsWrites(N, mode)) return;
    for (int32_t r = 0; r < N; ++r) {
        for (int32_t c = 0; c < N; ++c) {
            const int32_t k = r * N + c;
            R[k] = definedElement(W[k], v, r, c, mode);
        }
    }
}

}  // namespace reference

namespace {

// Both storage orders run the same kernels, one contiguous line at a time:
// column c of column-major storage or row r of row-major storage, with W's
// and R's line at line * N. Along a line one value of v stays fixed, v[line],
// and the other runs with the position in the line; the two orders differ
// only in which of them is the row's value, the left operand of v[r] - v[c]
// and v[r] / v[c]. Column: the fixed value is v[c] (right), v[r] runs. Row:
// the fixed value is v[r] (left), v[c] runs.
enum class Line { Column, Row };

// The left and right operands of the pair, for a fixed value and a running
// one (doubles or vectors of four; by reference, which passes a vector alike
// with and without AVX enabled).
template <Line L, typename T>
inline const T& leftOf(const T& fixed, const T& running) {
    return L == Line::Row ? fixed : running;
}
template <Line L, typename T>
inline const T& rightOf(const T& fixed, const T& running) {
    return L == Line::Row ? running : fixed;
}

// Elements of a line handled per block in mode 3: the quotients of a block
// are formed first, then their logarithms, then the products, in a buffer on
// the stack. Short blocks measured best: the vector work of one block
// overlaps the log calls around it.
constexpr ptrdiff_t kLogBlock = 64;

// One element of modes 1, 2 and 4 from W(r, c), v[r] and v[c]; the same
// operations in the same order as the reference loop.
template <int Mode>
inline double element(double w, double vr, double vc) {
    if (Mode == 1) return mulInOrder(w, vr);
    if (Mode == 2) return mulInOrder(w, myabs(vr - vc));
    return w / (myabs(vr - vc) + 1e-12);
}

// The same element at a position of a line: the line's fixed value and the
// running one.
template <int Mode, Line L>
inline double lineElement(double w, double fixed, double running) {
    return element<Mode>(w, leftOf<L>(fixed, running), rightOf<L>(fixed, running));
}

// Mode 3 at a position of a line, with the platform's log.
template <Line L>
inline double logElement(double w, double fixed, double running) {
    return mulInOrder(w, myabs(log(leftOf<L>(fixed, running) / rightOf<L>(fixed, running))));
}

template <int Mode, Line L>
void portableLines(const double* v, const double* W, double* R, ptrdiff_t n) {
    for (ptrdiff_t j = 0; j < n; ++j) {
        const double fixed = v[j];
        const double* w = W + j * n;
        double* out = R + j * n;
        for (ptrdiff_t i = 0; i < n; ++i) out[i] = lineElement<Mode, L>(w[i], fixed, v[i]);
    }
}

template <Line L>
void portableLogLines(const double* v, const double* W, double* R, ptrdiff_t n) {
    double q[kLogBlock];
    for (ptrdiff_t j = 0; j < n; ++j) {
        const double fixed = v[j];
        const double* w = W + j * n;
        double* out = R + j * n;
        for (ptrdiff_t i0 = 0; i0 < n; i0 += kLogBlock) {
            const ptrdiff_t m = (n - i0 < kLogBlock) ? n - i0 : kLogBlock;
            for (ptrdiff_t i = 0; i < m; ++i) {
                q[i] = leftOf<L>(fixed, v[i0 + i]) / rightOf<L>(fixed, v[i0 + i]);
            }
            for (ptrdiff_t i = 0; i < m; ++i) q[i] = log(q[i]);
            for (ptrdiff_t i = 0; i < m; ++i) out[i0 + i] = mulInOrder(w[i0 + i], myabs(q[i]));
        }
    }
}

#if MEXKIT_HAVE_AVX2_PATH

// Arrays at least this large (in bytes, W or R alone) do not fit in the caches
// together with their partner, so the AVX2 path writes R past the caches.
constexpr size_t kStreamBytes = size_t(4) << 20;

// Elements of out before its first 32-byte boundary: they are written with
// plain stores, the rest with non-temporal ones.
inline ptrdiff_t elementsBeforeStreamBoundary(const double* out) {
    return static_cast<ptrdiff_t>(((32 - (reinterpret_cast<uintptr_t>(out) & 31)) & 31) /
                                  sizeof(double));
}

// Four results stored, past the caches when Stream is set (p 32-byte aligned).
template <bool Stream>
MEXKIT_TARGET_AVX2 inline void put4(double* p, __m256d x) {
    if (Stream) {
        _mm256_stream_pd(p, x);
    } else {
        _mm256_storeu_pd(p, x);
    }
}

// One line's kernel: v, the line of W, the line of R, the line's fixed value
// v[line] and N.
using LineFn = void (*)(const double* v, const double* w, double* out, double fixed,
                        ptrdiff_t n);

// Every line by one of the two kernels: Streamed where R is large enough
// to be written past the caches, Plain otherwise.
template <LineFn Streamed, LineFn Plain>
MEXKIT_TARGET_AVX2 void eachLine(const double* v, const double* W, double* R, ptrdiff_t n) {
    const size_t bytes = static_cast<size_t>(n) * static_cast<size_t>(n) * sizeof(double);
    const bool stream = bytes >= kStreamBytes && (reinterpret_cast<uintptr_t>(R) & 7) == 0;
    for (ptrdiff_t j = 0; j < n; ++j) (stream ? Streamed : Plain)(v, W + j * n, R + j * n, v[j], n);
    if (stream) _mm_sfence();
}

// myabs on four lanes: x where 0 <= x (ordered, so NaN fails), else x with
// its sign bit flipped.
MEXKIT_TARGET_AVX2 inline __m256d myabs4(__m256d x) {
    const __m256d keep = _mm256_cmp_pd(_mm256_setzero_pd(), x, _CMP_LE_OQ);
    const __m256d flipped = _mm256_xor_pd(x, _mm256_set1_pd(-0.0));
    return _mm256_blendv_pd(flipped, x, keep);
}

template <int Mode>
MEXKIT_TARGET_AVX2 inline __m256d element4(__m256d w, __m256d vr, __m256d vc) {
    if (Mode == 1) return mulInOrder(w, vr);
    const __m256d a = myabs4(_mm256_sub_pd(vr, vc));
    if (Mode == 2) return mulInOrder(w, a);
    return _mm256_div_pd(w, _mm256_add_pd(a, _mm256_set1_pd(1e-12)));
}

// Four elements of a line (lineElement): the fixed value in every lane, the
// running values at v + i.
template <int Mode, Line L>
MEXKIT_TARGET_AVX2 inline __m256d lineElement4(const double* w, __m256d fixed, const double* v) {
    const __m256d running = _mm256_loadu_pd(v);
    return element4<Mode>(_mm256_loadu_pd(w), leftOf<L>(fixed, running),
                          rightOf<L>(fixed, running));
}

// The quotients of four elements of a line: fixed in every lane, running at v.
template <Line L>
MEXKIT_TARGET_AVX2 inline __m256d quotient4(__m256d fixed, const double* v) {
    const __m256d running = _mm256_loadu_pd(v);
    return _mm256_div_pd(leftOf<L>(fixed, running), rightOf<L>(fixed, running));
}

// One line of modes 1, 2 and 4. With stream set, R is written with
// non-temporal stores from the first 32-byte boundary on.
template <int Mode, bool Stream, Line L>
MEXKIT_TARGET_AVX2 void avx2Line(const double* v, const double* w, double* out,
                                 double fixedScalar, ptrdiff_t n) {
    ptrdiff_t i = 0;
    if (Stream) {
        const ptrdiff_t lead = elementsBeforeStreamBoundary(out);
        for (; i < lead && i < n; ++i) out[i] = lineElement<Mode, L>(w[i], fixedScalar, v[i]);
    }
    const __m256d fixed = _mm256_set1_pd(fixedScalar);
    for (; i + 8 <= n; i += 8) {
        const __m256d a = lineElement4<Mode, L>(w + i, fixed, v + i);
        const __m256d b = lineElement4<Mode, L>(w + i + 4, fixed, v + i + 4);
        put4<Stream>(out + i, a);
        put4<Stream>(out + i + 4, b);
    }
    for (; i + 4 <= n; i += 4) put4<Stream>(out + i, lineElement4<Mode, L>(w + i, fixed, v + i));
    for (; i < n; ++i) out[i] = lineElement<Mode, L>(w[i], fixedScalar, v[i]);
}

template <int Mode, Line L>
MEXKIT_TARGET_AVX2 void avx2Lines(const double* v, const double* W, double* R, ptrdiff_t n) {
    eachLine<avx2Line<Mode, true, L>, avx2Line<Mode, false, L>>(v, W, R, n);
}

// Mode 3 on one line: blocks of quotients (vectors), their logarithms (one
// call of the standard library's log each), then the products (vectors).
// With stream set, R is written with non-temporal stores from the first
// 32-byte boundary on.
template <bool Stream, Line L>
MEXKIT_TARGET_AVX2 void avx2LogLine(const double* v, const double* w, double* out,
                                    double fixedScalar, ptrdiff_t n) {
    alignas(32) double q[kLogBlock];
    ptrdiff_t i0 = 0;
    if (Stream) {
        const ptrdiff_t lead = elementsBeforeStreamBoundary(out);
        for (; i0 < lead && i0 < n; ++i0) out[i0] = logElement<L>(w[i0], fixedScalar, v[i0]);
    }
    const __m256d fixed = _mm256_set1_pd(fixedScalar);
    while (i0 < n) {
        const ptrdiff_t m = (n - i0 < kLogBlock) ? n - i0 : kLogBlock;
        const double* vi = v + i0;
        const double* wi = w + i0;
        double* o = out + i0;
        ptrdiff_t i = 0;
        for (; i + 4 <= m; i += 4) _mm256_store_pd(q + i, quotient4<L>(fixed, vi + i));
        for (; i < m; ++i) q[i] = leftOf<L>(fixedScalar, vi[i]) / rightOf<L>(fixedScalar, vi[i]);
        for (i = 0; i < m; ++i) q[i] = log(q[i]);
        for (i = 0; i + 4 <= m; i += 4) {
            const __m256d x = mulInOrder(_mm256_loadu_pd(wi + i), myabs4(_mm256_load_pd(q + i)));
            put4<Stream>(o + i, x);
        }
        for (; i < m; ++i) o[i] = mulInOrder(wi[i], myabs(q[i]));
        i0 += m;
    }
}

#if MEXKIT_HAVE_VECTOR_LOG

// Mode 3 on one line with the vector log (vector_log.h), which gives the
// scalar log's bits: quotient, log, myabs and product four elements at a
// time. With stream set, as avx2LogLine.
template <bool Stream, Line L>
MEXKIT_TARGET_AVX2_FMA void vectorLogLine(const double* v, const double* w, double* out,
                                          double fixedScalar, ptrdiff_t n) {
    ptrdiff_t i = 0;
    if (Stream) {
        const ptrdiff_t lead = elementsBeforeStreamBoundary(out);
        for (; i < lead && i < n; ++i) out[i] = logElement<L>(w[i], fixedScalar, v[i]);
    }
    const __m256d fixed = _mm256_set1_pd(fixedScalar);
    for (; i + 8 <= n; i += 8) {
        const __m256d q0 = quotient4<L>(fixed, v + i);
        const __m256d q1 = quotient4<L>(fixed, v + i + 4);
        const __m256d l0 = vector_log::vectorLog4(q0);
        const __m256d l1 = vector_log::vectorLog4(q1);
        const __m256d x0 = mulInOrder(_mm256_loadu_pd(w + i), myabs4(l0));
        const __m256d x1 = mulInOrder(_mm256_loadu_pd(w + i + 4), myabs4(l1));
        put4<Stream>(out + i, x0);
        put4<Stream>(out + i + 4, x1);
    }
    for (; i + 4 <= n; i += 4) {
        const __m256d q = quotient4<L>(fixed, v + i);
        const __m256d x = mulInOrder(_mm256_loadu_pd(w + i),
                                     myabs4(vector_log::vectorLog4(q)));
        put4<Stream>(out + i, x);
    }
    for (; i < n; ++i) out[i] = logElement<L>(w[i], fixedScalar, v[i]);
}

#endif

template <Line L>
MEXKIT_TARGET_AVX2 void avx2LogLines(const double* v, const double* W, double* R, ptrdiff_t n) {
#if MEXKIT_HAVE_VECTOR_LOG
    if (vector_log::vectorLogActive()) {
        eachLine<vectorLogLine<true, L>, vectorLogLine<false, L>>(v, W, R, n);
        return;
    }
#endif
    eachLine<avx2LogLine<true, L>, avx2LogLine<false, L>>(v, W, R, n);
}

#endif  // MEXKIT_HAVE_AVX2_PATH

}  // namespace

namespace fast {

bool needsReferenceOrder(const double* v, const double* W, const double* R, int32_t N) {
    if (N <= 0) return false;
    const uintptr_t square = static_cast<uintptr_t>(N) * static_cast<uintptr_t>(N) * sizeof(double);
    const uintptr_t r0 = reinterpret_cast<uintptr_t>(R), r1 = r0 + square;
    const uintptr_t v0 = reinterpret_cast<uintptr_t>(v),
                    v1 = v0 + static_cast<uintptr_t>(N) * sizeof(double);
    const uintptr_t w0 = reinterpret_cast<uintptr_t>(W), w1 = w0 + square;
    const bool overlapsV = r0 < v1 && v0 < r1;
    const bool overlapsW = r0 < w1 && w0 < r1;
    return overlapsV || (overlapsW && r0 != w0);
}

namespace {

// The fast paths share their guard and mode switch; Kernels supplies the
// line loops of one instruction set, L the storage order, and Reference the
// loop that defines the results (run where the arrays overlap).
template <typename Kernels, Line L, PairwiseFn Reference>
void computeWith(const double* v, const double* W, double* R, int32_t N, int32_t mode) {
    if (!pairwiseWeightsWrites(N, mode)) return;
    if (needsReferenceOrder(v, W, R, N)) {
        Reference(v, W, R, N, mode);
        return;
    }
    const ptrdiff_t n = N;
    switch (mode) {
        case 1:
            Kernels::template lines<1, L>(v, W, R, n);
            break;
        case 2:
            Kernels::template lines<2, L>(v, W, R, n);
            break;
        case 3:
            Kernels::template logLines<L>(v, W, R, n);
            break;
        default:
            Kernels::template lines<4, L>(v, W, R, n);
            break;
    }
}

struct PortableKernels {
    template <int Mode, Line L>
    static void lines(const double* v, const double* W, double* R, ptrdiff_t n) {
        portableLines<Mode, L>(v, W, R, n);
    }
    template <Line L>
    static void logLines(const double* v, const double* W, double* R, ptrdiff_t n) {
        portableLogLines<L>(v, W, R, n);
    }
};

#if MEXKIT_HAVE_AVX2_PATH
struct Avx2Kernels {
    template <int Mode, Line L>
    static void lines(const double* v, const double* W, double* R, ptrdiff_t n) {
        avx2Lines<Mode, L>(v, W, R, n);
    }
    template <Line L>
    static void logLines(const double* v, const double* W, double* R, ptrdiff_t n) {
        avx2LogLines<L>(v, W, R, n);
    }
};
#endif

void computePortable(const double* v, const double* W, double* R, int32_t N, int32_t mode) {
    computeWith<PortableKernels, Line::Column, reference::computePairwiseWeights>(v, W, R, N,
                                                                                  mode);
}

void computeRowMajorPortable(const double* v, const double* W, double* R, int32_t N,
                             int32_t mode) {
    computeWith<PortableKernels, Line::Row, reference::computePairwiseWeightsRowMajor>(v, W, R,
                                                                                       N, mode);
}

#if MEXKIT_HAVE_AVX2_PATH
void computeAvx2(const double* v, const double* W, double* R, int32_t N, int32_t mode) {
    computeWith<Avx2Kernels, Line::Column, reference::computePairwiseWeights>(v, W, R, N, mode);
}

void computeRowMajorAvx2(const double* v, const double* W, double* R, int32_t N,
                         int32_t mode) {
    computeWith<Avx2Kernels, Line::Row, reference::computePairwiseWeightsRowMajor>(v, W, R, N,
                                                                                   mode);
}
#endif

}  // namespace

}  // namespace fast

extern const mexkit::PathTable<PairwiseFn> computePairwiseWeightsPaths = {
    {reference::computePairwiseWeights, fast::computePortable,
     MEXKIT_AVX2_ENTRY(fast::computeAvx2)}};
extern const mexkit::PathTable<PairwiseFn> computePairwiseWeightsRowMajorPaths = {
    {reference::computePairwiseWeightsRowMajor, fast::computeRowMajorPortable,
     MEXKIT_AVX2_ENTRY(fast::computeRowMajorAvx2)}};

void computePairwiseWeights(const double* v, const double* W, double* R, int32_t N,
                            int32_t mode) {
    computePairwiseWeightsPaths.bestFunction()(v, W, R, N, mode);
}

void computePairwiseWeightsRowMajor(const double* v, const double* W, double* R, int32_t N,
                                    int32_t mode) {
    computePairwiseWeightsRowMajorPaths.bestFunction()(v, W, R, N, mode);
}

}  // namespace mexkit::pairwise_weights
