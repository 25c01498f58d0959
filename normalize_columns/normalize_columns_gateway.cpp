// Call forms:
//   B = normalizeColumns(A)   every column of A divided by its sum, in a new
//                             array B of A's shape; A is not touched.
//   normalizeColumns(A)       the same quotients written into A's own storage;
//                             no result is created.
//
// Host-call order. The argument checks come first and end before any data is
// read or written and before anything is created. Then, with no result asked
// for: on the first such call of the plug-in's life, mexWarnMsgIdAndTxt
// (normalizeColumns:inPlace); mxGetPr(A), mxGetM(A), mxGetN(A), and the quotients go into A. With one
// result: mxGetNumberOfDimensions(A), mxGetDimensions(A),
// mxCreateNumericArray (B), mxGetPr(A), mxGetPr(B), mxGetM(A), mxGetN(A), and
// the quotients go into B.
#include <stdint.h>

#include <atomic>

#include "gateway_checks.h"
#include "mex_api.h"
#include "normalize_columns.h"
#include "trunc.h"

using namespace mexkit::normalize_columns;

namespace {
const char* const kModule = "normalizeColumns";
const mexkit::Argument kA{0, "A", "a"};

// Whether this load of the plug-in has shown the in-place warning: the one
// value kept from one call to the next.
std::atomic<bool> g_inPlaceWarned{false};
}  // namespace

MEXKIT_GATEWAY {
    // Check the call before anything is read or written. An N-D array is
    // accepted: its columns are the runs of M elements, M x (N*K*...).
    mexkit::requireArgumentCounts(kModule, nlhs, 1, nrhs, 1, 1,
                                  "B = normalizeColumns(A) or normalizeColumns(A)");
    mexkit::requireRealDoubleData(kModule, prhs[0], kA);

    if (nlhs == 0) {
        mexkit::warnInPlaceOnce(
            g_inPlaceWarned, kModule,
            "With no result asked for, the quotients are written into the storage of "
            "argument 1 (A): every variable that shares that storage (a copy made by B = A, "
            "a literal assigned to A, a slice such as A(:, j)) changes too. "
            "B = normalizeColumns(A) returns a new array and leaves A as it is. Shown once "
            "per session; warning('off', 'normalizeColumns:inPlace') turns it off.");
        double* a = mxGetPr(prhs[0]);
        const int32_t m = mexkit::lowInt32(mxGetM(prhs[0]));
        const int32_t n = mexkit::lowInt32(mxGetN(prhs[0]));
        normalizeByColumnSum(a, m, n);
        return;
    }

    plhs[0] = mexkit::createSameShape(prhs[0]);
    const double* a = mxGetPr(prhs[0]);
    double* b = mxGetPr(plhs[0]);
    const int32_t m = mexkit::lowInt32(mxGetM(prhs[0]));
    const int32_t n = mexkit::lowInt32(mxGetN(prhs[0]));
    normalizeByColumnSum(a, b, m, n);
}
