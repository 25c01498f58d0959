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

// Normalises the rows x columns array a in place. Nothing is read or written
// when rows <= 0 or columns <= 0. Takes the fastest path this processor
// offers; every path gives the bits of the reference loop below.
void normalizeByColumnSum(double* a, int32_t rows, int32_t columns);

// The literal loop that defines the results: one column at a time, its sum,
// then its divisions.
namespace normalize_reference {
void normalizeByColumnSum(double* a, int32_t rows, int32_t columns);
}  // namespace normalize_reference

// The fast paths on their own, so that tests can compare each of them with
// the reference whatever the dispatch would pick. Several columns are summed
// side by side as independent chains, each in row order from +0.0, and then
// divided column by column while they are still in cache.
namespace normalize_fast {
// Number of columns summed side by side for columns of this many rows: as
// many as keep the group's data in cache, at least 4.
int32_t groupColumns(int32_t rows);
// Portable: independent scalar chains.
void normalizeByColumnSumPortable(double* a, int32_t rows, int32_t columns);
// AVX2: one vector lane per column. Call only when mexkit::cpuHasAvx2().
// Where no AVX2 path is compiled in, it runs the portable path.
void normalizeByColumnSumAvx2(double* a, int32_t rows, int32_t columns);
}  // namespace normalize_fast

#endif
