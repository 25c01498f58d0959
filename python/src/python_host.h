// The Python host: the array and error calls the gateways make, over memory
// that NumPy owns (arguments) or that the caller hands to NumPy (results).
// No Python call is made here, so a gateway runs without the GIL.
#ifndef MEXKIT_PYTHON_HOST_H
#define MEXKIT_PYTHON_HOST_H

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "mex_api.h"

namespace mexkit_python {

// The element types an argument may hold: float64 holds each of their values
// exactly (64-bit integers only up to 2**53, which the conversion checks).
enum class Element : unsigned char { f2, f4, f8, i1, i2, i4, i8, u1, u2, u4, u8 };

// Where an argument's elements lie in a NumPy buffer that the gateway cannot
// read as it is (another element type or byte order, another memory order,
// a misaligned or read-only buffer): NumPy's shape and byte strides.
struct Layout {
    const char* base = nullptr;
    Element element = Element::f8;
    bool swapped = false;  // the other byte order
    std::vector<ptrdiff_t> shape, strides;
    // The gateway reads at most the first `reads` elements (Fortran order) of
    // this argument: only they are converted. The caller sets it only where
    // the gateway's own checks guarantee that bound.
    size_t reads = SIZE_MAX;
};

// Writes the first min(reads, product of the shape) elements of layout into
// out as doubles in Fortran order. Cache-blocked: a C-ordered matrix is
// transposed tile by tile. Makes no Python call. Returns false when a 64-bit
// integer beyond 2**53 in magnitude was met (float64 cannot hold it exactly).
bool convertToFortran(const Layout& layout, double* out);

}  // namespace mexkit_python

// An argument or a result. An argument either points into a NumPy array's
// buffer (native float64, aligned, Fortran order, writeable), or carries
// the layout of its elements, converted into a block of its own at the first
// mxGetPr (after the gateway's checks, so a call they refuse copies nothing),
// or, for an element type the modules do not take, no data at all: the
// gateways reject it before they read anything.
struct mxArray_tag {
    mutable double* data = nullptr;
    std::vector<size_t> dims;  // at least two; trailing ones beyond two dropped
    mutable std::vector<int> dims32;  // mxGetDimensions' answer
    const char* className = "double";
    bool isDouble = true;
    bool complex = false;
    bool sparse = false;
    const mexkit_python::Layout* pending = nullptr;  // converted at the first mxGetPr
    mutable bool converted = false;  // data is that conversion's block (std::free)
    // A C-ordered 2-D float64 argument: its elements as they lie, for the
    // gateways' row-major paths (host/gateway/row_major.h); pending is then
    // set too, for a gateway that reads it through mxGetPr.
    const double* rowMajor = nullptr;
    bool rowMajorResult = false;  // a result the gateway writes row by row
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
    bool rowMajor = false;  // C order (two dimensions)
};

using Entry = void (*)(int, mxArray**, int, const mxArray**);

// The most results a call may ask for (every module gives at most three);
// more is refused before anything is allocated.
constexpr int kMaxResults = 64;

// Calls a gateway with nlhs outputs on the given arguments. On success the
// results (max(nlhs, 1) slots, null where the gateway left a slot empty) are
// returned and owned by the caller; on an error every array and scratch block
// the call made is freed and GatewayError is thrown. An nlhs outside
// 0 .. kMaxResults is refused (mexkit:tooManyOutputs) before anything is
// allocated. Arguments converted by the call keep their blocks (the caller
// frees them with releaseConversion).

std::vector<Result> callGateway(Entry entry, int nlhs, const std::vector<const mxArray*>& args);

// Frees the block an argument was converted into, if any; the next mxGetPr
// converts it again.
void releaseConversion(const mxArray* array);

}  // namespace mexkit_python

#endif
