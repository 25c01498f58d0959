// [m, n, s] = localMaximaStats(A, t): mean, count and sum of the interior
// elements of A that are >= t and >= their four edge neighbours.
#include <stdint.h>

#include "gateway_checks.h"
#include "local_maxima_stats.h"
#include "mex_api.h"
#include "trunc.h"

namespace {
const char* const kModule = "localMaximaStats";
}

MEXKIT_GATEWAY {
    // Check the arguments before anything is read or created.
    mexkit::requireInputs(kModule, nrhs, 2, "[m, n, s] = localMaximaStats(A, t)");
    mexkit::requireRealDoubleData(kModule, prhs[0], 1, "A");
    // The pages of an N-D array would otherwise be scanned as one wide matrix.
    mexkit::requireMatrix(kModule, prhs[0], 1, "A");
    mexkit::requireRealDouble(kModule, prhs[1], 2, "t");
    mexkit::requireNonEmpty(kModule, prhs[1], 2, "t");

    const double* a = mxGetPr(prhs[0]);
    const double threshold = mxGetPr(prhs[1])[0];
    const int32_t n = mexkit::lowInt32(mxGetN(prhs[0]));
    const int32_t m = mexkit::lowInt32(mxGetM(prhs[0]));

    int32_t count = 0;
    double sum = 0.0;
    getLocalMaxima(a, threshold, &count, &sum, n, m);
    const double mean = sum > 0 ? sum / static_cast<double>(count) : 0.0;

    // The host offers max(nlhs, 1) result slots: fill those, at most three,
    // in the order mean, count, sum.
    const double results[3] = {mean, static_cast<double>(count), sum};
    const int slots = nlhs < 1 ? 1 : (nlhs > 3 ? 3 : nlhs);
    for (int k = 0; k < slots; ++k) plhs[k] = mxCreateDoubleMatrix(1, 1, mxREAL);
    for (int k = 0; k < slots; ++k) mxGetPr(plhs[k])[0] = results[k];
}
