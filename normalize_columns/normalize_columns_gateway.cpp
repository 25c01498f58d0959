// Call forms:
//   B = normalizeColumns(A)   every column of A divided by its sum, in a new
//                             array B of A's shape; A is not touched.
//   normalizeColumns(A)       the same quotients written into A's own storage;
//                             no result is created.
//
// Host-call order. The argument checks come first and end before any data is
// read or written and before anything is created. Then, with no result asked
// for: mxGetPr(A), mxGetM(A), mxGetN(A), and the quotients go into A. With one
// result: mxGetNumberOfDimensions(A), mxGetDimensions(A),
// mxCreateNumericArray (B), mxGetPr(A), mxGetPr(B), mxGetM(A), mxGetN(A), and
// the quotients go into B.
#include <stdint.h>

#include "gateway_checks.h"
#include "mex_api.h"
#include "normalize_columns.h"
#include "trunc.h"

namespace {
const char* const kModule = "normalizeColumns";
const mexkit::Argument kA{0, "A", "a"};
}

MEXKIT_GATEWAY {
    // Check the call before anything is read or written. An N-D array is
    // accepted: its columns are the runs of M elements, M x (N*K*...).
    mexkit::requireArgumentCounts(kModule, nlhs, 1, nrhs, 1, 1,
                                  "B = normalizeColumns(A) or normalizeColumns(A)");
    mexkit::requireRealDoubleData(kModule, prhs[0], kA);

    if (nlhs == 0) {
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
