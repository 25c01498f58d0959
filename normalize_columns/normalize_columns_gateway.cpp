// normalizeColumns(A): every column of A divided by its sum, written into A's
// own storage. No result is created.
#include <stdint.h>

#include "gateway_checks.h"
#include "mex_api.h"
#include "normalize_columns.h"
#include "trunc.h"

namespace {
const char* const kModule = "normalizeColumns";
}

MEXKIT_GATEWAY {
    (void)nlhs;
    (void)plhs;  // no result, even when the caller asks for one
    // Check the argument before anything is written. An N-D array is
    // accepted: its columns are the runs of M elements, M x (N*K*...).
    mexkit::requireInputs(kModule, nrhs, 1, "normalizeColumns(A)");
    mexkit::requireRealDoubleData(kModule, prhs[0], 1, "A");

    double* a = mxGetPr(prhs[0]);
    const int32_t m = mexkit::lowInt32(mxGetM(prhs[0]));
    const int32_t n = mexkit::lowInt32(mxGetN(prhs[0]));
    normalizeByColumnSum(a, m, n);
}
