// Splitting values into equal shares over target positions and summing the
// shares into a vector. Host-free.
//
// The target table T has M rows and is column-major with row stride M: row i
// holds, in column 1, the count d of targets of value v[i] and, in columns
// 2 .. d+1, the d target positions counted from 0. Column 0 is never read.
// The *RowMajor entries take the same table as an M x W matrix held row by
// row, as a C-ordered NumPy array lies.
// Counts and positions become 32-bit ints by mexkit::truncToInt32; rows whose
// count is below 1 are skipped without reading their value or targets.
#ifndef MEXKIT_SPREAD_ACCUMULATE_H
#define MEXKIT_SPREAD_ACCUMULATE_H

#include <stdint.h>

#include "paths.h"

namespace mexkit::spread_accumulate {

// Clears S[0 .. L-1], then for every row i in increasing order with count
// d >= 1 adds the share v[i] / d (a true division) to S[t] for each of the
// row's positions t, one addition at a time, in column order. Every position
// read must lie in 0 .. L-1 and every table index read below 2^31: run
// checkShareTable first on data from outside. May take a faster path that
// gives the same bits.
void accumulateShares(const double* v, const double* T, int32_t M, double* S, int32_t L);

// The literal loop that defines the result; accumulateShares gives the same
// bits.
namespace reference {
void accumulateShares(const double* v, const double* T, int32_t M, double* S, int32_t L);
}  // namespace reference

// Every path of accumulateShares. AVX2: the table converted four rows at a
// time in vectors, the shares added in the order of the defined loop. No
// portable fast path: the defined loop is the portable one.
using SpreadFn = void (*)(const double* v, const double* T, int32_t M, double* S, int32_t L);
extern const mexkit::PathTable<SpreadFn> accumulateSharesPaths;

// The same spreading of a table held row by row: T is an M x W matrix with
// element (i, c) at i*W + c, so row i's count is T[i*W + 1] and its targets
// follow it. The same additions in the same order as accumulateShares makes
// for that matrix held column-major, so the same bits. Every counted row
// must have its targets in its row (d + 2 <= W) and every position read
// must lie in 0 .. L-1: run checkShareTableRowMajor first on data from
// outside.
void accumulateSharesRowMajor(const double* v, const double* T, int32_t M, int32_t W, double* S,
                              int32_t L);

namespace reference {
void accumulateSharesRowMajor(const double* v, const double* T, int32_t M, int32_t W, double* S,
                              int32_t L);
}  // namespace reference

// Every path of accumulateSharesRowMajor, as for accumulateShares: AVX2
// loads each row's targets in vectors and transposes four rows at a time
// into the order the column-major path converts them in.
using SpreadRowMajorFn = void (*)(const double* v, const double* T, int32_t M, int32_t W,
                                  double* S, int32_t L);
extern const mexkit::PathTable<SpreadRowMajorFn> accumulateSharesRowMajorPaths;

// What checkShareTable found. Rows and targets are counted from 0.
enum ShareTableCheck {
    kShareTableOk = 0,
    kCountsTooShort,  // the table has fewer than 2*M elements: no count column
    kCountsTooLarge,  // the count column reaches table index 2^31
    kValuesTooShort,  // a counted row i has no value: i >= valueElements
    kRowTooLarge,     // a counted row's last target lies at table index 2^31 or more
    kRowTooShort,     // a counted row's last target lies beyond the table's elements
    kBadPosition      // a target position does not convert to 0 .. L-1
};

struct ShareTableProblem {
    int32_t row;         // the offending row (kValuesTooShort and later)
    int32_t count;       // its converted count d
    int32_t target;      // the offending target k, from 0 (kBadPosition)
    double position;     // the table entry of that target (kBadPosition)
    int64_t lastIndex;   // the highest table index the row reads (row checks)
};

// Tells whether accumulateShares may run on this table: M rows, a table of
// tableElements doubles, valueElements values, a result of L elements
// (L >= 0). Reads the counts and the positions of counted rows only, never
// beyond tableElements, and reports the first problem in row order (within
// a row: its value, its extent, then its targets in column order). On a
// problem other than kShareTableOk, *problem says where.
ShareTableCheck checkShareTable(const double* T, int64_t tableElements, int32_t M,
                                int64_t valueElements, int32_t L, ShareTableProblem* problem);

namespace reference {
// The same check, one row at a time.
ShareTableCheck checkShareTable(const double* T, int64_t tableElements, int32_t M,
                                int64_t valueElements, int32_t L, ShareTableProblem* problem);
}  // namespace reference

// Every path of checkShareTable: the reference row by row, AVX2 four rows at
// a time (the first problem in row order all the same).
using CheckShareTableFn = ShareTableCheck (*)(const double* T, int64_t tableElements, int32_t M,
                                              int64_t valueElements, int32_t L,
                                              ShareTableProblem* problem);
extern const mexkit::PathTable<CheckShareTableFn> checkShareTablePaths;

// The same check of an M x W matrix held row by row (element (i, c) at
// i*W + c), for accumulateSharesRowMajor: the answer, and every field of
// *problem, that checkShareTable gives for that matrix held column-major
// (M*W elements; table indices are counted as there, i + c*M). Reads only
// the entries that check reads, each where this layout keeps it.
ShareTableCheck checkShareTableRowMajor(const double* T, int32_t M, int32_t W,
                                        int64_t valueElements, int32_t L,
                                        ShareTableProblem* problem);

namespace reference {
ShareTableCheck checkShareTableRowMajor(const double* T, int32_t M, int32_t W,
                                        int64_t valueElements, int32_t L,
                                        ShareTableProblem* problem);
}  // namespace reference

using CheckShareTableRowMajorFn = ShareTableCheck (*)(const double* T, int32_t M, int32_t W,
                                                      int64_t valueElements, int32_t L,
                                                      ShareTableProblem* problem);
extern const mexkit::PathTable<CheckShareTableRowMajorFn> checkShareTableRowMajorPaths;

}  // namespace mexkit::spread_accumulate

#endif
