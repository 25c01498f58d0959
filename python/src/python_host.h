// The Python host: the array and error calls the gateways make, over memory
// that NumPy owns (arguments) or that the caller hands to NumPy (results).
// No Python call is made here, so a gateway runs without the GIL.
#ifndef MEXKIT_PYTHON_HOST_H
#define MEXKIT_PYTHON_HOST_H

#include <cstddef>
#include <string>
#include <vector>

#include "mex_api.h"

// An argument or a result. Arguments point into a NumPy array's buffer
// (Fortran order, float64) or, for any other element type, carry no data:
// the gateways reject them before they read anything.
struct mxArray_tag {
    double* data = nullptr;
    std::vector<size_t> dims;  // at least two; trailing ones beyond two dropped
    mutable std::vector<int> dims32;  // mxGetDimensions' answer
    const char* className = "double";
    bool isDouble = true;
    bool complex = false;
    bool sparse = false;
};

namespace mexkit_python {

// What mexErrMsgIdAndTxt throws; caught where the gateway was called.
struct GatewayError {
    std::string id;
    std::string message;
};

// A result handed back by a call: its shape and the memory NumPy takes over
// (release it with std::free).
struct Result {
    std::vector<size_t> dims;
    double* data = nullptr;
};

using Entry = void (*)(int, mxArray**, int, const mxArray**);

// Calls a gateway with nlhs outputs on the given arguments. On success the
// results (max(nlhs, 1) slots, null where the gateway left a slot empty) are
// returned and owned by the caller; on an error every array and scratch block
// the call made is freed and GatewayError is thrown.
std::vector<Result> callGateway(Entry entry, int nlhs, const std::vector<const mxArray*>& args);

}  // namespace mexkit_python

#endif
