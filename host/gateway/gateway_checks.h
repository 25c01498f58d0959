// Argument checks shared by every gateway. Each check either returns or
// raises an error through the host with the id "<module>:<reason>" and a
// message that says what was passed and what was expected. Nothing with a
// destructor is alive when the host's error call runs: MATLAB leaves the
// gateway by a long jump.
//
// Reasons used by every module:
//   tooManyOutputs   more results asked for than the module gives
//   tooManyInputs    more input arguments than the module takes
//   notEnoughInputs  fewer input arguments than the call needs
//   notRealDouble    an argument that is not a real, full double array
//   notMatrix        an N-D array where a 2-D matrix is read
//   emptyArgument    an empty array where an element is read
//   tooLarge         more elements than 32-bit positions can address
//   tooShort         fewer elements than the call addresses
#ifndef MEXKIT_HOST_GATEWAY_CHECKS_H
#define MEXKIT_HOST_GATEWAY_CHECKS_H

#include <math.h>
#include <stdarg.h>
#include <stdint.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include "mex_api.h"

namespace mexkit {

// Largest element count that 32-bit signed positions can address.
constexpr size_t kMaxElements = 2147483647u;

#if defined(__GNUC__)
#define MEXKIT_PRINTF_FORMAT(f, a) [[gnu::format(MEXKIT_PRINTF_ARCHETYPE, f, a)]]
#else
#define MEXKIT_PRINTF_FORMAT(f, a)
#endif

[[noreturn]] MEXKIT_PRINTF_FORMAT(3, 4) inline void raiseError(const char* module, const char* reason, const char* format, ...) {
    char id[96];
    snprintf(id, sizeof id, "%s:%s", module, reason);
    char message[480];
    va_list args;
    va_start(args, format);
    vsnprintf(message, sizeof message, format, args);
    va_end(args);
    mexErrMsgIdAndTxt(id, "%s", message);
    abort();  // not reached: the host's error call does not return
}

// A short description of an argument for error messages, e.g.
// "a 3x4 complex single array" or "a 2x2x3 double array".
inline void describeArray(const mxArray* array, char* text, size_t size) {
    const int dims = static_cast<int>(mxGetNumberOfDimensions(array));
    const char* sparse = mxIsSparse(array) ? "sparse " : "";
    const char* complex = mxIsComplex(array) ? "complex " : "";
    if (dims > 2) {
        snprintf(text, size, "a %d-D %s%s%s array of %zu elements", dims, sparse, complex,
                 mxGetClassName(array), static_cast<size_t>(mxGetNumberOfElements(array)));
    } else {
        snprintf(text, size, "a %zux%zu %s%s%s array", static_cast<size_t>(mxGetM(array)),
                 static_cast<size_t>(mxGetN(array)), sparse, complex, mxGetClassName(array));
    }
}

inline void requireInputs(const char* module, int nrhs, int needed, const char* usage) {
    if (nrhs < needed) {
        raiseError(module, "notEnoughInputs",
                   "Expected %d input argument%s (%s), but got %d.", needed,
                   needed == 1 ? "" : "s", usage, nrhs);
    }
}

// The first check of every gateway: at most maxOutputs results asked for and
// needed .. maxInputs arguments passed. Asks the host nothing about the
// arguments, so a call turned away here has read, written and created
// nothing. nlhs = 0 (no result asked for) is always accepted.
inline void requireArgumentCounts(const char* module, int nlhs, int maxOutputs, int nrhs,
                                  int needed, int maxInputs, const char* usage) {
    if (nlhs > maxOutputs) {
        raiseError(module, "tooManyOutputs",
                   "Expected at most %d result%s (%s), but %d were asked for.", maxOutputs,
                   maxOutputs == 1 ? "" : "s", usage, nlhs);
    }
    if (nrhs > maxInputs) {
        raiseError(module, "tooManyInputs",
                   "Expected at most %d input argument%s (%s), but got %d.", maxInputs,
                   maxInputs == 1 ? "" : "s", usage, nrhs);
    }
    requireInputs(module, nrhs, needed, usage);
}

// A number as MATLAB and Octave print it in a message: NaN, Inf and -Inf by
// those names, anything else with %.17g (every bit shown) or, when short,
// with %g. Returns text.
inline const char* formatNumber(double x, char* text, size_t size, bool shortForm = false) {
    if (isnan(x)) {
        snprintf(text, size, "NaN");
    } else if (isinf(x)) {
        snprintf(text, size, "%s", x < 0 ? "-Inf" : "Inf");
    } else {
        snprintf(text, size, shortForm ? "%g" : "%.17g", x);
    }
    return text;
}

// What a user who passed an image should do instead: imread gives uint8 (or
// uint16) arrays, M x N x 3 for a colour picture. Empty for other arrays.
// oneChannel: the module reads a 2-D matrix, so a colour picture must be
// reduced to one channel too.
inline void describeImageHint(const mxArray* array, const char* name, bool oneChannel,
                              char* text, size_t size) {
    text[0] = '\0';
    const bool colour =
        mxGetNumberOfDimensions(array) == 3 && mxGetDimensions(array)[2] == 3;
    const char* cls = mxGetClassName(array);
    const bool integerImage = strcmp(cls, "uint8") == 0 || strcmp(cls, "uint16") == 0;
    if (integerImage && oneChannel && colour) {
        snprintf(text, size,
                 " For an image, convert it with double(%s) and pass one channel (%s(:, :, 1)) "
                 "or a grey image.",
                 name, name);
    } else if (integerImage) {
        snprintf(text, size, " For an image, convert it with double(%s).", name);
    } else if (oneChannel && colour) {
        snprintf(text, size, " For a colour image, pass one channel (%s(:, :, 1)) or a grey image.",
                 name);
    }
}

// position counts from 1, as the caller writes the arguments. matrix: the
// module reads the argument as a 2-D matrix (for the image hint only; the
// shape itself is requireMatrix's check).
inline void requireRealDouble(const char* module, const mxArray* array, int position,
                              const char* name, bool matrix = false) {
    if (!mxIsDouble(array) || mxIsComplex(array) || mxIsSparse(array)) {
        char got[128];
        describeArray(array, got, sizeof got);
        char hint[160];
        describeImageHint(array, name, matrix, hint, sizeof hint);
        raiseError(module, "notRealDouble",
                   "Argument %d (%s) must be a real, full double array, but it is %s.%s",
                   position, name, got, hint);
    }
}

inline void requireMatrix(const char* module, const mxArray* array, int position,
                          const char* name) {
    if (mxGetNumberOfDimensions(array) > 2) {
        char got[128];
        describeArray(array, got, sizeof got);
        char hint[160];
        describeImageHint(array, name, true, hint, sizeof hint);
        raiseError(module, "notMatrix", "Argument %d (%s) must be a 2-D matrix, but it is %s.%s",
                   position, name, got, hint);
    }
}

inline void requireNonEmpty(const char* module, const mxArray* array, int position,
                            const char* name) {
    if (mxGetNumberOfElements(array) == 0) {
        raiseError(module, "emptyArgument",
                   "Argument %d (%s) must hold at least one element, but it is empty.", position,
                   name);
    }
}

// Rejects arrays that 32-bit positions cannot address: 2^31 elements or
// more, or a row or column count of 2^31 or more (possible when empty).
inline void requireAddressable(const char* module, const mxArray* array, int position,
                               const char* name) {
    const size_t count = mxGetNumberOfElements(array);
    const size_t rows = mxGetM(array);
    const size_t columns = mxGetN(array);
    if (count > kMaxElements || rows > kMaxElements || columns > kMaxElements) {
        raiseError(module, "tooLarge",
                   "Argument %d (%s) is %zux%zu with %zu elements; at most %zu rows, columns and "
                   "elements are supported.",
                   position, name, rows, columns, count, kMaxElements);
    }
}

// needed is the number of elements the call will address; what says why.
inline void requireElements(const char* module, const mxArray* array, int position,
                            const char* name, int64_t needed, const char* what) {
    const size_t count = mxGetNumberOfElements(array);
    if (needed > 0 && count < static_cast<uint64_t>(needed)) {
        raiseError(module, "tooShort",
                   "Argument %d (%s) has %zu elements, but %s needs at least %lld.", position,
                   name, count, what, static_cast<long long>(needed));
    }
}

// The usual first check of an argument that holds data: a real, full double
// array that 32-bit positions can address.
inline void requireRealDoubleData(const char* module, const mxArray* array, int position,
                                  const char* name, bool matrix = false) {
    requireRealDouble(module, array, position, name, matrix);
    requireAddressable(module, array, position, name);
}

// A new real double array of source's shape, all of it +0: the result of a
// module's value form. Asks the host for the number of dimensions, then the
// dimensions, then creates the array, in that order.
inline mxArray* createSameShape(const mxArray* source) {
    const auto dimensions = mxGetNumberOfDimensions(source);
    const auto* sizes = mxGetDimensions(source);
    return mxCreateNumericArray(dimensions, sizes, mxDOUBLE_CLASS, mxREAL);
}

}  // namespace mexkit

#endif
