// The reference loop, and the planner of the fast order: which rows go to
// sparse bands, to bands of lists or to the mask (local_maxima_sparse.cpp,
// local_maxima_lists.cpp, local_maxima_mask.cpp), and the tables of paths.
#include "local_maxima_private.h"

namespace mexkit::local_maxima_stats {

double getVal(const double* data, int32_t column, int32_t row, int32_t columns, int32_t rows) {
    (void)columns;
    // Formed in pointer-sized arithmetic: the same position as 32-bit
    // arithmetic for every array that has fewer than 2^31 elements.
    return data[static_cast<ptrdiff_t>(column) * rows + row];
}

namespace reference {

void getLocalMaxima(const double* data, double threshold, int32_t* count, double* sum,
                    int32_t columns, int32_t rows) {
    *sum = 0.0;
    *count = 0;
    if (rows < 3) return;
    for (int32_t i = 1; i < rows - 1; ++i) {
        if (columns < 3) continue;
        for (int32_t j = 1; j < columns - 1; ++j) {
            const double v = getVal(data, j, i, columns, rows);
            if (v >= threshold && v >= getVal(data, j - 1, i, columns, rows) &&
                v >= getVal(data, j + 1, i, columns, rows) &&
                v >= getVal(data, j, i + 1, columns, rows) &&
                v >= getVal(data, j, i - 1, columns, rows)) {
                *sum += v;
                *count += 1;
            }
        }
    }
}

}  // namespace reference

// The fast evaluation order. The interior is taken in bands of whole rows,
// and each band is read down its columns (unit stride), so that the order of
// the sum has to be restored afterwards. Three ways of doing so:
//
// - Sparse bands, tried first: a pass down the columns of a band of up to
//   Tuning::kMaxSparseRows rows lists every maximum (its value and its row
//   within the band) in column order, in one buffer on the stack shared by
//   the whole band (sparseValues maxima); a counting sort by row then gives the
//   row order. The height of each band follows the density of the maxima
//   met so far, so few maxima (a picture) make tall bands and the pass costs
//   about what reading the array costs. A band that would overflow stops
//   early and is taken again lower; where the maxima are too dense for
//   sparse bands to pay, the rows go to the two paths below a stretch at a
//   time, and the density of each stretch decides whether sparse bands
//   come back.
// - Lists: a pass down the columns appends every maximum to a list for its
//   row, in column order; a second pass adds the lists row after row. The
//   lists live in a fixed buffer on the stack (listValues doubles), which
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
namespace fast {

namespace {

// Rows r0 .. r0+rowCount-1 by the paths sized for dense maxima: bands of
// lists of listRows rows (a band whose lists fill up goes through the mask
// path, and so do the rows of the next few bands with it: dense maxima, a
// plateau at or above the threshold, tend to come in regions), or the mask
// path alone when listRows is below four.
void addDenseRows(const double* data, double threshold, int32_t columns, int32_t rows,
                  int32_t r0, int32_t rowCount, int32_t listRows, int32_t maxBandRows,
                  int32_t maskWords, int32_t listValues, mexkit::Path path, double* sum,
                  int32_t* count) {
    if (listRows < 4) {
        addMaskRows(data, threshold, columns, rows, r0, rowCount, maxBandRows, maskWords, path,
                    sum, count);
        return;
    }
    constexpr int32_t kMaskBandsAfterOverflow = 8;
    const int32_t rEnd = r0 + rowCount;
    for (int32_t r = r0; r < rEnd;) {
        const int32_t rowsLeft = rEnd - r;
        const int32_t bandRows = rowsLeft < listRows ? rowsLeft : listRows;
        if (addListBand(data, threshold, columns, rows, r, bandRows, listValues, path, sum,
                        count)) {
            r += bandRows;
            continue;
        }
        const int32_t maskRows = (1 + kMaskBandsAfterOverflow) * listRows;
        const int32_t maskCount = rowsLeft < maskRows ? rowsLeft : maskRows;
        addMaskRows(data, threshold, columns, rows, r, maskCount, maxBandRows, maskWords, path,
                    sum, count);
        r += maskCount;
    }
}

// The height of the next sparse band after `found` maxima in `elements`
// elements: the band that the same density would fill to half its lists.
// 0 when that density is too high for sparse bands to pay (the dense paths
// then take over), at most Tuning::kMaxSparseRows.
int32_t sparseRowsFor(int64_t found, int64_t elements, int32_t interiorColumns,
                      int32_t capacity) {
    if (capacity <= 0) return 0;
    if (found == 0) return Tuning::kMaxSparseRows;
    if (found * Tuning::kSparseMinSpacing > elements) return 0;
    const double rowsForHalf = 0.5 * static_cast<double>(capacity) *
                               static_cast<double>(elements) /
                               (static_cast<double>(found) * interiorColumns);
    if (rowsForHalf >= Tuning::kMaxSparseRows) return Tuning::kMaxSparseRows;
    return static_cast<int32_t>(rowsForHalf);
}

// Whether a sparse band of sparseRows rows is run on the rowsLeft rows still
// to do: it must be at least Tuning::kMinSparseRows high, unless it takes all of them.
inline bool sparseBandTaken(int32_t sparseRows, int32_t rowsLeft) {
    return sparseRows > 0 && (sparseRows >= Tuning::kMinSparseRows || sparseRows >= rowsLeft);
}

// The fast order with the kernels of path (Portable or Avx2).
void scan(const double* data, double threshold, int32_t* count, double* sum, int32_t columns,
          int32_t rows, mexkit::Path path, const Tuning& tuning) {
    *sum = 0.0;
    *count = 0;
    if (rows < 3 || columns < 3) return;
    int32_t maxBandRows = tuning.maxBandRows;
    int32_t maskWords = tuning.maskWords;
    int32_t listValues = tuning.listValues;
    int32_t sparseValues = tuning.sparseValues;
    if (maxBandRows < 1) maxBandRows = 1;
    if (maxBandRows > kTuning.maxBandRows) maxBandRows = kTuning.maxBandRows;
    if (maskWords < 1) maskWords = 1;
    if (maskWords > kTuning.maskWords) maskWords = kTuning.maskWords;
    if (listValues < 0) listValues = 0;
    if (listValues > kTuning.listValues) listValues = kTuning.listValues;
    if (sparseValues < 0) sparseValues = 0;
    if (sparseValues > kTuning.sparseValues) sparseValues = kTuning.sparseValues;

    const int32_t interiorRows = rows - 2;
    const int32_t interiorColumns = columns - 2;
    // Band height of the dense lists from room for 9/40 of a row plus a
    // margin: random data has about one maximum in five elements. The
    // band's lists then share the whole buffer, so a row's list gets more
    // room than this (about a quarter of a row on the square arrays) and
    // rounding the band height down to whole vectors of four rows costs less
    // of it. Bands of at least four rows use the lists.
    const int32_t perRow = interiorColumns / 40 * 9 + 16;
    int32_t listRows = listValues / (perRow + 4);
    if (listRows > maxBandRows) listRows = maxBandRows;
    if (listRows > Tuning::kMaxListRows) listRows = Tuning::kMaxListRows;
    listRows -= listRows % 4;

    // Sparse bands first, as tall as they can be; each band's density sizes
    // the next one. A band that stops early (too many maxima) is taken again
    // at the height its density allows, or, when that density is too high,
    // its rows go to the dense paths a stretch at a time; the density of
    // each stretch decides whether sparse bands come back.
    int32_t sparseRows = sparseValues > 0 ? Tuning::kMaxSparseRows : 0;
    for (int32_t r0 = 1; r0 <= interiorRows;) {
        const int32_t rowsLeft = interiorRows - (r0 - 1);
        if (sparseBandTaken(sparseRows, rowsLeft)) {
            const int32_t bandRows = rowsLeft < sparseRows ? rowsLeft : sparseRows;
            int32_t found = 0, scanned = 0;
            const bool complete =
                addSparseBand(data, threshold, columns, rows, r0, bandRows, sparseValues, path,
                              sum, count, &found, &scanned);
            // At least one column, so that a band that stopped at once
            // still yields a density.
            const int64_t elements =
                static_cast<int64_t>(bandRows) * (scanned > 0 ? scanned : 1);
            sparseRows = sparseRowsFor(found, elements, interiorColumns, sparseValues);
            if (complete) {
                r0 += bandRows;
                continue;
            }
            if (sparseRows < bandRows && sparseBandTaken(sparseRows, rowsLeft)) {
                continue;  // the same rows again, in a lower band
            }
        }
        const int32_t denseRows =
            rowsLeft < Tuning::kDenseStretchRows ? rowsLeft : Tuning::kDenseStretchRows;
        const int32_t before = *count;
        addDenseRows(data, threshold, columns, rows, r0, denseRows, listRows, maxBandRows,
                     maskWords, listValues, path, sum, count);
        sparseRows = sparseRowsFor(*count - before, static_cast<int64_t>(denseRows) *
                                                        interiorColumns,
                                   interiorColumns, sparseValues);
        r0 += denseRows;
    }
}

void scanPortable(const double* data, double threshold, int32_t* count, double* sum,
                  int32_t columns, int32_t rows, const Tuning& tuning) {
    scan(data, threshold, count, sum, columns, rows, mexkit::Path::Portable, tuning);
}

#if MEXKIT_HAVE_AVX2_PATH
void scanAvx2(const double* data, double threshold, int32_t* count, double* sum, int32_t columns,
              int32_t rows, const Tuning& tuning) {
    scan(data, threshold, count, sum, columns, rows, mexkit::Path::Avx2, tuning);
}
#endif

// The reference takes no tuning.
void referenceTuned(const double* data, double threshold, int32_t* count, double* sum,
                    int32_t columns, int32_t rows, const Tuning&) {
    reference::getLocalMaxima(data, threshold, count, sum, columns, rows);
}

}  // namespace

extern const mexkit::PathTable<TunedScanFn> getLocalMaximaTunedPaths = {
    {referenceTuned, scanPortable, MEXKIT_AVX2_ENTRY(scanAvx2)}};

}  // namespace fast

namespace {

void fastPortable(const double* data, double threshold, int32_t* count, double* sum,
                  int32_t columns, int32_t rows) {
    fast::scanPortable(data, threshold, count, sum, columns, rows,
                                    fast::kTuning);
}

#if MEXKIT_HAVE_AVX2_PATH
void fastAvx2(const double* data, double threshold, int32_t* count, double* sum,
              int32_t columns, int32_t rows) {
    fast::scanAvx2(data, threshold, count, sum, columns, rows,
                                fast::kTuning);
}
#endif

}  // namespace

extern const mexkit::PathTable<ScanFn> getLocalMaximaPaths = {
    {reference::getLocalMaxima, fastPortable, MEXKIT_AVX2_ENTRY(fastAvx2)}};

void getLocalMaxima(const double* data, double threshold, int32_t* count, double* sum,
                    int32_t columns, int32_t rows) {
    getLocalMaximaPaths.bestFunction()(data, threshold, count, sum, columns, rows);
}

}  // namespace mexkit::local_maxima_stats
