// The scan of an array stored row by row (getLocalMaximaRowMajor): its
// reference loop and its portable and AVX2 paths.
//
// Row by row, the order of the sum is the order of memory, so the fast paths
// need no bands and no reordering: each interior row is read once from left
// to right, a chunk of up to kRowChunk columns at a time. A first pass over
// the chunk appends every maximum to a buffer on the stack, in column order
// (the portable kernel element by element, branch-free; the AVX2 kernel
// eight columns at a time, each four compressed with one permutation,
// prefetching the row below ahead of the scan, and skipping blocks of eight
// without a maximum after a chunk with few maxima); a second pass adds the
// buffer to the sum, one addition at a time. The rows above and below, the
// neighbours, are the previous and next rows, read from cache.
#include "local_maxima_private.h"

namespace mexkit::local_maxima_stats {

namespace reference {

void getLocalMaximaRowMajor(const double* data, double threshold, int32_t* count, double* sum,
                            int32_t columns, int32_t rows) {
    *sum = 0.0;
    *count = 0;
    if (rows < 3) return;
    const ptrdiff_t N = columns;
    for (int32_t i = 1; i < rows - 1; ++i) {
        if (columns < 3) continue;
        for (int32_t j = 1; j < columns - 1; ++j) {
            const double* p = data + i * N + j;
            const double v = *p;
            if (v >= threshold && v >= p[-1] && v >= p[1] && v >= p[N] && v >= p[-N]) {
                *sum += v;
                *count += 1;
            }
        }
    }
}

}  // namespace reference

namespace {

using fast::isMaximum;
using fast::kCompressTable;
#if MEXKIT_HAVE_AVX2_PATH
using fast::maximaAt4;
#endif

// Columns per chunk of a row: the buffer of one chunk's maxima is
// kRowChunk + 4 doubles on the stack (the vector kernel stores four values
// at a time and keeps those it counted).
constexpr int32_t kRowChunk = 4096;

// How far ahead of the element being scanned, in the row below (read here
// for the first time), the vector kernel prefetches: the hardware
// prefetchers alone leave the scan waiting on memory where maxima are few.
constexpr ptrdiff_t kPrefetchAhead = 1024;

// Chunks after one with at most one maximum in this many elements are
// expected to have few maxima too.
constexpr int32_t kFewMaximaSpacing = 64;

// One chunk: columns j0 .. j1-1 (all interior) of the row at `row`, whose
// neighbours are `stride` elements up and down, and the buffer for its
// maxima. lastOffset is the offset from `row` of the array's last element:
// no prefetch goes beyond it.
struct RowChunk {
    const double* row;
    ptrdiff_t stride;  // N
    double threshold;
    int32_t j0, j1;
    double* values;  // j1 - j0 + 4 slots
    ptrdiff_t lastOffset;
    bool fewMaxima;  // the chunk before had at most one maximum in kFewMaximaSpacing
};

// Both kernels put the chunk's maxima, in column order, at the start of
// chunk.values and return how many there are.

// Columns j .. j1-1 one at a time: every element is stored, and kept only if
// it is a maximum.
inline int32_t appendMaximaOneByOne(const RowChunk& chunk, int32_t j, double* values,
                                    int32_t n) {
    for (; j < chunk.j1; ++j) {
        const double* p = chunk.row + j;
        values[n] = *p;
        n += isMaximum(p, chunk.stride, chunk.threshold);
    }
    return n;
}

// One column at a time: a branch for the blocks without maxima would cost
// more on dense maxima, where it is hard to predict, than it saves on sparse.
int32_t rowChunkPortable(const RowChunk& chunk) {
    return appendMaximaOneByOne(chunk, chunk.j0, chunk.values, 0);
}

#if MEXKIT_HAVE_AVX2_PATH
// The maxima among the four elements at p (lanes of `maxima`) moved to the
// front of a vector, stored at the end of the buffer.
MEXKIT_TARGET_AVX2 inline int32_t appendMaxima4(const double* p, __m256d maxima, double* values,
                                                int32_t n) {
    const unsigned bits = static_cast<unsigned>(_mm256_movemask_pd(maxima));
    const __m256i lanes =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kCompressTable.lanes[bits]));
    const __m256d v = _mm256_loadu_pd(p);
    _mm256_storeu_pd(values + n,
                     _mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_castpd_ps(v), lanes)));
    return n + kCompressTable.selected[bits];
}

// Eight columns at a time, as two vectors: maximaAt4 with the row stride
// compares four elements with their left and right neighbours (one column
// over) and with the rows above and below (a stride away). With
// kSkipEmpty, eight columns without a maximum store nothing: that pays
// where maxima are rare, and costs a branch that is hard to predict where
// they are not.
template <bool kSkipEmpty>
MEXKIT_TARGET_AVX2 int32_t rowChunkAvx2Loop(const RowChunk& chunk) {
    double* const values = chunk.values;
    const double* const row = chunk.row;
    const ptrdiff_t N = chunk.stride;
    const double threshold = chunk.threshold;
    const int32_t j1 = chunk.j1;
    const __m256d t = _mm256_set1_pd(threshold);
    int32_t n = 0;
    int32_t j = chunk.j0;
    const ptrdiff_t lastOffset = chunk.lastOffset;
    for (; j + 8 <= j1; j += 8) {
        const double* p = row + j;
        const ptrdiff_t ahead = N + kPrefetchAhead + j;
        _mm_prefetch(reinterpret_cast<const char*>(row + (ahead < lastOffset ? ahead : lastOffset)),
                     _MM_HINT_T0);
        const __m256d m0 = maximaAt4(p, N, t);
        const __m256d m1 = maximaAt4(p + 4, N, t);
        if (kSkipEmpty) {
            const __m256d any = _mm256_or_pd(m0, m1);
            if (_mm256_testz_pd(any, any)) continue;
        }
        n = appendMaxima4(p, m0, values, n);
        n = appendMaxima4(p + 4, m1, values, n);
    }
    if (j + 4 <= j1) {
        n = appendMaxima4(row + j, maximaAt4(row + j, N, t), values, n);
        j += 4;
    }
    return appendMaximaOneByOne(chunk, j, values, n);
}

MEXKIT_TARGET_AVX2 int32_t rowChunkAvx2(const RowChunk& chunk) {
    return chunk.fewMaxima ? rowChunkAvx2Loop<true>(chunk) : rowChunkAvx2Loop<false>(chunk);
}
#endif

// The interior rows one after another, each in chunks of columns, with the
// kernels of path; every chunk's maxima are added before the next chunk.
void scanRows(const double* data, double threshold, int32_t* count, double* sum,
              int32_t columns, int32_t rows, mexkit::Path path) {
    *sum = 0.0;
    *count = 0;
    if (rows < 3 || columns < 3) return;
    double values[kRowChunk + 4];
    const ptrdiff_t N = columns;
    double s = 0.0;
    int32_t total = 0;
    bool fewMaxima = true;
    for (int32_t i = 1; i < rows - 1; ++i) {
        for (int32_t j0 = 1; j0 < columns - 1; j0 += kRowChunk) {
            const int32_t left = columns - 1 - j0;
            const int32_t width = left < kRowChunk ? left : kRowChunk;
            const RowChunk chunk{data + i * N, N,      threshold,          j0,
                                 j0 + width,   values, (rows - i) * N - 1, fewMaxima};
            const int32_t n = LOCAL_MAXIMA_RUN_KERNEL(rowChunk, chunk, path);
            for (int32_t k = 0; k < n; ++k) s += values[k];
            total += n;
            fewMaxima = n * kFewMaximaSpacing <= width;
        }
    }
    *sum = s;
    *count = total;
}

// The entry of each fast path.
template <mexkit::Path kPath>
void scanRowsOn(const double* data, double threshold, int32_t* count, double* sum,
                int32_t columns, int32_t rows) {
    scanRows(data, threshold, count, sum, columns, rows, kPath);
}

}  // namespace

extern const mexkit::PathTable<ScanFn> getLocalMaximaRowMajorPaths = {
    {reference::getLocalMaximaRowMajor, scanRowsOn<mexkit::Path::Portable>,
     MEXKIT_AVX2_ENTRY(scanRowsOn<mexkit::Path::Avx2>)}};

void getLocalMaximaRowMajor(const double* data, double threshold, int32_t* count, double* sum,
                            int32_t columns, int32_t rows) {
    getLocalMaximaRowMajorPaths.bestFunction()(data, threshold, count, sum, columns, rows);
}

}  // namespace mexkit::local_maxima_stats
