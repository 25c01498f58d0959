// Mean, count and sum of the thresholded four-neighbour local maxima of a
// 2-D array of doubles. Host-free.
//
// The array is column-major: element (row i, column j) of an M x N array is
// at i + j*M (getLocalMaximaRowMajor, below, takes an array stored row by
// row). An interior element v = A(i, j), 1 <= i <= M-2, 1 <= j <= N-2,
// is a local maximum when v >= t and v is >= each of its four edge
// neighbours (ordered comparisons: false when either side is NaN). The sum
// adds the maxima one at a time, row by row and across each row from left to
// right; its floating-point value depends on that order.
#ifndef MEXKIT_LOCAL_MAXIMA_STATS_H
#define MEXKIT_LOCAL_MAXIMA_STATS_H

#include <stdint.h>

#include "paths.h"

namespace mexkit::local_maxima_stats {

// The element at column * rows + row. The number of columns is not read.
double getVal(const double* data, int32_t column, int32_t row, int32_t columns, int32_t rows);

// Sets *sum to +0.0 and *count to 0, then scans the interior of the
// rows x columns array and leaves the totals there. Arrays with fewer than
// three rows or columns have no interior and are not read. Takes the fastest
// path this processor offers (or the reference loop when MEXKIT_REFERENCE is
// set); every path gives the same bits.
void getLocalMaxima(const double* data, double threshold, int32_t* count, double* sum,
                    int32_t columns, int32_t rows);

// The literal loop that defines the results: rows outer, columns inner, each
// element fetched through getVal. And the same loop on an array stored row
// by row (getLocalMaximaRowMajor below), with element (i, j) at
// i*columns + j.
namespace reference {
void getLocalMaxima(const double* data, double threshold, int32_t* count, double* sum,
                    int32_t columns, int32_t rows);
void getLocalMaximaRowMajor(const double* data, double threshold, int32_t* count, double* sum,
                            int32_t columns, int32_t rows);
}  // namespace reference

// The fast order and its tuning. The order the fast paths take the interior
// in (bands of rows, read down their columns, the sum's order restored) is
// described where it is planned, in local_maxima_stats.cpp.
namespace fast {

// The tuning of the fast order, in one place. The four members are the sizes
// a call may lower (tests use small values to reach band, chunk and list
// edges on small arrays); a call clamps them to 1 .. maxBandRows,
// 1 .. maskWords, 0 .. listValues and 0 .. sparseValues of kTuning, whose
// values the entries use and the stack buffers are sized for. The static
// members are fixed.
struct Tuning {
    int32_t maxBandRows = 64;     // rows per band of mask
    int32_t maskWords = 16384;    // 128 KiB of mask on the stack
    int32_t listValues = 16384;   // 128 KiB of lists on the stack; 0: the mask path only
    int32_t sparseValues = 9536;  // maxima per sparse band: 12 bytes each, in 128 KiB;
                                  // 0: no sparse bands

    static constexpr int32_t kMaxListRows = 64;      // rows per band of lists
    static constexpr int32_t kMaxSparseRows = 4096;  // rows per sparse band
    // Columns ahead of the one being scanned whose band is prefetched: the
    // band of a column is a short run of cache lines a whole column away from
    // the previous one, which the hardware prefetchers do not follow.
    static constexpr int32_t kPrefetchColumns = 6;
    // The same for the vector list kernel on bands of at most kShortBandRows
    // rows: a short band has few lines per column in flight, so it can look
    // further ahead.
    static constexpr int32_t kShortBandRows = 16;
    static constexpr int32_t kShortBandPrefetchColumns = 10;
    // Sparse bands: the prefetch distance along the column read for the first
    // time, and the share of the lists (1/kSparseSlackDivisor) that the
    // maxima may run ahead of an even spread over the band's columns before
    // the band stops early.
    static constexpr int32_t kSparsePrefetchAhead = 256;
    static constexpr int32_t kSparseSlackDivisor = 32;
    // Sparse bands are taken only where the density seen so far is at most
    // one maximum in kSparseMinSpacing elements (denser maxima cost the
    // sparse kernel a branch it cannot predict), and only kMinSparseRows rows
    // or more high; otherwise the dense paths take kDenseStretchRows rows at
    // a time.
    static constexpr int64_t kSparseMinSpacing = 64;
    static constexpr int32_t kMinSparseRows = 32;
    static constexpr int32_t kDenseStretchRows = 256;
};

constexpr Tuning kTuning{};

// Every path with a given tuning: the reference (which ignores it), the fast
// order with portable kernels and with AVX2 kernels.
using TunedScanFn = void (*)(const double* data, double threshold, int32_t* count, double* sum,
                             int32_t columns, int32_t rows, const Tuning& tuning);
extern const mexkit::PathTable<TunedScanFn> getLocalMaximaTunedPaths;

}  // namespace fast

// Every path of getLocalMaxima: the reference, and the fast order (with
// fast::kTuning) with portable and with AVX2 kernels.
using ScanFn = void (*)(const double* data, double threshold, int32_t* count, double* sum,
                        int32_t columns, int32_t rows);
extern const mexkit::PathTable<ScanFn> getLocalMaximaPaths;

// The same scan of a rows x columns array stored row by row (element
// (row i, column j) at i*columns + j, as a C-ordered NumPy matrix): the same
// maxima, the same count and the same bits of the sum as getLocalMaxima on
// the column-major copy of the array. Row by row is the order of memory
// here, so the scan reads the array once from front to back. Takes the
// fastest path, as getLocalMaxima does.
void getLocalMaximaRowMajor(const double* data, double threshold, int32_t* count, double* sum,
                            int32_t columns, int32_t rows);

// Every path of getLocalMaximaRowMajor: the reference, and the row-by-row
// scan with portable and with AVX2 kernels (local_maxima_rows.cpp).
extern const mexkit::PathTable<ScanFn> getLocalMaximaRowMajorPaths;

}  // namespace mexkit::local_maxima_stats

#endif
