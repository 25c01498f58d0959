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

namespace fast {
// Number of columns summed side by side for columns of this many rows: as
// many as keep the group's data in cache, at least 4.
int32_t groupColumns(int32_t rows);
}  // namespace fast

}  // namespace mexkit::normalize_columns

#endif
