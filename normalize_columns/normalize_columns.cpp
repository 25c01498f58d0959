#include "normalize_columns.h"

#include <stddef.h>
#include <stdint.h>

#include "paths.h"
#include "ordered_arith.h"

#if MEXKIT_HAVE_AVX2_PATH
#include <immintrin.h>
#endif

namespace mexkit::normalize_columns {

// The sum's additions are written s + x with the running sum s first, through
// mexkit::addInOrder on every path, so that a NaN result has the same bits on
// all of them.
using mexkit::addInOrder;

namespace reference {

void normalizeByColumnSum(const double* a, double* b, int32_t rows, int32_t columns) {
    if (columns <= 0 || rows <= 0) return;
    const ptrdiff_t m = rows;
    for (ptrdiff_t j = 0; j < columns; ++j) {
        const double* column = a + j * m;
        double* result = b + j * m;
        double s = 0.0;
        for (ptrdiff_t i = 0; i < m; ++i) s = addInOrder(s, column[i]);
        for (ptrdiff_t i = 0; i < m; ++i) result[i] = column[i] / s;
    }
}

void normalizeByColumnSum(double* a, int32_t rows, int32_t columns) {
    normalizeByColumnSum(a, a, rows, columns);
}

void normalizeByColumnSumRowMajor(const double* a, double* b, int32_t rows, int32_t columns,
                                  double*) {
    if (columns <= 0 || rows <= 0) return;
    const ptrdiff_t m = rows;
    const ptrdiff_t n = columns;
    for (ptrdiff_t j = 0; j < n; ++j) {
        double s = 0.0;
        for (ptrdiff_t i = 0; i < m; ++i) s = addInOrder(s, a[i * n + j]);
        for (ptrdiff_t i = 0; i < m; ++i) b[i * n + j] = a[i * n + j] / s;
    }
}

}  // namespace reference

namespace {

// A column's sum is one serial chain of additions, so a single column runs at
// the latency of one addition per element. Summing a group of columns side by
// side runs that many chains at once; the group is then divided while it is
// still in cache. The group's data should stay in the per-core cache, which is
// at least 256 KiB on current x86-64 processors.
constexpr size_t kGroupBytes = 256 * 1024;

// A strip of the row-major form is read twice, for its sums and for its
// quotients. Its rows are as long as possible, for reads that stream through
// memory: a column's elements lie a whole row length apart, and a narrow
// strip of a long-rowed array falls on few cache sets (a row length of a
// power of two maps all rows to the same sets) and does not stay in the
// per-core cache at all. So a strip is as wide as keeps it within the
// shared cache (32 MiB), whose reads the quotients then take in reverse.
constexpr size_t kStripBytes = size_t(32) << 20;

// The in-place case has a loop of its own, which the compiler vectorises
// without first testing whether the two columns overlap.
inline void divideColumn(const double* column, double* result, ptrdiff_t m, double s) {
    if (result == column) {
        for (ptrdiff_t i = 0; i < m; ++i) result[i] = result[i] / s;
        return;
    }
    for (ptrdiff_t i = 0; i < m; ++i) result[i] = column[i] / s;
}

// Sums K adjacent columns of m rows of a as K independent chains, each from
// +0.0 in row order, then divides each column by its sum into b. All K sums
// are complete before the first division, so b may be a.
template <int K>
void normalizeGroupPortable(const double* a, double* b, ptrdiff_t m) {
    double s[K];
    for (int k = 0; k < K; ++k) s[k] = 0.0;
    for (ptrdiff_t i = 0; i < m; ++i) {
        for (int k = 0; k < K; ++k) s[k] = addInOrder(s[k], a[i + k * m]);
    }
    for (int k = 0; k < K; ++k) divideColumn(a + k * m, b + k * m, m, s[k]);
}

// The last one to three columns of an array. Kept out of line, and the AVX2
// path clears the upper register halves before calling it, so that its
// legacy-encoded additions do not run in the middle of AVX code (see
// ordered_arith.h).
MEXKIT_NOINLINE void normalizeRestPortable(const double* a, double* b, ptrdiff_t m,
                                           int32_t rest) {
    switch (rest) {
        case 3: normalizeGroupPortable<3>(a, b, m); break;
        case 2: normalizeGroupPortable<2>(a, b, m); break;
        case 1: normalizeGroupPortable<1>(a, b, m); break;
        default: break;
    }
}

#if MEXKIT_HAVE_AVX2_PATH

// Column-by-column division of one column into result (which may be the
// column itself), four quotients per instruction.
MEXKIT_TARGET_AVX2 inline void divideColumnAvx2(const double* column, double* result,
                                                ptrdiff_t m, double s) {
    const __m256d d = _mm256_set1_pd(s);
    ptrdiff_t i = 0;
    for (; i + 16 <= m; i += 16) {
        const __m256d q0 = _mm256_div_pd(_mm256_loadu_pd(column + i), d);
        const __m256d q1 = _mm256_div_pd(_mm256_loadu_pd(column + i + 4), d);
        const __m256d q2 = _mm256_div_pd(_mm256_loadu_pd(column + i + 8), d);
        const __m256d q3 = _mm256_div_pd(_mm256_loadu_pd(column + i + 12), d);
        _mm256_storeu_pd(result + i, q0);
        _mm256_storeu_pd(result + i + 4, q1);
        _mm256_storeu_pd(result + i + 8, q2);
        _mm256_storeu_pd(result + i + 12, q3);
    }
    for (; i + 4 <= m; i += 4) {
        _mm256_storeu_pd(result + i, _mm256_div_pd(_mm256_loadu_pd(column + i), d));
    }
    for (; i < m; ++i) result[i] = column[i] / s;
}

// Sums 4*V adjacent columns of m rows of a, lane k of accumulator v holding
// the chain of column 4v + k, then divides them into b (which may be a).
// Four rows of four columns are loaded as four column vectors and transposed
// into four row vectors, which are added in row order.
template <int V>
MEXKIT_TARGET_AVX2 inline void normalizeGroupAvx2(const double* a, double* b, ptrdiff_t m) {
    __m256d acc[V];
    for (int v = 0; v < V; ++v) acc[v] = _mm256_setzero_pd();
    ptrdiff_t i = 0;
    for (; i + 4 <= m; i += 4) {
        for (int v = 0; v < V; ++v) {
            const double* const p = a + 4 * v * m + i;
            const __m256d c0 = _mm256_loadu_pd(p);
            const __m256d c1 = _mm256_loadu_pd(p + m);
            const __m256d c2 = _mm256_loadu_pd(p + 2 * m);
            const __m256d c3 = _mm256_loadu_pd(p + 3 * m);
            const __m256d t0 = _mm256_unpacklo_pd(c0, c1);  // c0[0] c1[0] c0[2] c1[2]
            const __m256d t1 = _mm256_unpackhi_pd(c0, c1);  // c0[1] c1[1] c0[3] c1[3]
            const __m256d t2 = _mm256_unpacklo_pd(c2, c3);
            const __m256d t3 = _mm256_unpackhi_pd(c2, c3);
            acc[v] = addInOrder(acc[v], _mm256_permute2f128_pd(t0, t2, 0x20));  // row i
            acc[v] = addInOrder(acc[v], _mm256_permute2f128_pd(t1, t3, 0x20));  // row i+1
            acc[v] = addInOrder(acc[v], _mm256_permute2f128_pd(t0, t2, 0x31));  // row i+2
            acc[v] = addInOrder(acc[v], _mm256_permute2f128_pd(t1, t3, 0x31));  // row i+3
        }
    }
    for (; i < m; ++i) {
        for (int v = 0; v < V; ++v) {
            const double* p = a + 4 * v * m + i;
            acc[v] = addInOrder(acc[v], _mm256_set_pd(p[3 * m], p[2 * m], p[m], p[0]));
        }
    }
    alignas(32) double sums[4 * V];
    for (int v = 0; v < V; ++v) _mm256_store_pd(sums + 4 * v, acc[v]);
    for (int k = 0; k < 4 * V; ++k) divideColumnAvx2(a + k * m, b + k * m, m, sums[k]);
}

#endif

}  // namespace

namespace fast {

int32_t groupColumns(int32_t rows) {
    const size_t columnBytes = static_cast<size_t>(rows > 0 ? rows : 0) * sizeof(double);
    return 8 * columnBytes <= kGroupBytes ? 8 : 4;
}

int32_t stripColumns(int32_t rows, int32_t columns) {
    if (columns <= kMinStripColumns) return columns > 0 ? columns : 0;
    const size_t columnBytes = static_cast<size_t>(rows > 0 ? rows : 1) * sizeof(double);
    size_t w = kStripBytes / columnBytes;
    w -= w % kMinStripColumns;
    if (w < static_cast<size_t>(kMinStripColumns)) w = kMinStripColumns;
    if (w > static_cast<size_t>(kMaxStripColumns)) w = kMaxStripColumns;
    return w < static_cast<size_t>(columns) ? static_cast<int32_t>(w) : columns;
}

}  // namespace fast

namespace {

// The row-major form, one strip of w adjacent columns at a time: the strip's
// sums by going down it row by row (element k of every row adds into the sum
// of column k, in row order from +0.0), then its quotients row by row, from
// the last row up, so that the rows the sums read last, the likeliest to be
// still in cache, are read again first. a and b point at the strip's first
// column; n is the row length of the whole array. All sums of a strip are
// complete before its first division, so b may be a.
using StripFn = void (*)(const double* a, double* b, ptrdiff_t n, ptrdiff_t m, ptrdiff_t w,
                         double* sums);

template <StripFn Strip>
void normalizeRowMajorByStrips(const double* a, double* b, int32_t rows, int32_t columns,
                               double* sums) {
    if (columns <= 0 || rows <= 0) return;
    const int32_t w = fast::stripColumns(rows, columns);
    for (int32_t j = 0; j < columns; j += w) {
        const int32_t width = columns - j < w ? columns - j : w;
        Strip(a + j, b + j, columns, rows, width, sums);
    }
}

void stripPortable(const double* a, double* b, ptrdiff_t n, ptrdiff_t m, ptrdiff_t w,
                   double* sums) {
    for (ptrdiff_t k = 0; k < w; ++k) sums[k] = 0.0;
    // Four rows per pass over the sums.
    ptrdiff_t i = 0;
    for (; i + 4 <= m; i += 4) {
        const double* r = a + i * n;
        for (ptrdiff_t k = 0; k < w; ++k) {
            double s = sums[k];
            s = addInOrder(s, r[k]);
            s = addInOrder(s, r[n + k]);
            s = addInOrder(s, r[2 * n + k]);
            s = addInOrder(s, r[3 * n + k]);
            sums[k] = s;
        }
    }
    for (; i < m; ++i) {
        const double* r = a + i * n;
        for (ptrdiff_t k = 0; k < w; ++k) sums[k] = addInOrder(sums[k], r[k]);
    }
    for (i = m; i-- > 0;) {
        const double* r = a + i * n;
        double* q = b + i * n;
        for (ptrdiff_t k = 0; k < w; ++k) q[k] = r[k] / sums[k];
    }
}

#if MEXKIT_HAVE_AVX2_PATH

// The AVX2 path writes the quotients of an array this large past the caches
// (non-temporal stores): the result cannot stay in the shared cache beside
// the argument anyway, its lines need not be read before they are written,
// and the argument's rows stay cached for the quotients to read.
constexpr size_t kStreamBytes = size_t(24) << 20;

// The same with four columns per vector, lane k of a vector holding column
// k's chain; the last w % 4 columns in scalars. In a large array (see
// kStreamBytes) each row's quotients are stored past the caches from the
// first element on a 32-byte boundary, those before it and the last few in
// scalars.
MEXKIT_TARGET_AVX2 void stripAvx2(const double* a, double* b, ptrdiff_t n, ptrdiff_t m,
                                  ptrdiff_t w, double* sums) {
    const bool stream = static_cast<size_t>(n) * static_cast<size_t>(m) * sizeof(double) >=
                        kStreamBytes;
    const ptrdiff_t w4 = w & ~ptrdiff_t(3);
    for (ptrdiff_t k = 0; k < w; ++k) sums[k] = 0.0;
    ptrdiff_t i = 0;
    for (; i + 4 <= m; i += 4) {
        const double* r = a + i * n;
        ptrdiff_t k = 0;
        for (; k < w4; k += 4) {
            __m256d s = _mm256_loadu_pd(sums + k);
            s = addInOrder(s, _mm256_loadu_pd(r + k));
            s = addInOrder(s, _mm256_loadu_pd(r + n + k));
            s = addInOrder(s, _mm256_loadu_pd(r + 2 * n + k));
            s = addInOrder(s, _mm256_loadu_pd(r + 3 * n + k));
            _mm256_storeu_pd(sums + k, s);
        }
        for (; k < w; ++k) {
            double s = sums[k];
            for (ptrdiff_t q = 0; q < 4; ++q) s = addInOrderAvx2(s, r[q * n + k]);
            sums[k] = s;
        }
    }
    for (; i < m; ++i) {
        const double* r = a + i * n;
        ptrdiff_t k = 0;
        for (; k < w4; k += 4) {
            _mm256_storeu_pd(sums + k,
                             addInOrder(_mm256_loadu_pd(sums + k), _mm256_loadu_pd(r + k)));
        }
        for (; k < w; ++k) sums[k] = addInOrderAvx2(sums[k], r[k]);
    }
    if (stream) {
        for (i = m; i-- > 0;) {
            const double* r = a + i * n;
            double* q = b + i * n;
            ptrdiff_t k = 0;
            for (; k < w && (reinterpret_cast<uintptr_t>(q + k) & 31) != 0; ++k) {
                q[k] = r[k] / sums[k];
            }
            for (; k + 4 <= w; k += 4) {
                _mm256_stream_pd(q + k,
                                 _mm256_div_pd(_mm256_loadu_pd(r + k), _mm256_loadu_pd(sums + k)));
            }
            for (; k < w; ++k) q[k] = r[k] / sums[k];
        }
        _mm_sfence();
        return;
    }
    for (i = m; i-- > 0;) {
        const double* r = a + i * n;
        double* q = b + i * n;
        ptrdiff_t k = 0;
        for (; k < w4; k += 4) {
            _mm256_storeu_pd(q + k,
                             _mm256_div_pd(_mm256_loadu_pd(r + k), _mm256_loadu_pd(sums + k)));
        }
        for (; k < w; ++k) q[k] = r[k] / sums[k];
    }
}

#endif

}  // namespace

namespace {

void normalizePortable(const double* a, double* b, int32_t rows, int32_t columns) {
    if (columns <= 0 || rows <= 0) return;
    const ptrdiff_t m = rows;
    int32_t j = 0;
    if (fast::groupColumns(rows) == 8) {
        for (; j <= columns - 8; j += 8) normalizeGroupPortable<8>(a + j * m, b + j * m, m);
    }
    for (; j <= columns - 4; j += 4) normalizeGroupPortable<4>(a + j * m, b + j * m, m);
    normalizeRestPortable(a + j * m, b + j * m, m, columns - j);
}

#if MEXKIT_HAVE_AVX2_PATH
MEXKIT_TARGET_AVX2 void normalizeAvx2(const double* a, double* b, int32_t rows,
                                      int32_t columns) {
    if (columns <= 0 || rows <= 0) return;
    const ptrdiff_t m = rows;
    int32_t j = 0;
    if (fast::groupColumns(rows) == 8) {
        for (; j <= columns - 8; j += 8) normalizeGroupAvx2<2>(a + j * m, b + j * m, m);
    }
    for (; j <= columns - 4; j += 4) normalizeGroupAvx2<1>(a + j * m, b + j * m, m);
    if (j < columns) {
        _mm256_zeroupper();
        normalizeRestPortable(a + j * m, b + j * m, m, columns - j);
    }
}
#endif

}  // namespace

extern const mexkit::PathTable<NormalizeFn> normalizeByColumnSumPaths = {
    {reference::normalizeByColumnSum, normalizePortable,
     MEXKIT_AVX2_ENTRY(normalizeAvx2)}};

extern const mexkit::PathTable<NormalizeRowMajorFn> normalizeByColumnSumRowMajorPaths = {
    {reference::normalizeByColumnSumRowMajor, normalizeRowMajorByStrips<stripPortable>,
     MEXKIT_AVX2_ENTRY(normalizeRowMajorByStrips<stripAvx2>)}};

int32_t rowMajorSumsLength(int32_t rows, int32_t columns) {
    return rows > 0 ? fast::stripColumns(rows, columns) : 0;
}

void normalizeByColumnSumRowMajor(const double* a, double* b, int32_t rows, int32_t columns,
                                  double* sums) {
    normalizeByColumnSumRowMajorPaths.bestFunction()(a, b, rows, columns, sums);
}

void normalizeByColumnSum(const double* a, double* b, int32_t rows, int32_t columns) {
    normalizeByColumnSumPaths.bestFunction()(a, b, rows, columns);
}

void normalizeByColumnSum(double* a, int32_t rows, int32_t columns) {
    normalizeByColumnSumPaths.bestFunction()(a, a, rows, columns);
}

}  // namespace mexkit::normalize_columns
