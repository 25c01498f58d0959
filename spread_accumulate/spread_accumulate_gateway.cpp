// Call forms:
//   S = spreadAccumulate(v, T, L)   every value v(i) split into equal shares
//       over the target positions of row i of T (read as a table of
//       size(v, 1) rows), the shares summed into an L x 1 vector. With no
//       result asked for, S goes to the one slot the host offers (ans).
//
// Host-call order. The argument checks come first (they read L and the
// table's counts and targets, never v's data) and end before anything is
// created. Then mxGetPr(v), mxGetM(v), mxGetPr(T), mxGetPr(L),
// mxCreateDoubleMatrix (S), mxGetPr(S), and the spreading.
//
// A table the host keeps row by row (a C-ordered NumPy matrix) of exactly
// size(v, 1) rows is checked and spread where it lies, with the same checks,
// messages and bits; mxGetPr(T) is then left out (it would make a
// column-major copy). Any other table is read through mxGetPr.
#include <math.h>
#include <stdint.h>
#include <stdio.h>

#include "gateway_checks.h"
#include "mex_api.h"
#include "row_major.h"
#include "spread_accumulate.h"
#include "trunc.h"

using namespace mexkit::spread_accumulate;

namespace {

const char* const kModule = "spreadAccumulate";
const char* const kUsage = "S = spreadAccumulate(v, T, L)";
const mexkit::Argument kV{0, "v", "v"};
const mexkit::Argument kT{1, "T", "t"};
const mexkit::Argument kL{2, "L", "length"};

// The length: element 0 of argument 3, truncated; it must give 0 .. 2^31-1.
void checkLength(const mxArray* lengthArray) {
    const double x = mxGetPr(lengthArray)[0];
    if (mexkit::truncToInt32(x) < 0) {
        char number[32];
        char label[64];
        mexkit::raiseError(kModule, "badLength",
                           "%s is %s; the length must be a finite number whose truncation lies "
                           "in 0 .. 2147483647.",
                           mexkit::labelOf(kL, label, sizeof label),
                           mexkit::formatNumber(x, number, sizeof number));
    }
}

// " (which truncates to 7)" for a fractional position, "" otherwise.
void describeTruncation(double x, char* text, size_t size) {
    const int32_t t = mexkit::truncToInt32(x);
    if (isfinite(x) && t != INT32_MIN && static_cast<double>(t) != x) {
        snprintf(text, size, " (which truncates to %d)", t);
    } else {
        text[0] = '\0';
    }
}

// How the table is read, for the messages about its size: "v has 3 values,
// so T is read as 3 rows, and T has 2 rows x 4 columns". v's row count M is
// the table's row count whatever T's own shape.
void describeTableReading(const mxArray* valueArray, const mxArray* tableArray, int32_t M,
                          char* text, size_t size) {
    const size_t vColumns = mxGetN(valueArray);
    const long long tRows = static_cast<long long>(mxGetM(tableArray));
    const long long tColumns = static_cast<long long>(mxGetN(tableArray));
    const char* v = mexkit::nameOf(kV);
    const char* t = mexkit::nameOf(kT);
    using mexkit::plural;
    if (vColumns == 1) {
        snprintf(text, size, "%s has %d value%s, so %s is read as %d row%s, and %s has %lld "
                 "row%s x %lld column%s", v, M, plural(M), t, M, plural(M), t, tRows,
                 plural(tRows), tColumns, plural(tColumns));
    } else {
        snprintf(text, size, "%s has %d row%s (%s), so %s is read as %d row%s, and %s has %lld "
                 "row%s x %lld column%s", v, M, plural(M),
                 mexkit::kPythonMessages ? "v.shape[0]" : "size(v, 1)", t, M, plural(M), t,
                 tRows, plural(tRows), tColumns, plural(tColumns));
    }
}

// The table's elements in row-major order when the host keeps it so and it is
// a matrix of exactly the M rows it is read with (element (i, c) at i*W + c,
// W = its columns), otherwise nullptr: the table is then read through
// mxGetPr, in column-major order. *W is set where the result is not null.
const double* tableByRows(const mxArray* valueArray, const mxArray* tableArray, int32_t* W) {
    const double* rows = mexkit::rowMajorData(tableArray);
    if (rows == nullptr || mxGetNumberOfDimensions(tableArray) != 2 ||
        mxGetM(tableArray) != mxGetM(valueArray) || mxGetN(tableArray) > size_t(INT32_MAX)) {
        return nullptr;
    }
    *W = static_cast<int32_t>(mxGetN(tableArray));
    return rows;
}

// Every table entry the spreading reads must exist and every position it
// writes must lie in the result; reads the counts and the targets of counted
// rows, and raises the first problem in row order. Runs before the result is
// created, so a rejected call leaves nothing behind. byRows: the table's
// elements held row by row (tableByRows), W its columns; nullptr: the table
// is read through mxGetPr. Either way the same entries decide the same
// answer, reported in the same words.
void checkTable(const mxArray* valueArray, const mxArray* tableArray, const double* byRows,
                int32_t W, int32_t L) {
    const int32_t M = mexkit::lowInt32(mxGetM(valueArray));
    const double* T = byRows != nullptr ? byRows : mxGetPr(tableArray);
    // The stand-in host gives no data for arrays it only describes.
    const int64_t tableElements =
        T != nullptr ? static_cast<int64_t>(mxGetNumberOfElements(tableArray)) : 0;
    const int64_t valueElements = static_cast<int64_t>(mxGetNumberOfElements(valueArray));
    ShareTableProblem p;
    const ShareTableCheck found =
        byRows != nullptr ? checkShareTableRowMajor(byRows, M, W, valueElements, L, &p)
                          : checkShareTable(T, tableElements, M, valueElements, L, &p);
    const long long elements = static_cast<long long>(tableElements);
    const long long last = static_cast<long long>(p.lastIndex);
    // The last column read, counted as the messages count.
    const long long lastColumn =
        M > 0 ? static_cast<long long>(p.lastIndex / M) + mexkit::kFirst : 0;
    const int first = mexkit::kFirst;
    char label[64];
    char reading[192];
    if (found == kCountsTooShort || found == kRowTooShort) {
        describeTableReading(valueArray, tableArray, M, reading, sizeof reading);
    }
    switch (found) {
        case kShareTableOk:
            return;
        case kCountsTooShort:
            mexkit::raiseError(kModule, "tooShort",
                               "%s is too small: %s (%lld element%s). The counts, column %d of "
                               "%d row%s, need at least %lld element%s.",
                               mexkit::labelOf(kT, label, sizeof label), reading, elements,
                               mexkit::plural(elements), 1 + first, M, mexkit::plural(M),
                               last + 1, mexkit::plural(last + 1));
        case kCountsTooLarge:
            mexkit::raiseError(kModule, "tooLarge",
                               "%s has %d rows, so its counts (column %d) reach table index %lld; "
                               "table indices must stay below %s.",
                               mexkit::labelOf(kT, label, sizeof label), M, 1 + first, last,
                               mexkit::kTwoTo31);
        case kValuesTooShort:
            mexkit::raiseError(kModule, "tooShort",
                               "%s has %lld element%s, but row %d of the table has count %d and "
                               "needs value %d.",
                               mexkit::labelOf(kV, label, sizeof label),
                               static_cast<long long>(valueElements),
                               mexkit::plural(static_cast<long long>(valueElements)),
                               p.row + first, p.count, p.row + first);
        case kRowTooLarge:
            mexkit::raiseError(kModule, "tooLarge",
                               "Row %d of the table has count %d, so its targets reach column "
                               "%lld (table index %lld); table indices must stay below %s.",
                               p.row + first, p.count, lastColumn, last, mexkit::kTwoTo31);
        case kRowTooShort:
            mexkit::raiseError(kModule, "tooShort",
                               "%s is too small: %s (%lld element%s). Row %d has count %d, so it "
                               "needs target columns %d to %lld of %d row%s (%lld element%s).",
                               mexkit::labelOf(kT, label, sizeof label), reading, elements,
                               mexkit::plural(elements), p.row + first, p.count, 2 + first,
                               lastColumn, M, mexkit::plural(M), last + 1,
                               mexkit::plural(last + 1));
        case kBadPosition: {
            char truncation[64];
            describeTruncation(p.position, truncation, sizeof truncation);
            char number[32];
            mexkit::formatNumber(p.position, number, sizeof number);
            if (L > 0) {
                mexkit::raiseError(kModule, "badPosition",
                                   "Row %d, target %d is %s%s, but the result has %d "
                                   "element%s (positions 0 to %d).",
                                   p.row + first, p.target + first, number, truncation, L,
                                   mexkit::plural(L), L - 1);
            }
            mexkit::raiseError(kModule, "badPosition",
                               "Row %d, target %d is %s%s, but the result has 0 elements "
                               "(no position is valid).",
                               p.row + first, p.target + first, number, truncation);
        }
    }
}

}  // namespace

MEXKIT_GATEWAY {
    // Check the call before anything is created.
    mexkit::requireArgumentCounts(kModule, nlhs, 1, nrhs, 3, 3, kUsage);
    mexkit::requireRealDoubleData(kModule, prhs[0], kV);
    mexkit::requireRealDouble(kModule, prhs[1], kT);
    mexkit::requireRealDouble(kModule, prhs[2], kL);
    mexkit::requireNonEmpty(kModule, prhs[2], kL);
    checkLength(prhs[2]);
    int32_t W = 0;
    const double* byRows = tableByRows(prhs[0], prhs[1], &W);
    checkTable(prhs[0], prhs[1], byRows, W, mexkit::truncToInt32(mxGetPr(prhs[2])[0]));

    const double* v = mxGetPr(prhs[0]);
    const int32_t M = mexkit::lowInt32(mxGetM(prhs[0]));
    const double* T = byRows != nullptr ? byRows : mxGetPr(prhs[1]);
    const int32_t L = mexkit::truncToInt32(mxGetPr(prhs[2])[0]);
    plhs[0] = mxCreateDoubleMatrix(L, 1, mxREAL);
    double* S = mxGetPr(plhs[0]);
    if (byRows != nullptr) {
        accumulateSharesRowMajor(v, T, M, W, S, L);
    } else {
        accumulateShares(v, T, M, S, L);
    }
}
