// pairwiseWeights(v, W, R, mode): the N x N pairwise weights of v and W by the
// chosen mode, written in place into R (N = rows of v). No result.
#include <stdint.h>

#include "gateway_checks.h"
#include "mex_api.h"
#include "pairwise_weights.h"
#include "trunc.h"

namespace {
const char* const kModule = "pairwiseWeights";

// Largest order whose square still fits 32-bit signed positions:
// 46340^2 < 2^31 <= 46341^2.
constexpr size_t kMaxOrder = 46340;
}  // namespace

MEXKIT_GATEWAY {
    (void)nlhs;
    (void)plhs;
    // Check the arguments before anything is read or written: the caller's
    // third array is either left alone or fully computed.
    mexkit::requireInputs(kModule, nrhs, 4, "pairwiseWeights(v, W, R, mode)");
    mexkit::requireRealDouble(kModule, prhs[0], 1, "v");
    mexkit::requireRealDouble(kModule, prhs[1], 2, "W");
    mexkit::requireRealDouble(kModule, prhs[2], 3, "R");
    mexkit::requireRealDouble(kModule, prhs[3], 4, "mode");
    const size_t order = mxGetM(prhs[0]);
    if (order > kMaxOrder) {
        mexkit::raiseError(kModule, "tooLarge",
                           "Argument 1 (v) has %zu rows, so W and R would be %zux%zu; at most "
                           "%zu rows are supported (N*N below 2^31).",
                           order, order, order, kMaxOrder);
    }
    if (order > 0) {
        const int64_t n = static_cast<int64_t>(order);
        mexkit::requireElements(kModule, prhs[0], 1, "v", n, "one value per row of v");
        const char* const square = "an N x N array with N = rows of v";
        mexkit::requireElements(kModule, prhs[1], 2, "W", n * n, square);
        mexkit::requireElements(kModule, prhs[2], 3, "R", n * n, square);
        mexkit::requireNonEmpty(kModule, prhs[3], 4, "mode");
    }

    const double* v = mxGetPr(prhs[0]);
    const int32_t N = mexkit::lowInt32(mxGetM(prhs[0]));
    const double* W = mxGetPr(prhs[1]);
    double* R = mxGetPr(prhs[2]);
    const double* modeValue = mxGetPr(prhs[3]);
    if (N <= 0) return;
    const int32_t mode = mexkit::truncToInt32(modeValue[0]);
    computePairwiseWeights(v, W, R, N, mode);
}
