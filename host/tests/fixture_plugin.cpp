// A small plug-in that exercises the stand-in host itself. Built three times:
// with the normal version export, with a wrong version pair, and without one.
//
// Its behaviour is chosen by element 0 of its first argument:
//   1  take two scratch blocks and create a result, then raise fixture:failed
//   2  take two scratch blocks, free them, fill every offered result slot
//   3  take a scratch block and return without freeing it
//   4  take a scratch block, then ask the host for a -1 x 2 array
#include <stdint.h>

#include "gateway_checks.h"
#include "mex_api.h"

#if defined(FIXTURE_WRONG_VERSION)
extern "C" MEXKIT_EXPORT void mexfilerequiredapiversion(uint32_t* release, uint32_t* api) {
    *release = 0x2019b;
    *api = 0x08000000;
}
#endif

namespace {
const mexkit::Argument kAction{0, "action", "action"};
}

MEXKIT_GATEWAY {
    mexkit::requireInputs("fixture", nrhs, 1, "fixture(action)");
    mexkit::requireRealDouble("fixture", prhs[0], kAction);
    mexkit::requireNonEmpty("fixture", prhs[0], kAction);
    const double action = mxGetPr(prhs[0])[0];
    if (action == 1) {
        mxMalloc(16);
        mxMalloc(32);
        plhs[0] = mxCreateDoubleMatrix(2, 2, mxREAL);
        mexkit::raiseError("fixture", "failed", "Failed on purpose after %d allocations.", 2);
    } else if (action == 2) {
        void* a = mxMalloc(8);
        void* b = mxMalloc(24);
        mxFree(a);
        mxFree(b);
        const int slots = nlhs > 1 ? nlhs : 1;
        for (int i = 0; i < slots; ++i) {
            plhs[i] = mxCreateDoubleMatrix(1, 1, mxREAL);
            mxGetPr(plhs[i])[0] = i;
        }
    } else if (action == 3) {
        mxMalloc(8);
    } else if (action == 4) {
        mxMalloc(8);
        plhs[0] = mxCreateDoubleMatrix(-1, 2, mxREAL);
    }
}
