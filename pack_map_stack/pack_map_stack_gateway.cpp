// Call forms:
//   v = packMapStack(stack, sizes)   the valid region of every map of a
//       padded stack, column by column and map after map, in one N x 1
//       vector. With no result asked for, v goes to the one slot the host
//       offers (ans).
//
// Host-call order. The argument checks come first (they read the first two
// columns of sizes, never the stack's data) and end before anything is
// created. Then mxGetPr(stack), mxGetPr(sizes), mxGetM(sizes), the packed
// length, mxCreateDoubleMatrix (v), mxGetPr(v), and the copy.
//
// A stack that the host keeps in C order (the Python package) is read where
// it lies when it is an R0 x C0 x L array (R0 x C0 the first map's size,
// L >= K; an R0 x C0 matrix is L = 1) and every map lies inside its slice:
// then mxGetPr is not called on the stack (the calls after the checks are
// mxGetPr(sizes), mxGetM(sizes), the stack's dimensions, the packed length,
// mxCreateDoubleMatrix (v), mxGetPr(v) and the copy). Any other C-ordered
// stack goes through mxGetPr, which gives the column-major copy.
#include <float.h>
#include <stddef.h>
#include <stdint.h>
#include <stdio.h>

#include "gateway_checks.h"
#include "mex_api.h"
#include "pack_map_stack.h"
#include "row_major.h"
#include "trunc.h"

using namespace mexkit::pack_map_stack;

namespace {

const char* const kModule = "packMapStack";
const char* const kUsage = "v = packMapStack(stack, sizes)";
const int64_t kLimit = int64_t(1) << 31;
const mexkit::Argument kStack{0, "stack", "stack"};
const mexkit::Argument kSizes{1, "sizes", "sizes"};

// Rejects every size table for which the packed length or the copy would
// address memory outside the table, the stack or the result. Reads the first
// two columns of the table only; runs before anything is created.
void checkSizes(const mxArray* stackArray, const mxArray* tableArray) {
    // K fits 32 bits: the table has passed requireAddressable.
    const int32_t K = mexkit::lowInt32(mxGetM(tableArray));
    if (K <= 0) return;
    const size_t tableElements = mxGetNumberOfElements(tableArray);
    char label[64];
    mexkit::labelOf(kSizes, label, sizeof label);
    if (tableElements < 2 * static_cast<size_t>(K)) {
        mexkit::raiseError(kModule, "tableTooNarrow",
                           "%s has %d row%s but %zu element%s; it needs at least two columns (row "
                           "counts, then column counts).",
                           label, K, mexkit::plural(K), tableElements,
                           mexkit::plural(static_cast<long long>(tableElements)));
    }
    const double* table = mxGetPr(tableArray);
    const double* rowCounts = table;
    const double* columnCounts = table + K;

    // Every count must be a finite number >= 0 (-0 counts as 0).
    for (int32_t k = 0; k < K; ++k) {
        for (int column = 0; column < 2; ++column) {
            const double v = column == 0 ? rowCounts[k] : columnCounts[k];
            if (!(v >= 0.0 && v <= DBL_MAX)) {
                char number[32];
                char entry[96];
                if constexpr (mexkit::kPythonMessages) {  // sizes[0, 1]
                    snprintf(entry, sizeof entry, "%s[%d, %d]", mexkit::nameOf(kSizes), k, column);
                } else {  // Argument 2 (sizes) entry (1, 2)
                    snprintf(entry, sizeof entry, "%s entry (%d, %d)", label, k + 1, column + 1);
                }
                mexkit::raiseError(kModule, "badTable",
                                   "%s is %s; %s counts must be finite and >= 0.", entry,
                                   mexkit::formatNumber(v, number, sizeof number, true),
                                   column == 0 ? "row" : "column");
            }
        }
    }

    // Each map, the total length and the padded stack must stay below 2^31
    // elements, so that every position fits a 32-bit count.
    int64_t total = 0;
    for (int32_t k = 0; k < K; ++k) {
        const double product = rowCounts[k] * columnCounts[k];
        if (product >= 2147483648.0) {
            char number[32];
            mexkit::raiseError(kModule, "tooLarge",
                               "Map %d is %g x %g = %s elements; each map must have fewer than "
                               "%s.",
                               k + mexkit::kFirst, rowCounts[k], columnCounts[k],
                               mexkit::formatNumber(product, number, sizeof number, true),
                               mexkit::kTwoTo31);
        }
        total += mexkit::truncToInt32(product);
        if (total >= kLimit) {
            mexkit::raiseError(kModule, "tooLarge",
                               "Maps %d to %d already hold %lld elements; the packed vector must "
                               "have fewer than %s.",
                               mexkit::kFirst, k + mexkit::kFirst, static_cast<long long>(total),
                               mexkit::kTwoTo31);
        }
    }
    const int64_t R0 = mexkit::truncToInt32(rowCounts[0]);
    const int64_t C0 = mexkit::truncToInt32(columnCounts[0]);
    // Both are >= 0 here or one is negative (a count of 2^31 or more) while
    // the other is 0: the product checks above rule out everything else.
    const int64_t S = R0 * C0;
    if (static_cast<int64_t>(K) * S >= kLimit) {
        mexkit::raiseError(kModule, "tooLarge",
                           "The stack of %d block%s of %lld x %lld (the first map's size) spans "
                           "%lld elements; it must span fewer than %s.",
                           K, mexkit::plural(K), static_cast<long long>(R0),
                           static_cast<long long>(C0), static_cast<long long>(K * S),
                           mexkit::kTwoTo31);
    }

    // Every element a map's copy reads must lie inside the stack. Maps taller
    // or wider than the first read past their own block by the offset rule;
    // a first-row count of 2^31 or more makes the column stride negative.
    for (int32_t k = 0; k < K; ++k) {
        const int64_t r = mexkit::truncToInt32(rowCounts[k]);
        const int64_t c = mexkit::truncToInt32(columnCounts[k]);
        if (r <= 0 || c <= 0) continue;
        const int64_t lastColumn = (c - 1) * R0;
        if (lastColumn < 0) {
            mexkit::raiseError(kModule, "tooLarge",
                               "Map %d has %lld column%s, but the first map's row count %g, the "
                               "column stride, does not fit a 32-bit count.",
                               k + mexkit::kFirst, static_cast<long long>(c), mexkit::plural(c),
                               rowCounts[0]);
        }
        const int64_t needed = k * S + lastColumn + r;
        char what[96];
        snprintf(what, sizeof what, "map %d (%lld x %lld in block %d)", k + mexkit::kFirst,
                 static_cast<long long>(r), static_cast<long long>(c), k + mexkit::kFirst);
        mexkit::requireElements(kModule, stackArray, kStack, needed, what);
    }
}

}  // namespace

MEXKIT_GATEWAY {
    // Check the call before anything is created.
    mexkit::requireArgumentCounts(kModule, nlhs, 1, nrhs, 2, 2, kUsage);
    mexkit::requireRealDoubleData(kModule, prhs[0], kStack);
    mexkit::requireRealDoubleData(kModule, prhs[1], kSizes);
    checkSizes(prhs[0], prhs[1]);

    const double* rowMajor = mexkit::rowMajorData(prhs[0]);
    if (rowMajor != nullptr) {
        const double* table = mxGetPr(prhs[1]);
        const int32_t K = mexkit::lowInt32(mxGetM(prhs[1]));
        // Two or three dimensions (as the host counts them; the stack is
        // addressable, so each fits 32 bits).
        const auto dimensions = mxGetNumberOfDimensions(prhs[0]);
        const auto* size = mxGetDimensions(prhs[0]);
        const int64_t depth = dimensions == 2 ? 1 : dimensions == 3 ? int64_t(size[2]) : -1;
        if (rowMajorStackCovers(table, K, int64_t(size[0]), int64_t(size[1]), depth)) {
            const int32_t N = packedLength(table, K);
            plhs[0] = mxCreateDoubleMatrix(N, 1, mxREAL);
            packMapsRowMajor(rowMajor, static_cast<int32_t>(depth), table, K, mxGetPr(plhs[0]));
            return;
        }
    }

    const double* stack = mxGetPr(prhs[0]);
    const double* table = mxGetPr(prhs[1]);
    const int32_t K = mexkit::lowInt32(mxGetM(prhs[1]));
    const int32_t N = packedLength(table, K);
    // Created zero-filled: fractional sizes leave the end unwritten.
    plhs[0] = mxCreateDoubleMatrix(N, 1, mxREAL);
    double* packed = mxGetPr(plhs[0]);
    packMaps(stack, table, K, packed);
}
