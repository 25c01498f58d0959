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

void computePairwiseWeights(const double* v, const double* W, double* R, int32_t N,
                            int32_t mode) {
    if (!pairwiseWeightsWrites(N, mode)) return;
    for (int32_t c = 0; c < N; ++c) {
        for (int32_t r = 0; r < N; ++r) {
            const int32_t k = r + c * N;
            switch (mode) {
                case 1:
                    R[k] = mulInOrder(W[k], v[r]);
                    break;
                case 2:
                    R[k] = mulInOrder(W[k], myabs(v[r] - v[c]));
                    break;
                case 3:
                    R[k] = mulInOrder(W[k], myabs(log(v[r] / v[c])));
                    break;
                default:
                    R[k] = W[k] / (myabs(v[r] - v[c]) + 1e-12);
                    break;
            }
        }
    }
}

}  // namespace reference

namespace {

// Rows handled per block in mode 3: the quotients of a block are formed first,
// then their logarithms, then the products, in a buffer on the stack. Short
// blocks measured best: the vector work of one block overlaps the log calls
// around it.
constexpr ptrdiff_t kLogBlock = 64;

// One element of modes 1, 2 and 4 with v[c] already fetched; the same
// operations in the same order as the reference loop.
template <int Mode>
inline double element(double w, double vr, double vc) {
    if (Mode == 1) return mulInOrder(w, vr);
    if (Mode == 2) return mulInOrder(w, myabs(vr - vc));
    return w / (myabs(vr - vc) + 1e-12);
}

template <int Mode>
void portableColumns(const double* v, const double* W, double* R, ptrdiff_t n) {
    for (ptrdiff_t c = 0; c < n; ++c) {
        const double vc = v[c];
        const double* w = W + c * n;
        double* out = R + c * n;
        for (ptrdiff_t r = 0; r < n; ++r) out[r] = element<Mode>(w[r], v[r], vc);
    }
}

void portableLogColumns(const double* v, const double* W, double* R, ptrdiff_t n) {
    double q[kLogBlock];
    for (ptrdiff_t c = 0; c < n; ++c) {
        const double vc = v[c];
        const double* w = W + c * n;
        double* out = R + c * n;
        for (ptrdiff_t r0 = 0; r0 < n; r0 += kLogBlock) {
            const ptrdiff_t m = (n - r0 < kLogBlock) ? n - r0 : kLogBlock;
            for (ptrdiff_t i = 0; i < m; ++i) q[i] = v[r0 + i] / vc;
            for (ptrdiff_t i = 0; i < m; ++i) q[i] = log(q[i]);
            for (ptrdiff_t i = 0; i < m; ++i) out[r0 + i] = mulInOrder(w[r0 + i], myabs(q[i]));
        }
    }
}

#if MEXKIT_HAVE_AVX2_PATH

// Arrays at least this large (in bytes, W or R alone) do not fit in the caches
// together with their partner, so the AVX2 path writes R past the caches.
constexpr size_t kStreamBytes = size_t(4) << 20;

// Elements of out before its first 32-byte boundary: they are written with
// plain stores, the rest with non-temporal ones.
inline ptrdiff_t rowsBeforeStreamBoundary(const double* out) {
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

// One column's kernel: v, the column of W, the column of R, v[c] and N.
using ColumnFn = void (*)(const double* v, const double* w, double* out, double vc, ptrdiff_t n);

// Every column by one of the two kernels: Streamed where R is large enough
// to be written past the caches, Plain otherwise.
template <ColumnFn Streamed, ColumnFn Plain>
MEXKIT_TARGET_AVX2 void eachColumn(const double* v, const double* W, double* R, ptrdiff_t n) {
    const size_t bytes = static_cast<size_t>(n) * static_cast<size_t>(n) * sizeof(double);
    const bool stream = bytes >= kStreamBytes && (reinterpret_cast<uintptr_t>(R) & 7) == 0;
    for (ptrdiff_t c = 0; c < n; ++c) (stream ? Streamed : Plain)(v, W + c * n, R + c * n, v[c], n);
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

// One column of modes 1, 2 and 4. With stream set, R is written with
// non-temporal stores from the first 32-byte boundary on.
template <int Mode, bool Stream>
MEXKIT_TARGET_AVX2 void avx2Column(const double* v, const double* w, double* out, double vcScalar,
                                   ptrdiff_t n) {
    ptrdiff_t r = 0;
    if (Stream) {
        const ptrdiff_t lead = rowsBeforeStreamBoundary(out);
        for (; r < lead && r < n; ++r) out[r] = element<Mode>(w[r], v[r], vcScalar);
    }
    const __m256d vc = _mm256_set1_pd(vcScalar);
    for (; r + 8 <= n; r += 8) {
        const __m256d a = element4<Mode>(_mm256_loadu_pd(w + r), _mm256_loadu_pd(v + r), vc);
        const __m256d b =
            element4<Mode>(_mm256_loadu_pd(w + r + 4), _mm256_loadu_pd(v + r + 4), vc);
        put4<Stream>(out + r, a);
        put4<Stream>(out + r + 4, b);
    }
    for (; r + 4 <= n; r += 4) {
        const __m256d a = element4<Mode>(_mm256_loadu_pd(w + r), _mm256_loadu_pd(v + r), vc);
        put4<Stream>(out + r, a);
    }
    for (; r < n; ++r) out[r] = element<Mode>(w[r], v[r], vcScalar);
}

template <int Mode>
MEXKIT_TARGET_AVX2 void avx2Columns(const double* v, const double* W, double* R, ptrdiff_t n) {
    eachColumn<avx2Column<Mode, true>, avx2Column<Mode, false>>(v, W, R, n);
}

// Mode 3 on one column: blocks of quotients (vectors), their logarithms (one
// call of the standard library's log each), then the products (vectors).
// With stream set, R is written with non-temporal stores from the first
// 32-byte boundary on.
template <bool Stream>
MEXKIT_TARGET_AVX2 void avx2LogColumn(const double* v, const double* w, double* out,
                                      double vcScalar, ptrdiff_t n) {
    alignas(32) double q[kLogBlock];
    ptrdiff_t r = 0;
    if (Stream) {
        const ptrdiff_t lead = rowsBeforeStreamBoundary(out);
        for (; r < lead && r < n; ++r) out[r] = mulInOrder(w[r], myabs(log(v[r] / vcScalar)));
    }
    const __m256d vc = _mm256_set1_pd(vcScalar);
    while (r < n) {
        const ptrdiff_t m = (n - r < kLogBlock) ? n - r : kLogBlock;
        const double* vr = v + r;
        const double* wr = w + r;
        double* o = out + r;
        ptrdiff_t i = 0;
        for (; i + 4 <= m; i += 4) {
            _mm256_store_pd(q + i, _mm256_div_pd(_mm256_loadu_pd(vr + i), vc));
        }
        for (; i < m; ++i) q[i] = vr[i] / vcScalar;
        for (i = 0; i < m; ++i) q[i] = log(q[i]);
        for (i = 0; i + 4 <= m; i += 4) {
            const __m256d x = mulInOrder(_mm256_loadu_pd(wr + i), myabs4(_mm256_load_pd(q + i)));
            put4<Stream>(o + i, x);
        }
        for (; i < m; ++i) o[i] = mulInOrder(wr[i], myabs(q[i]));
        r += m;
    }
}

#if MEXKIT_HAVE_VECTOR_LOG

// Mode 3 on one column with the vector log (vector_log.h), which gives the
// scalar log's bits: quotient, log, myabs and product four rows at a time.
// With stream set, as avx2LogColumn.
template <bool Stream>
MEXKIT_TARGET_AVX2_FMA void vectorLogColumn(const double* v, const double* w, double* out,
                                            double vcScalar, ptrdiff_t n) {
    ptrdiff_t r = 0;
    if (Stream) {
        const ptrdiff_t lead = rowsBeforeStreamBoundary(out);
        for (; r < lead && r < n; ++r) out[r] = mulInOrder(w[r], myabs(log(v[r] / vcScalar)));
    }
    const __m256d vc = _mm256_set1_pd(vcScalar);
    for (; r + 8 <= n; r += 8) {
        const __m256d q0 = _mm256_div_pd(_mm256_loadu_pd(v + r), vc);
        const __m256d q1 = _mm256_div_pd(_mm256_loadu_pd(v + r + 4), vc);
        const __m256d l0 = vector_log::vectorLog4(q0);
        const __m256d l1 = vector_log::vectorLog4(q1);
        const __m256d x0 = mulInOrder(_mm256_loadu_pd(w + r), myabs4(l0));
        const __m256d x1 = mulInOrder(_mm256_loadu_pd(w + r + 4), myabs4(l1));
        put4<Stream>(out + r, x0);
        put4<Stream>(out + r + 4, x1);
    }
    for (; r + 4 <= n; r += 4) {
        const __m256d q = _mm256_div_pd(_mm256_loadu_pd(v + r), vc);
        const __m256d x = mulInOrder(_mm256_loadu_pd(w + r),
                                     myabs4(vector_log::vectorLog4(q)));
        put4<Stream>(out + r, x);
    }
    for (; r < n; ++r) out[r] = mulInOrder(w[r], myabs(log(v[r] / vcScalar)));
}

#endif

MEXKIT_TARGET_AVX2 void avx2LogColumns(const double* v, const double* W, double* R, ptrdiff_t n) {
#if MEXKIT_HAVE_VECTOR_LOG
    if (vector_log::vectorLogActive()) {
        eachColumn<vectorLogColumn<true>, vectorLogColumn<false>>(v, W, R, n);
        return;
    }
#endif
    eachColumn<avx2LogColumn<true>, avx2LogColumn<false>>(v, W, R, n);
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
// column loops of one instruction set.
template <typename Kernels>
void computeWith(const double* v, const double* W, double* R, int32_t N, int32_t mode) {
    if (!pairwiseWeightsWrites(N, mode)) return;
    if (needsReferenceOrder(v, W, R, N)) {
        reference::computePairwiseWeights(v, W, R, N, mode);
        return;
    }
    const ptrdiff_t n = N;
    switch (mode) {
        case 1:
            Kernels::template columns<1>(v, W, R, n);
            break;
        case 2:
            Kernels::template columns<2>(v, W, R, n);
            break;
        case 3:
            Kernels::logColumns(v, W, R, n);
            break;
        default:
            Kernels::template columns<4>(v, W, R, n);
            break;
    }
}

struct PortableKernels {
    template <int Mode>
    static void columns(const double* v, const double* W, double* R, ptrdiff_t n) {
        portableColumns<Mode>(v, W, R, n);
    }
    static void logColumns(const double* v, const double* W, double* R, ptrdiff_t n) {
        portableLogColumns(v, W, R, n);
    }
};

#if MEXKIT_HAVE_AVX2_PATH
struct Avx2Kernels {
    template <int Mode>
    static void columns(const double* v, const double* W, double* R, ptrdiff_t n) {
        avx2Columns<Mode>(v, W, R, n);
    }
    static void logColumns(const double* v, const double* W, double* R, ptrdiff_t n) {
        avx2LogColumns(v, W, R, n);
    }
};
#endif

void computePortable(const double* v, const double* W, double* R, int32_t N, int32_t mode) {
    computeWith<PortableKernels>(v, W, R, N, mode);
}

#if MEXKIT_HAVE_AVX2_PATH
void computeAvx2(const double* v, const double* W, double* R, int32_t N, int32_t mode) {
    computeWith<Avx2Kernels>(v, W, R, N, mode);
}
#endif

}  // namespace

}  // namespace fast

extern const mexkit::PathTable<PairwiseFn> computePairwiseWeightsPaths = {
    {reference::computePairwiseWeights, fast::computePortable,
     MEXKIT_AVX2_ENTRY(fast::computeAvx2)}};

void computePairwiseWeights(const double* v, const double* W, double* R, int32_t N,
                            int32_t mode) {
    computePairwiseWeightsPaths.bestFunction()(v, W, R, N, mode);
}

}  // namespace mexkit::pairwise_weights
