// Mean, count and sum of the thresholded four-neighbour local maxima of a
// 2-D array of doubles. Host-free.
//
// The array is column-major: element (row i, column j) of an M x N array is
// at i + j*M. An interior element v = A(i, j), 1 <= i <= M-2, 1 <= j <= N-2,
// is a local maximum when v >= t and v is >= each of its four edge
// neighbours (ordered comparisons: false when either side is NaN). The sum
// adds the maxima one at a time, row by row and across each row from left to
// right; its floating-point value depends on that order.
#ifndef MEXKIT_LOCAL_MAXIMA_STATS_H
#define MEXKIT_LOCAL_MAXIMA_STATS_H

#include <stdint.h>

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
// element fetched through getVal.
namespace local_maxima_reference {
void getLocalMaxima(const double* data, double threshold, int32_t* count, double* sum,
                    int32_t columns, int32_t rows);
}  // namespace local_maxima_reference

// The fast evaluation order. The interior is taken in bands of whole rows,
// and each band is read down its columns (unit stride), so that the order of
// the sum has to be restored afterwards. Three ways of doing so:
//
// - Sparse bands, tried first: a pass down the columns of a band of up to
//   kMaxSparseRows rows lists every maximum (its value and its row within
//   the band) in column order, in one buffer on the stack shared by the
//   whole band (kSparseValues maxima); a counting sort by row then gives the
//   row order. The height of each band follows the density of the maxima
//   met so far, so few maxima (a picture) make tall bands and the pass costs
//   about what reading the array costs. A band that would overflow stops
//   early and is taken again lower; where the maxima are too dense for
//   sparse bands to pay, the rows go to the two paths below a stretch at a
//   time, and the density of each stretch decides whether sparse bands
//   come back.
// - Lists: a pass down the columns appends every maximum to a list for its
//   row, in column order; a second pass adds the lists row after row. The
//   lists live in a fixed buffer on the stack (kListValues doubles), which
//   bounds the band height: the height leaves room for 9/40 of each row as
//   maxima, and the band's rows then split the whole buffer between them.
//   A band whose maxima do not fit is taken again by the mask path.
// - Mask: a pass down the columns records which elements are maxima in a bit
//   mask on the stack (one 64-bit word per band row and 64 columns); a second
//   pass fetches the maxima again row by row. Bands are as tall as the mask
//   buffer allows; an array too wide for one row of mask is taken one row at
//   a time in chunks of columns. Used for arrays too wide for bands of four
//   rows of lists, and for bands whose lists overflow.
//
// Each path's buffer lives in the frame of the function that uses it, one at
// a time, 128 KiB at most. Every way, the sum sees the maxima in the same
// order as the reference loop, so every path gives the same bits.
namespace local_maxima_fast {

constexpr int32_t kMaxBandRows = 64;     // rows per band
constexpr int32_t kMaxListRows = 64;     // rows per band of lists
constexpr int32_t kMaskWords = 16384;    // 128 KiB of mask on the stack
constexpr int32_t kListValues = 16384;   // 128 KiB of lists on the stack
constexpr int32_t kMaxSparseRows = 4096;  // rows per sparse band
constexpr int32_t kSparseValues = 9536;   // maxima per sparse band: 12 bytes each, in 128 KiB

// avx2 selects the AVX2 kernels; it is ignored (portable kernels) where they
// are not compiled in or the processor lacks AVX2. maxBandRows, maskWords and
// listValues may be lowered (tests use small values to reach band, chunk and
// list edges on small arrays); they are clamped to 1 .. kMaxBandRows,
// 1 .. kMaskWords and 0 .. kListValues (0: the mask path only).
// sparseValues, clamped to 0 .. kSparseValues, is the number of maxima a
// sparse band keeps (0: no sparse bands).
void getLocalMaxima(const double* data, double threshold, int32_t* count, double* sum,
                    int32_t columns, int32_t rows, bool avx2,
                    int32_t maxBandRows = kMaxBandRows, int32_t maskWords = kMaskWords,
                    int32_t listValues = kListValues, int32_t sparseValues = kSparseValues);

}  // namespace local_maxima_fast

#endif
