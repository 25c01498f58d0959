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

#include <atomic>

#include "mex_api.h"
#if defined(MEXKIT_HOST_OCTAVE)
#include <octave/version.h>
#endif

namespace mexkit {

// Largest element count that 32-bit signed positions can address.
constexpr size_t kMaxElements = 2147483647u;

// The terms of the messages are the host's, fixed when the gateway is
// compiled for it:
//   MATLAB, Octave and the stand-in host (the default): "Argument 3 (R)",
//     rows, maps and targets counted from 1, hints such as double(A) and
//     A(:, :, 1), MATLAB's class names.
//   Python (MEXKIT_MESSAGES_PYTHON, defined by the Python package's build,
//     python/mexkit_build.py, which compiles the gateway sources into its
//     extension): "Argument 'r0'" by the Python parameter name, counts from 0
//     as the docstrings count, NumPy's hints (np.asarray(a, dtype=np.float64),
//     a[:, :, 0]) and the NumPy dtype names that the Python host reports as
//     class names.
// A compile-time choice, so a MATLAB or Octave plug-in imports nothing for
// it. The two forms live in differently named inline namespaces, so that a
// program that links both kinds of gateway object keeps them apart.
#if defined(MEXKIT_MESSAGES_PYTHON)
#define MEXKIT_MESSAGES_NAMESPACE python_messages
#else
#define MEXKIT_MESSAGES_NAMESPACE host_messages
#endif
inline namespace MEXKIT_MESSAGES_NAMESPACE {

#if defined(MEXKIT_MESSAGES_PYTHON)
constexpr bool kPythonMessages = true;
#else
constexpr bool kPythonMessages = false;
#endif
// The number of the first row, column, map, table row or target in a message.
constexpr int kFirst = kPythonMessages ? 0 : 1;
// 2^31 as the user writes it.
constexpr const char* kTwoTo31 = kPythonMessages ? "2**31" : "2^31";

// One argument of a call as the messages name it: its place among the
// arguments (from 0) and its name in MATLAB's and in Python's terms.
struct Argument {
    int index;
    const char* matlab;
    const char* python;
};

inline const char* nameOf(const Argument& argument) {
    return kPythonMessages ? argument.python : argument.matlab;
}

// "Argument 3 (R)" or, for Python, "Argument 'r0'". Returns text.
inline const char* labelOf(const Argument& argument, char* text, size_t size) {
    if constexpr (kPythonMessages) {
        snprintf(text, size, "Argument '%s'", argument.python);
    } else {
        snprintf(text, size, "Argument %d (%s)", argument.index + 1, argument.matlab);
    }
    return text;
}

// "" for one, "s" for any other count: "1 row", "2 rows", "0 elements".
inline const char* plural(long long count) { return count == 1 ? "" : "s"; }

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
// "a 3x4 complex single array" or "a 2x2x3 double array"; for Python
// "a 3x4 array of dtype complex64".
inline void describeArray(const mxArray* array, char* text, size_t size) {
    const int dims = static_cast<int>(mxGetNumberOfDimensions(array));
    const size_t count = static_cast<size_t>(mxGetNumberOfElements(array));
    if constexpr (kPythonMessages) {
        if (dims > 2) {
            snprintf(text, size, "a %d-D array of dtype %s with %zu element%s", dims,
                     mxGetClassName(array), count, plural(static_cast<long long>(count)));
        } else {
            snprintf(text, size, "a %zux%zu array of dtype %s", static_cast<size_t>(mxGetM(array)),
                     static_cast<size_t>(mxGetN(array)), mxGetClassName(array));
        }
        return;
    }
    const char* sparse = mxIsSparse(array) ? "sparse " : "";
    const char* complex = mxIsComplex(array) ? "complex " : "";
    if (dims > 2) {
        snprintf(text, size, "a %d-D %s%s%s array of %zu element%s", dims, sparse, complex,
                 mxGetClassName(array), count, plural(static_cast<long long>(count)));
    } else {
        snprintf(text, size, "a %zux%zu %s%s%s array", static_cast<size_t>(mxGetM(array)),
                 static_cast<size_t>(mxGetN(array)), sparse, complex, mxGetClassName(array));
    }
}

inline void requireInputs(const char* module, int nrhs, int needed, const char* usage) {
    if (nrhs < needed) {
        raiseError(module, "notEnoughInputs",
                   "Expected %d input argument%s (%s), but got %d.", needed,
                   plural(needed), usage, nrhs);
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
                   plural(maxOutputs), usage, nlhs);
    }
    if (nrhs > maxInputs) {
        raiseError(module, "tooManyInputs",
                   "Expected at most %d input argument%s (%s), but got %d.", maxInputs,
                   plural(maxInputs), usage, nrhs);
    }
    requireInputs(module, nrhs, needed, usage);
}

// A number as the host prints it in a message. MATLAB and Octave: NaN, Inf
// and -Inf by those names, anything else with %.17g (every bit shown) or,
// when short, with %g. Python: nan, inf and -inf, and the shortest digits
// that read back as the same double (as repr prints it), or %g when short.
// Returns text.
inline const char* formatNumber(double x, char* text, size_t size, bool shortForm = false) {
    if (isnan(x)) {
        snprintf(text, size, kPythonMessages ? "nan" : "NaN");
    } else if (isinf(x)) {
        snprintf(text, size, "%s", kPythonMessages ? (x < 0 ? "-inf" : "inf")
                                                   : (x < 0 ? "-Inf" : "Inf"));
    } else if (shortForm) {
        snprintf(text, size, "%g", x);
    } else if constexpr (kPythonMessages) {
        for (int digits = 1; digits <= 17; ++digits) {
            snprintf(text, size, "%.*g", digits, x);
            if (strtod(text, nullptr) == x) break;
        }
    } else {
        snprintf(text, size, "%.17g", x);
    }
    return text;
}

// True for the element types that hold numbers or truth values other than
// double, which a conversion to double makes acceptable: MATLAB's int8 ..
// uint64, single and logical; NumPy's int*, uint*, float* (float64 is double)
// and bool.
inline bool convertsToDouble(const char* cls) {
    if constexpr (kPythonMessages) {
        return strncmp(cls, "int", 3) == 0 || strncmp(cls, "uint", 4) == 0 ||
               strncmp(cls, "float", 5) == 0 || strcmp(cls, "bool") == 0;
    }
    static const char* const kClasses[] = {"int8",  "uint8",  "int16", "uint16",
                                           "int32", "uint32", "int64", "uint64",
                                           "single", "logical"};
    for (const char* known : kClasses) {
        if (strcmp(cls, known) == 0) return true;
    }
    return false;
}

// What to do with an argument that is not a real double array, or is a
// colour picture where one channel is read: convert it (imread gives uint8 or
// uint16 arrays, M x N x 3 for a colour picture), pass one channel, or (in
// Python) pass the real part. Empty when there is nothing to suggest.
// oneChannel: the module reads a 2-D matrix, so a colour picture must be
// reduced to one channel too.
inline void describeConversionHint(const mxArray* array, const char* name, bool oneChannel,
                                   char* text, size_t size) {
    text[0] = '\0';
    const bool colour =
        oneChannel && mxGetNumberOfDimensions(array) == 3 && mxGetDimensions(array)[2] == 3;
    const char* cls = mxGetClassName(array);
    char channel[48];
    char convert[80];
    if constexpr (kPythonMessages) {
        snprintf(channel, sizeof channel, "%s[:, :, 0]", name);
        snprintf(convert, sizeof convert, "np.asarray(%s, dtype=np.float64)", name);
        if (mxIsComplex(array)) {
            snprintf(text, size, " Pass its real part (np.real(%s)) if that is what is meant.",
                     name);
            return;
        }
    } else {
        snprintf(channel, sizeof channel, "%s(:, :, 1)", name);
        snprintf(convert, sizeof convert, "double(%s)", name);
        if (mxIsComplex(array)) return;
    }
    const bool image = strcmp(cls, "uint8") == 0 || strcmp(cls, "uint16") == 0;
    const bool numeric = !mxIsDouble(array) && !mxIsSparse(array) && convertsToDouble(cls);
    const char* opening = image ? " For an image, convert" : " Convert";
    if (numeric && colour) {
        snprintf(text, size, "%s it with %s and pass one channel (%s) or a grey image.", opening,
                 convert, channel);
    } else if (numeric) {
        snprintf(text, size, "%s it with %s.", opening, convert);
    } else if (colour) {
        snprintf(text, size, " For a colour image, pass one channel (%s) or a grey image.",
                 channel);
    }
}

// matrix: the module reads the argument as a 2-D matrix (for the hint only;
// the shape itself is requireMatrix's check).
// Raises module:id with "<argument> must be <expected>, but it is <what it
// is>.<how to convert it>".
[[noreturn]] inline void raiseWrongKind(const char* module, const char* id, const mxArray* array,
                           const Argument& argument, bool matrix, const char* expected) {
    char label[64];
    char got[128];
    describeArray(array, got, sizeof got);
    char hint[256];
    describeConversionHint(array, nameOf(argument), matrix, hint, sizeof hint);
    raiseError(module, id, "%s must be %s, but it is %s.%s", labelOf(argument, label, sizeof label),
               expected, got, hint);
}

inline void requireRealDouble(const char* module, const mxArray* array, const Argument& argument,
                              bool matrix = false) {
    if (!mxIsDouble(array) || mxIsComplex(array) || mxIsSparse(array)) {
        raiseWrongKind(module, "notRealDouble", array, argument, matrix,
                       kPythonMessages ? "a real float64 array" : "a real, full double array");
    }
}

inline void requireMatrix(const char* module, const mxArray* array, const Argument& argument) {
    if (mxGetNumberOfDimensions(array) > 2) {
        raiseWrongKind(module, "notMatrix", array, argument, true,
                       kPythonMessages ? "a 2-D array" : "a 2-D matrix");
    }
}

inline void requireNonEmpty(const char* module, const mxArray* array, const Argument& argument) {
    if (mxGetNumberOfElements(array) == 0) {
        char label[64];
        raiseError(module, "emptyArgument",
                   "%s must hold at least one element, but it is empty.",
                   labelOf(argument, label, sizeof label));
    }
}

// Rejects arrays that 32-bit positions cannot address: 2^31 elements or
// more, or a row or column count of 2^31 or more (possible when empty).
inline void requireAddressable(const char* module, const mxArray* array,
                               const Argument& argument) {
    const size_t count = mxGetNumberOfElements(array);
    const size_t rows = mxGetM(array);
    const size_t columns = mxGetN(array);
    if (count > kMaxElements || rows > kMaxElements || columns > kMaxElements) {
        char label[64];
        raiseError(module, "tooLarge",
                   "%s is %zux%zu with %zu elements; at most %zu rows, columns and "
                   "elements are supported.",
                   labelOf(argument, label, sizeof label), rows, columns, count, kMaxElements);
    }
}

// needed is the number of elements the call will address; what says why.
inline void requireElements(const char* module, const mxArray* array, const Argument& argument,
                            int64_t needed, const char* what) {
    const size_t count = mxGetNumberOfElements(array);
    if (needed > 0 && count < static_cast<uint64_t>(needed)) {
        char label[64];
        raiseError(module, "tooShort", "%s has %zu element%s, but %s needs at least %lld.",
                   labelOf(argument, label, sizeof label), count,
                   plural(static_cast<long long>(count)), what, static_cast<long long>(needed));
    }
}

// The usual first check of an argument that holds data: a real, full double
// array that 32-bit positions can address.
inline void requireRealDoubleData(const char* module, const mxArray* array,
                                  const Argument& argument, bool matrix = false) {
    requireRealDouble(module, array, argument, matrix);
    requireAddressable(module, array, argument);
}

#if defined(MEXKIT_HOST_OCTAVE) && OCTAVE_MAJOR_VERSION < 11
// Octave before version 11 copies every array a plug-in creates with mxCreate*
// once more as the call returns; an array its own zeros makes goes back as
// it is. From this many elements on (256 KiB), the value forms therefore ask
// Octave's builtin zeros for their result, which makes B = normalizeColumns(A)
// cost what B = A; B(1) = B(1); normalizeColumns(B) costs.
constexpr size_t kHostZerosFrom = 32768;

// The builtin zeros of that shape, or nullptr when the host gives anything
// but a real double array of exactly that shape (then the caller creates its
// own). An error of zeros (out of memory) ends the call, as mxCreate* would.
inline mxArray* hostZeros(mwSize dimensions, const mwSize* sizes) {
    mxArray* args[2] = {mxCreateString("zeros"), mxCreateDoubleMatrix(1, dimensions, mxREAL)};
    double* shape = mxGetPr(args[1]);
    for (mwSize k = 0; k < dimensions; ++k) shape[k] = static_cast<double>(sizes[k]);
    mxArray* result = nullptr;
    const int failed = mexCallMATLAB(1, &result, 2, args, "builtin");
    mxDestroyArray(args[0]);
    mxDestroyArray(args[1]);
    if (failed != 0 || result == nullptr) return nullptr;
    bool fits = mxIsDouble(result) && !mxIsComplex(result) && !mxIsSparse(result) &&
                mxGetNumberOfDimensions(result) == dimensions && mxGetPr(result) != nullptr;
    for (mwSize k = 0; fits && k < dimensions; ++k) fits = mxGetDimensions(result)[k] == sizes[k];
    if (fits) return result;
    mxDestroyArray(result);
    return nullptr;
}
#endif

// A new real double array of source's shape, all of it +0: the result of a
// module's value form. Asks the host for the number of dimensions, then the
// dimensions, then creates the array, in that order (in Octave before 11, a
// large one through the host's zeros).
inline mxArray* createSameShape(const mxArray* source) {
    const auto dimensions = mxGetNumberOfDimensions(source);
    const auto* sizes = mxGetDimensions(source);
#if defined(MEXKIT_HOST_OCTAVE) && OCTAVE_MAJOR_VERSION < 11
    if (mxGetNumberOfElements(source) >= kHostZerosFrom) {
        if (mxArray* zeros = hostZeros(dimensions, sizes)) return zeros;
    }
#endif
    return mxCreateNumericArray(dimensions, sizes, mxDOUBLE_CLASS, mxREAL);
}

// The warning of a module's in-place form, raised on its first call after the
// plug-in was loaded: the gateway keeps shown, a flag of its own file, so the
// warning comes again only after the plug-in has been cleared. The host shows
// it with the id "<module>:inPlace", which warning('off', id) silences. It is
// raised after the argument checks and before anything is written, so a user
// who turns it into an error gets the argument back unchanged.
// shown is atomic because a host may run gateways on several threads at once
// (the Python package, the stand-in's tests): the warning still comes once.
inline void warnInPlaceOnce(std::atomic<bool>& shown, const char* module, const char* message) {
    if (shown.exchange(true, std::memory_order_relaxed)) return;
    char id[96];
    snprintf(id, sizeof id, "%s:inPlace", module);
    mexWarnMsgIdAndTxt(id, "%s", message);
}

}  // inline namespace MEXKIT_MESSAGES_NAMESPACE
}  // namespace mexkit

#endif
