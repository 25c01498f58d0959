// Call forms (N = rows of v):
//   R = pairwiseWeights(v, W, R0, mode)   the N x N pairwise weights of v and
//       W by the chosen mode, in a new array R of R0's shape: a copy of R0
//       with its first N*N elements replaced, all of it left as R0 holds it
//       when N is 0 or the mode writes nothing. R0 is not touched; v and W
//       are read as passed, even when one of them is the same array as R0.
//   pairwiseWeights(v, W, R, mode)        the same weights written in place
//       into R's own storage; no result.
//
// Host-call order. The argument checks come first and end before any data is
// read or written and before anything is created. With no result asked for,
// the first such call of the plug-in's life then raises the warning
// pairwiseWeights:inPlace (mexWarnMsgIdAndTxt). Then, with one result:
// mxGetNumberOfDimensions(R0), mxGetDimensions(R0), mxCreateNumericArray (R),
// mxGetNumberOfElements(R0), mxGetPr(R0), mxGetPr(R). Then, in both forms:
// mxGetPr(v), mxGetM(v), mxGetPr(W), mxGetPr of the array written (the new R,
// or the caller's R in place), mxGetPr(mode); with one result, the elements
// of R0 that the weights do not write are copied into R; then the weights.
//
// A host that keeps matrices in C order (the Python package) may hand W and
// R0 over as they lie (host/gateway/row_major.h). When both are, and both are
// exactly N x N, the value form reads them there and makes R in C order too:
// after the checks, mxGetNumberOfDimensions, mxGetM and mxGetN of W and R0,
// then R (C order, R0's shape) and mxGetPr(R), mxGetPr(v), mxGetM(v),
// mxGetPr(mode), and the weights computed row by row (or R0 copied, for a
// mode that writes nothing), with no mxGetPr of W or R0. Every other call
// (W or R0 in column-major order or of another shape, the in-place form, N
// = 0) is as above.
#include <stdint.h>

#include <atomic>
#include <string.h>

#include "gateway_checks.h"
#include "mex_api.h"
#include "pairwise_weights.h"
#include "row_major.h"
#include "trunc.h"

using namespace mexkit::pairwise_weights;

namespace {
const char* const kModule = "pairwiseWeights";
const mexkit::Argument kV{0, "v", "v"};
const mexkit::Argument kW{1, "W", "w"};
const mexkit::Argument kR{2, "R", "r0"};   // the in-place form's name
const mexkit::Argument kR0{2, "R0", "r0"};  // the value form's
const mexkit::Argument kMode{3, "mode", "mode"};

// Largest order whose square still fits 32-bit signed positions:
// 46340^2 < 2^31 <= 46341^2.
constexpr size_t kMaxOrder = 46340;

// Whether this load of the plug-in has shown the in-place warning: the one
// value kept from one call to the next.
std::atomic<bool> g_inPlaceWarned{false};

// The C-ordered data of an argument that is exactly order x order (two
// dimensions), or nullptr.
const double* rowMajorSquare(const mxArray* array, size_t order) {
    const double* data = mexkit::rowMajorData(array);
    if (data == nullptr || mxGetNumberOfDimensions(array) != 2) return nullptr;
    return mxGetM(array) == order && mxGetN(array) == order ? data : nullptr;
}
}  // namespace

MEXKIT_GATEWAY {
    // Check the call before anything is read, written or created: the
    // caller's third array is either left alone or fully computed.
    mexkit::requireArgumentCounts(kModule, nlhs, 1, nrhs, 4, 4,
                                  "R = pairwiseWeights(v, W, R0, mode) or "
                                  "pairwiseWeights(v, W, R, mode)");
    mexkit::requireRealDouble(kModule, prhs[0], kV);
    mexkit::requireRealDouble(kModule, prhs[1], kW);
    mexkit::requireRealDouble(kModule, prhs[2], kR);
    mexkit::requireRealDouble(kModule, prhs[3], kMode);
    const size_t order = mxGetM(prhs[0]);
    if (order > kMaxOrder) {
        char label[64];
        mexkit::raiseError(kModule, "tooLarge",
                           "%s has %zu rows, so %s and %s would be %zux%zu; at most %zu rows are "
                           "supported (N*N below %s).",
                           mexkit::labelOf(kV, label, sizeof label), order, mexkit::nameOf(kW),
                           mexkit::nameOf(kR), order, order, kMaxOrder, mexkit::kTwoTo31);
    }
    if (order > 0) {
        const int64_t n = static_cast<int64_t>(order);
        mexkit::requireElements(kModule, prhs[0], kV, n, "one value per row of v");
        const char* const square = mexkit::kPythonMessages ? "an N x N array with N = len(v)"
                                                           : "an N x N array with N = rows of v";
        mexkit::requireElements(kModule, prhs[1], kW, n * n, square);
        mexkit::requireElements(kModule, prhs[2], kR, n * n, square);
        mexkit::requireNonEmpty(kModule, prhs[3], kMode);
    }
    // The result is a whole copy of R0, tail included.
    if (nlhs == 1) mexkit::requireAddressable(kModule, prhs[2], kR0);

    if (nlhs == 0) {
        mexkit::warnInPlaceOnce(
            g_inPlaceWarned, kModule,
            "With no result asked for, the weights are written into the storage of "
            "argument 3 (R): every variable that shares that storage (a copy made by B = R, "
            "a literal assigned to R) changes too. R = pairwiseWeights(v, W, R0, mode) returns "
            "a new array and leaves R0 as it is. Shown once per session; "
            "warning('off', 'pairwiseWeights:inPlace') turns it off.");
    }

    // The value form on W and R0 both kept in C order and N x N: read where
    // they lie, R written in C order.
    if (nlhs == 1 && order > 0) {
        const double* rowW = rowMajorSquare(prhs[1], order);
        const double* rowR0 = rowW != nullptr ? rowMajorSquare(prhs[2], order) : nullptr;
        if (rowR0 != nullptr) {
            plhs[0] = mexkit::createRowMajorSameShape(prhs[2]);
            double* out = mxGetPr(plhs[0]);
            const double* v = mxGetPr(prhs[0]);
            const int32_t N = mexkit::lowInt32(mxGetM(prhs[0]));
            const int32_t mode = mexkit::truncToInt32(mxGetPr(prhs[3])[0]);
            if (pairwiseWeightsWrites(N, mode)) {
                computePairwiseWeightsRowMajor(v, rowW, out, N, mode);
            } else {
                memcpy(out, rowR0, order * order * sizeof(double));
            }
            return;
        }
    }

    const double* r0 = nullptr;
    double* r = nullptr;
    size_t count = 0;
    if (nlhs == 1) {
        plhs[0] = mexkit::createSameShape(prhs[2]);
        count = mxGetNumberOfElements(prhs[2]);
        r0 = mxGetPr(prhs[2]);
        r = mxGetPr(plhs[0]);
    }

    const double* v = mxGetPr(prhs[0]);
    const int32_t N = mexkit::lowInt32(mxGetM(prhs[0]));
    const double* W = mxGetPr(prhs[1]);
    double* R = mxGetPr(nlhs == 1 ? plhs[0] : prhs[2]);
    const double* modeValue = mxGetPr(prhs[3]);
    const int32_t mode = N > 0 ? mexkit::truncToInt32(modeValue[0]) : 0;
    if (nlhs == 1) {
        // The new R holds what the weights do not write, copied from R0: the
        // tail past N*N, or all of it when nothing is written.
        const size_t written =
            pairwiseWeightsWrites(N, mode) ? static_cast<size_t>(N) * static_cast<size_t>(N) : 0;
        if (count > written) memcpy(r + written, r0 + written, (count - written) * sizeof(double));
    }
    if (N <= 0) return;
    computePairwiseWeights(v, W, R, N, mode);
}
