// Call forms:
//   [m, n, s] = localMaximaStats(A, t)   mean, count and sum of the interior
//       elements of A that are >= t and >= their four edge neighbours; fewer
//       results may be asked for (m, or m and n), and with none the mean
//       fills the one slot the host offers (Octave's and MATLAB's ans).
//
// Host-call order. The argument checks come first and end before any data is
// read and before anything is created. Then mxGetPr(A), mxGetPr(t),
// mxGetN(A), mxGetM(A), the scan, one mxCreateDoubleMatrix per result slot,
// then one mxGetPr per slot as it is filled. A host that keeps A row by row
// (row_major.h) is asked for that data instead of mxGetPr(A), and the scan
// reads A there; the results are the same.
#include <stdint.h>

#include "gateway_checks.h"
#include "local_maxima_stats.h"
#include "mex_api.h"
#include "row_major.h"
#include "trunc.h"

namespace {
const char* const kModule = "localMaximaStats";
const mexkit::Argument kA{0, "A", "a"};
const mexkit::Argument kT{1, "t", "t"};
}

MEXKIT_GATEWAY {
    // Check the call before anything is read or created.
    mexkit::requireArgumentCounts(kModule, nlhs, 3, nrhs, 2, 2,
                                  "[m, n, s] = localMaximaStats(A, t)");
    mexkit::requireRealDoubleData(kModule, prhs[0], kA, true);
    // The pages of an N-D array would otherwise be scanned as one wide matrix.
    mexkit::requireMatrix(kModule, prhs[0], kA);
    mexkit::requireRealDouble(kModule, prhs[1], kT);
    mexkit::requireNonEmpty(kModule, prhs[1], kT);

    // A held row by row is scanned where it lies: mxGetPr would first copy
    // it into column-major order.
    const double* rowMajor = mexkit::rowMajorData(prhs[0]);
    const double* a = rowMajor != nullptr ? nullptr : mxGetPr(prhs[0]);
    const double threshold = mxGetPr(prhs[1])[0];
    const int32_t n = mexkit::lowInt32(mxGetN(prhs[0]));
    const int32_t m = mexkit::lowInt32(mxGetM(prhs[0]));

    int32_t count = 0;
    double sum = 0.0;
    if (rowMajor != nullptr) {
        mexkit::local_maxima_stats::getLocalMaximaRowMajor(rowMajor, threshold, &count, &sum, n,
                                                           m);
    } else {
        mexkit::local_maxima_stats::getLocalMaxima(a, threshold, &count, &sum, n, m);
    }
    const double mean = sum > 0 ? sum / static_cast<double>(count) : 0.0;

    // The host offers max(nlhs, 1) result slots, at most three after the
    // checks: fill them in the order mean, count, sum.
    const double results[3] = {mean, static_cast<double>(count), sum};
    const int slots = nlhs < 1 ? 1 : nlhs;
    for (int k = 0; k < slots; ++k) plhs[k] = mxCreateDoubleMatrix(1, 1, mxREAL);
    for (int k = 0; k < slots; ++k) mxGetPr(plhs[k])[0] = results[k];
}
