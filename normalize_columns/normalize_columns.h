// Dividing every column of a column-major array by that column's sum, in
// place. Host-free.
//
// Element (row i, column j) of an M x N array is at i + j*M. A column's sum
// starts at +0.0 and takes the column's elements one at a time, row 0 first,
// by plain additions; it is complete before any element of the column
// changes. Every element is then replaced by a true division by that sum (no
// reciprocal), so zero, infinite and NaN sums give their IEEE quotients.
#ifndef MEXKIT_NORMALIZE_COLUMNS_H
#define MEXKIT_NORMALIZE_COLUMNS_H

#include <stdint.h>

#include "paths.h"

namespace mexkit::normalize_columns {

// Normalises the rows x columns array a in place. Nothing is read or written
// when rows <= 0 or columns <= 0. Takes the fastest path this processor
// offers; every path gives the bits of the reference loop below.
void normalizeByColumnSum(double* a, int32_t rows, int32_t columns);

// The same result written to b, a left as it is: b holds the bits that a
// would hold after the in-place form. b is either a itself (the in-place
// form) or an array that does not overlap a.
void normalizeByColumnSum(const double* a, double* b, int32_t rows, int32_t columns);

// The literal loop that defines the results: one column at a time, its sum,
// then its divisions.
namespace reference {
void normalizeByColumnSum(const double* a, double* b, int32_t rows, int32_t columns);
void normalizeByColumnSum(double* a, int32_t rows, int32_t columns);
}  // namespace reference

// Every path of the computation, in the out-of-place form (the in-place form
// is a == b). The fast paths sum several columns side by side as
// independent chains, each in row order from +0.0, and then divide the
// columns one by one while they are still in cache: portable with scalar
// chains, AVX2 with one vector lane per column.
using NormalizeFn = void (*)(const double* a, double* b, int32_t rows, int32_t columns);
extern const mexkit::PathTable<NormalizeFn> normalizeByColumnSumPaths;

// The same quotients for an array stored row by row: element (row i, column
// j) of the rows x columns array at i*columns + j, in a and in b alike. Each
// column's sum starts at +0.0 and adds the column's elements from row 0 to
// the last row, and every element is divided by its column's sum, so b holds
// in row-major order exactly the bits that normalizeByColumnSum gives for the
// column-major copy of a. An N-D array stored in C order over its dimensions
// is such a matrix with rows the first dimension and columns the product of
// the others. b is either a itself or an array that does not overlap a.
// sums is scratch for rowMajorSumsLength(rows, columns) doubles (at most
// fast::kMaxStripColumns; none for an empty array, when it may be null);
// whatever it holds is overwritten. Nothing is read or written when
// rows <= 0 or columns <= 0.
int32_t rowMajorSumsLength(int32_t rows, int32_t columns);
void normalizeByColumnSumRowMajor(const double* a, double* b, int32_t rows, int32_t columns,
                                  double* sums);

namespace reference {
// One column at a time, stepping down it by the row length: its sum, then
// its divisions. Uses no scratch.
void normalizeByColumnSumRowMajor(const double* a, double* b, int32_t rows, int32_t columns,
                                  double* sums);
}  // namespace reference

// Every path of the row-major form. The fast paths work on strips of
// adjacent columns, as wide as fast::stripColumns gives: the strip's sums,
// one per column (portable: scalar chains; AVX2: one vector lane per
// column), are formed by going down the strip row by row, and then the
// strip's rows are divided, from the last up.
using NormalizeRowMajorFn = void (*)(const double* a, double* b, int32_t rows, int32_t columns,
                                     double* sums);
extern const mexkit::PathTable<NormalizeRowMajorFn> normalizeByColumnSumRowMajorPaths;

namespace fast {
// Number of columns summed side by side for columns of this many rows: as
// many as keep the group's data in cache, at least 4.
int32_t groupColumns(int32_t rows);

// Number of columns in a strip of the row-major fast paths for an array of
// this many rows and columns: as many as keep the strip within 32 MiB, a
// multiple of kMinStripColumns, at least kMinStripColumns (or all columns,
// when there are fewer) and at most kMaxStripColumns (or all columns).
constexpr int32_t kMinStripColumns = 16;
constexpr int32_t kMaxStripColumns = 4096;
int32_t stripColumns(int32_t rows, int32_t columns);
}  // namespace fast

}  // namespace mexkit::normalize_columns

#endif
