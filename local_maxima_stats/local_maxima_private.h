// What the three band algorithms of the fast order (local_maxima_mask.cpp,
// local_maxima_lists.cpp, local_maxima_sparse.cpp) share with each other and
// with the planner in local_maxima_stats.cpp: the maximum test, prefetching,
// bit helpers, the choice of kernel by path, and the entry of each
// algorithm. Not part of the module's interface.
#ifndef MEXKIT_LOCAL_MAXIMA_PRIVATE_H
#define MEXKIT_LOCAL_MAXIMA_PRIVATE_H

#include <stddef.h>
#include <stdint.h>

#include "local_maxima_stats.h"
#include "ordered_arith.h"
#include "paths.h"

#if MEXKIT_HAVE_AVX2_PATH
#include <immintrin.h>
#endif

namespace mexkit::local_maxima_stats {

namespace fast {

// Runs kernelAvx2(band) on the AVX2 path (only ever so where the AVX2
// kernels are compiled in and the processor has AVX2), kernelPortable(band)
// otherwise. The one place where a band picks its kernels by path.
#if MEXKIT_HAVE_AVX2_PATH
#define LOCAL_MAXIMA_RUN_KERNEL(kernel, band, path) \
    ((path) == mexkit::Path::Avx2 ? kernel##Avx2(band) : kernel##Portable(band))
#else
#define LOCAL_MAXIMA_RUN_KERNEL(kernel, band, path) ((void)(path), kernel##Portable(band))
#endif

inline void prefetchRun(const double* first, int32_t count) {
#if defined(__GNUC__) || defined(__clang__)
    for (int32_t k = 0; k < count; k += 8) __builtin_prefetch(first + k);
    __builtin_prefetch(first + count - 1);
#else
    (void)first;
    (void)count;
#endif
}

inline int popCount(uint64_t m) {
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_popcountll(m);
#else
    int n = 0;
    for (; m != 0; m &= m - 1) ++n;
    return n;
#endif
}

inline int lowestBit(uint64_t m) {
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_ctzll(m);
#else
    int k = 0;
    while ((m & 1) == 0) {
        m >>= 1;
        ++k;
    }
    return k;
#endif
}

inline bool isMaximum(const double* p, ptrdiff_t stride, double t) {
    const double v = *p;
    // Non-short-circuit &: every comparison is made, so there is no branch.
    return (v >= t) & (v >= p[-stride]) & (v >= p[stride]) & (v >= p[1]) & (v >= p[-1]);
}

// For each selection of four doubles (bit q: element q): the 32-bit lanes
// that move the selected doubles to the front of a vector, in order, for
// _mm256_permutevar8x32_ps; and the number selected.
struct CompressTable {
    int32_t lanes[16][8];
    int32_t selected[16];
};

constexpr CompressTable makeCompressTable() {
    CompressTable t{};
    for (int mask = 0; mask < 16; ++mask) {
        int n = 0;
        for (int q = 0; q < 4; ++q) {
            if ((mask >> q) & 1) {
                t.lanes[mask][2 * n] = 2 * q;
                t.lanes[mask][2 * n + 1] = 2 * q + 1;
                ++n;
            }
        }
        t.selected[mask] = n;
    }
    return t;
}

inline constexpr CompressTable kCompressTable = makeCompressTable();

#if MEXKIT_HAVE_AVX2_PATH
// All ones in the lanes (rows p .. p+3 of a column) that are maxima: the
// rows compared with the threshold, with the same rows of the columns either
// side and with the vectors one row up and one row down.
MEXKIT_TARGET_AVX2 inline __m256d maximaAt4(const double* p, ptrdiff_t M, __m256d t) {
    const __m256d v = _mm256_loadu_pd(p);
    __m256d m = _mm256_cmp_pd(v, t, _CMP_GE_OQ);
    m = _mm256_and_pd(m, _mm256_cmp_pd(v, _mm256_loadu_pd(p - M), _CMP_GE_OQ));
    m = _mm256_and_pd(m, _mm256_cmp_pd(v, _mm256_loadu_pd(p + M), _CMP_GE_OQ));
    m = _mm256_and_pd(m, _mm256_cmp_pd(v, _mm256_loadu_pd(p + 1), _CMP_GE_OQ));
    return _mm256_and_pd(m, _mm256_cmp_pd(v, _mm256_loadu_pd(p - 1), _CMP_GE_OQ));
}
#endif

// The algorithms' entries. Each runs the rows r0 .. of the interior of the
// rows x columns array by one algorithm, with the kernels of path, and adds
// the maxima, in the reference's order, to *sum and *count. Their buffers
// live in their own frames, one at a time: they are kept out of line.

// One sparse band of bandRows rows keeping up to capacity maxima. When it
// completes, adds its maxima and returns true; otherwise returns false with
// *sum and *count untouched. Either way *found and *scanned tell how many
// maxima were met in how many columns.
MEXKIT_NOINLINE bool addSparseBand(const double* data, double threshold, int32_t columns,
                                   int32_t rows, int32_t r0, int32_t bandRows, int32_t capacity,
                                   mexkit::Path path, double* sum, int32_t* count,
                                   int32_t* found, int32_t* scanned);

// One band of bandRows rows of lists sharing listValues doubles. Returns
// false, with *sum and *count untouched, when a list filled up.
MEXKIT_NOINLINE bool addListBand(const double* data, double threshold, int32_t columns,
                                 int32_t rows, int32_t r0, int32_t bandRows, int32_t listValues,
                                 mexkit::Path path, double* sum, int32_t* count);

// rowCount rows through the mask, in bands of at most maxBandRows rows and
// maskWords words of mask.
MEXKIT_NOINLINE void addMaskRows(const double* data, double threshold, int32_t columns,
                                 int32_t rows, int32_t r0, int32_t rowCount, int32_t maxBandRows,
                                 int32_t maskWords, mexkit::Path path, double* sum,
                                 int32_t* count);

}  // namespace fast

}  // namespace mexkit::local_maxima_stats

#endif
