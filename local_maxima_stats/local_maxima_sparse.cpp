// The sparse-band algorithm of the fast order, for arrays with few maxima:
// one pass down the columns of a tall band lists every maximum with its row,
// a counting sort restores the row order. Portable and AVX2 kernels side by
// side.
#include "local_maxima_private.h"

namespace mexkit::local_maxima_stats {

namespace fast {

namespace {

// Sparse bands: for arrays with few maxima, such as pictures. A band of up
// to Tuning::kMaxSparseRows rows is read down its columns; each maximum found goes
// to the end of one list (its value and its row within the band), in column
// order. A counting sort by row then gives the row order of the sum, and
// keeps the column order within each row. The whole band's maxima share one
// buffer, so the band can be as tall as the data's maxima allow rather than
// as short as the densest data needs: on a picture, one band covers
// thousands of rows, and the pass costs little more than reading the array.
struct SparseBand {
    const double* data;
    ptrdiff_t rows;  // M
    double threshold;
    int32_t r0, bandRows, columns;
    int32_t capacity;  // maxima the lists can keep
    double* values;
    uint16_t* rowOf;
    int32_t found;    // out: maxima listed (at most capacity)
    int32_t scanned;  // out: columns scanned, columns - 2 when complete
};

// True when the maxima found in the first `done` interior columns of a band
// predict more than its lists can keep: the band stops early instead of
// reading on until the lists fill.
inline bool sparsePaceExceeded(int32_t found, int32_t done, int32_t interiorColumns,
                               int32_t capacity) {
    return static_cast<int64_t>(found) * interiorColumns >
           static_cast<int64_t>(capacity) * done +
               static_cast<int64_t>(capacity / Tuning::kSparseSlackDivisor) * interiorColumns;
}

// Where the prefetches of one band column go: Tuning::kSparsePrefetchAhead elements
// further along the column read for the first time (the right neighbour),
// continuing into the column after it at the band's end. Steps of eight rows
// i < split prefetch inColumn + i, the later steps wrapped + i. Where a
// pointer would lie beyond the array (a band shorter than the distance, the
// continuation past the last column), it is the column itself instead (no
// use, no harm), so no address beyond the array is formed.
struct SparseAhead {
    const double* inColumn;
    const double* wrapped;
    int32_t split;
};

inline SparseAhead sparseAheadOf(const SparseBand& band, ptrdiff_t start, int32_t steps) {
    const ptrdiff_t M = band.rows;
    const int32_t H = band.bandRows;
    const ptrdiff_t last = M * band.columns - 1;
    const ptrdiff_t inColumn = start + M + Tuning::kSparsePrefetchAhead;
    const ptrdiff_t wrapped = start + 2 * M + (Tuning::kSparsePrefetchAhead - H);
    SparseAhead a;
    a.split = H - Tuning::kSparsePrefetchAhead;
    a.inColumn = band.data + (a.split > 0 ? inColumn : start);
    a.wrapped = band.data + (wrapped + steps <= last ? wrapped : start);
    return a;
}

// Appends the rows of `bits` (bit l: row i + l) of band column j, at
// `column`, to the lists. When they do not fit, stops the band before
// column j instead and returns false.
inline bool appendSparse(SparseBand& band, const double* column, int32_t i, unsigned bits,
                         int32_t j, int32_t* n) {
    int32_t k = *n;
    if (k + popCount(bits) > band.capacity) {
        band.found = k;
        band.scanned = j - 1;
        return false;
    }
    while (bits != 0) {
        const int l = lowestBit(bits);
        band.values[k] = column[i + l];
        band.rowOf[k] = static_cast<uint16_t>(i + l);
        ++k;
        bits &= bits - 1;
    }
    *n = k;
    return true;
}

// The end of band column j after its whole steps of eight rows (rows i and
// on, one at a time), then the pace check. Returns false when the band stops.
inline bool endSparseColumn(SparseBand& band, const double* column, int32_t i, int32_t j,
                            int32_t* n) {
    for (; i < band.bandRows; ++i) {
        if (isMaximum(column + i, band.rows, band.threshold) &&
            !appendSparse(band, column, i, 1u, j, n)) {
            return false;
        }
    }
    const int32_t W = band.columns - 2;
    if (j < W && sparsePaceExceeded(*n, j, W, band.capacity)) {
        band.found = *n;
        band.scanned = j;
        return false;
    }
    return true;
}

// Both kernels scan columns 1 .. columns-2 of the band, stop with
// scanned < columns - 2 when the lists would overflow or the pace check
// fails, and otherwise leave scanned = columns - 2.
void sparseBandPortable(SparseBand& band) {
    const ptrdiff_t M = band.rows;
    const int32_t H = band.bandRows;
    const int32_t W = band.columns - 2;
    const int32_t steps = H / 8 * 8;
    int32_t n = 0;
    for (int32_t j = 1; j <= W; ++j) {
        const ptrdiff_t start = static_cast<ptrdiff_t>(j) * M + band.r0;
        const double* column = band.data + start;
        const SparseAhead ahead = sparseAheadOf(band, start, steps);
        int32_t i = 0;
        for (; i < steps; i += 8) {
#if defined(__GNUC__) || defined(__clang__)
            __builtin_prefetch((i < ahead.split ? ahead.inColumn : ahead.wrapped) + i);
#endif
            unsigned bits = 0;
            for (int l = 0; l < 8; ++l) {
                bits |= static_cast<unsigned>(isMaximum(column + i + l, M, band.threshold)) << l;
            }
            if (bits != 0 && !appendSparse(band, column, i, bits, j, &n)) return;
        }
        if (!endSparseColumn(band, column, i, j, &n)) return;
    }
    band.found = n;
    band.scanned = W;
}

#if MEXKIT_HAVE_AVX2_PATH
// One step of eight rows (one cache line), as two vectors of four rows,
// with a prefetch of the line at `ahead`; the lists are touched only when
// the step holds a maximum, which on a picture is one step in hundreds.
// Returns false when the band stops.
MEXKIT_TARGET_AVX2 inline bool sparseStepAvx2(SparseBand& band, const double* column, int32_t i,
                                              int32_t j, __m256d t, const double* ahead,
                                              int32_t* n) {
    _mm_prefetch(reinterpret_cast<const char*>(ahead), _MM_HINT_T0);
    const ptrdiff_t M = band.rows;
    const __m256d m0 = maximaAt4(column + i, M, t);
    const __m256d m1 = maximaAt4(column + i + 4, M, t);
    const __m256d any = _mm256_or_pd(m0, m1);
    if (_mm256_testz_pd(any, any)) return true;
    const unsigned bits = static_cast<unsigned>(_mm256_movemask_pd(m0)) |
                          (static_cast<unsigned>(_mm256_movemask_pd(m1)) << 4);
    return appendSparse(band, column, i, bits, j, n);
}

// The steps that prefetch within the column and those that prefetch the
// next one run as two loops, so that the loop itself keeps few values live.
MEXKIT_TARGET_AVX2 void sparseBandAvx2(SparseBand& band) {
    const ptrdiff_t M = band.rows;
    const int32_t H = band.bandRows;
    const int32_t W = band.columns - 2;
    const int32_t steps = H / 8 * 8;
    const __m256d t = _mm256_set1_pd(band.threshold);
    int32_t n = 0;
    for (int32_t j = 1; j <= W; ++j) {
        const ptrdiff_t start = static_cast<ptrdiff_t>(j) * M + band.r0;
        const double* column = band.data + start;
        const SparseAhead ahead = sparseAheadOf(band, start, steps);
        const int32_t split = ahead.split < steps ? ahead.split : steps;
        int32_t i = 0;
        for (; i < split; i += 8) {
            if (!sparseStepAvx2(band, column, i, j, t, ahead.inColumn + i, &n)) return;
        }
        for (; i < steps; i += 8) {
            if (!sparseStepAvx2(band, column, i, j, t, ahead.wrapped + i, &n)) return;
        }
        if (!endSparseColumn(band, column, i, j, &n)) return;
    }
    band.found = n;
    band.scanned = W;
}
#endif

}  // namespace

// Runs one sparse band. When it completes, adds its maxima in row order to
// *sum and *count and returns true; otherwise returns false with *sum and
// *count untouched. Either way *found and *scanned tell how many maxima were
// met in how many columns, from which the caller sizes the next band.
MEXKIT_NOINLINE bool addSparseBand(const double* data, double threshold, int32_t columns,
                                   int32_t rows, int32_t r0, int32_t bandRows, int32_t capacity,
                                   mexkit::Path path, double* sum, int32_t* count,
                                   int32_t* found, int32_t* scanned) {
    // One 128 KiB buffer: values, their rows, the sorted order and the row
    // starts of the counting sort.
    double values[kTuning.sparseValues];
    uint16_t rowOf[kTuning.sparseValues];
    uint16_t order[kTuning.sparseValues];
    int32_t starts[Tuning::kMaxSparseRows + 1];
    SparseBand band{data, rows, threshold, r0, bandRows, columns, capacity, values, rowOf, 0, 0};
    LOCAL_MAXIMA_RUN_KERNEL(sparseBand, band, path);
    *found = band.found;
    *scanned = band.scanned;
    if (band.scanned < columns - 2) return false;
    const int32_t n = band.found;
    for (int32_t b = 0; b <= bandRows; ++b) starts[b] = 0;
    for (int32_t k = 0; k < n; ++k) ++starts[rowOf[k] + 1];
    for (int32_t b = 0; b < bandRows; ++b) starts[b + 1] += starts[b];
    for (int32_t k = 0; k < n; ++k) order[starts[rowOf[k]]++] = static_cast<uint16_t>(k);
    double s = *sum;
    for (int32_t k = 0; k < n; ++k) s += values[order[k]];
    *sum = s;
    *count += n;
    return true;
}

}  // namespace fast

}  // namespace mexkit::local_maxima_stats
