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
// the quotients go into B. With one result and an argument that the host
// keeps in C order (the Python host): mxGetM(A), mxGetN(A), mxMalloc (the
// sums of a strip of columns, unless A is empty), B made in C order,
// mxGetPr(B), the quotients into B, mxFree; A is read where it lies and
// mxGetPr(A) is not called.
#include <stdint.h>

#include <atomic>

#include "gateway_checks.h"
#include "mex_api.h"
#include "normalize_columns.h"
#include "row_major.h"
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

    // An argument the host keeps in C order is read where it lies, as the
    // matrix of its first dimension's rows by the product of the others, and
    // B is made and written in the same order.
    const double* rowMajor = mexkit::rowMajorData(prhs[0]);
    if (rowMajor != nullptr) {
        const int32_t m = mexkit::lowInt32(mxGetM(prhs[0]));
        const int32_t n = mexkit::lowInt32(mxGetN(prhs[0]));
        const int32_t length = rowMajorSumsLength(m, n);
        double* sums = length > 0 ? static_cast<double*>(mxMalloc(
                                        static_cast<size_t>(length) * sizeof(double)))
                                  : nullptr;
        plhs[0] = mexkit::createRowMajorSameShape(prhs[0]);
        normalizeByColumnSumRowMajor(rowMajor, mxGetPr(plhs[0]), m, n, sums);
        if (sums != nullptr) mxFree(sums);
        return;
    }

    plhs[0] = mexkit::createSameShape(prhs[0]);
    const double* a = mxGetPr(prhs[0]);
    double* b = mxGetPr(plhs[0]);
    const int32_t m = mexkit::lowInt32(mxGetM(prhs[0]));
    const int32_t n = mexkit::lowInt32(mxGetN(prhs[0]));
    normalizeByColumnSum(a, b, m, n);
}
