// Call forms:
//   B = pyramidReduce(A)   A halved in both directions through the six-tap
//       filter in single precision; arrays under 11 rows or columns come back
//       as an exact copy. With no result asked for, B goes to the one slot
//       the host offers (ans).
//
// Host-call order. The argument checks come first and end before any data is
// read and before anything is allocated or created. Then mxGetN(A), mxGetM(A)
// and either, for a small A, mxCreateDoubleMatrix (B), mxGetPr(B), mxGetPr(A)
// and the copy; or three mxMalloc scratch blocks, mxGetPr(A),
// mxCreateDoubleMatrix (B), mxGetPr(B), the reduction, and three mxFree.
#include <stdint.h>
#include <string.h>

#include "gateway_checks.h"
#include "mex_api.h"
#include "pyramid_reduce.h"
#include "row_major.h"
#include "trunc.h"

using namespace mexkit::pyramid_reduce;

namespace {
const char* const kModule = "pyramidReduce";
const mexkit::Argument kA{0, "A", "a"};
}

MEXKIT_GATEWAY {
    // Check the call before anything is allocated or created.
    mexkit::requireArgumentCounts(kModule, nlhs, 1, nrhs, 1, 1, "B = pyramidReduce(A)");
    mexkit::requireRealDoubleData(kModule, prhs[0], kA, true);
    mexkit::requireMatrix(kModule, prhs[0], kA);

    const int32_t n = mexkit::lowInt32(mxGetN(prhs[0]));
    const int32_t m = mexkit::lowInt32(mxGetM(prhs[0]));
    // An argument the host keeps row by row is read where it lies, and B is
    // made row by row too.
    const double* rowMajor = mexkit::rowMajorData(prhs[0]);

    if (n < 11 || m < 11) {
        plhs[0] = rowMajor != nullptr ? mexkit::createRowMajorMatrix(static_cast<size_t>(m),
                                                                     static_cast<size_t>(n))
                                      : mxCreateDoubleMatrix(m, n, mxREAL);
        double* out = mxGetPr(plhs[0]);
        const double* in = rowMajor != nullptr ? rowMajor : mxGetPr(prhs[0]);
        const size_t bytes = static_cast<size_t>(m) * static_cast<size_t>(n) * sizeof(double);
        if (bytes > 0) memcpy(out, in, bytes);
        return;
    }

    const int32_t halfM = m / 2;
    const int32_t halfN = n / 2;
    float* single = static_cast<float*>(mxMalloc(static_cast<size_t>(m) * n * sizeof(float)));
    float* half = static_cast<float*>(mxMalloc(static_cast<size_t>(m) * halfN * sizeof(float)));
    float* reduced =
        static_cast<float*>(mxMalloc(static_cast<size_t>(halfM) * halfN * sizeof(float)));
    const double* in = rowMajor != nullptr ? rowMajor : mxGetPr(prhs[0]);
    plhs[0] = rowMajor != nullptr ? mexkit::createRowMajorMatrix(static_cast<size_t>(halfM),
                                                                 static_cast<size_t>(halfN))
                                  : mxCreateDoubleMatrix(halfM, halfN, mxREAL);
    // Rounds to single, filters along the rows, then along the columns, and
    // widens the result into the output (in either storage order).
    (rowMajor != nullptr ? reduceArrayRowMajor : reduceArray)(in, m, n, single, half, reduced,
                                                              mxGetPr(plhs[0]));
    mxFree(single);
    mxFree(half);
    mxFree(reduced);
}
