// The one header every gateway includes to talk to its host.
//
// Three builds share the same gateway sources:
//   MEXKIT_HOST_OCTAVE   Octave's own mex.h (mkoctfile / CMake Octave targets)
//   MEXKIT_HOST_MATLAB   MATLAB's own mex.h with the 32-bit array API (MX_COMPAT_32)
//   otherwise            the project's own declarations, resolved at load time
//                        against the stand-in host library (host/standin).
//
// Gateways call only the functions declared in the stand-in branch below, so a
// plug-in imports the same names from every host.
#ifndef MEXKIT_HOST_MEX_API_H
#define MEXKIT_HOST_MEX_API_H

#include <stddef.h>

#if defined(_WIN32)
#define MEXKIT_EXPORT __declspec(dllexport)
#else
#define MEXKIT_EXPORT __attribute__((visibility("default")))
#endif

// Format checking of printf-style messages. MinGW-w64 builds format with
// its own C99 printf (__USE_MINGW_ANSI_STDIO), which knows %zu; GCC calls that
// dialect gnu_printf there, and plain printf means the Microsoft one.
#if defined(__MINGW32__)
#define MEXKIT_PRINTF_ARCHETYPE gnu_printf
#else
#define MEXKIT_PRINTF_ARCHETYPE printf
#endif

#if defined(MEXKIT_HOST_OCTAVE)
#include <mex.h>
#elif defined(MEXKIT_HOST_MATLAB)
#ifndef MX_COMPAT_32
#define MX_COMPAT_32
#endif
#include <mex.h>
#else
// Stand-in host: the subset of the array library the modules use, with the
// names a plug-in of the 32-bit array API imports.
#ifdef __cplusplus
extern "C" {
#endif

typedef struct mxArray_tag mxArray;
typedef enum { mxREAL = 0, mxCOMPLEX = 1 } mxComplexity;
// The one array class the modules create.
typedef enum { mxDOUBLE_CLASS = 6 } mxClassID;

double* mxGetPr(const mxArray* array);
size_t mxGetM(const mxArray* array);
size_t mxGetN(const mxArray* array);
size_t mxGetNumberOfElements(const mxArray* array);
int mxGetNumberOfDimensions_700(const mxArray* array);
const int* mxGetDimensions_700(const mxArray* array);
bool mxIsDouble(const mxArray* array);
bool mxIsComplex(const mxArray* array);
bool mxIsSparse(const mxArray* array);
const char* mxGetClassName(const mxArray* array);
mxArray* mxCreateDoubleMatrix_700(int rows, int columns, mxComplexity complexity);
mxArray* mxCreateNumericArray_700(int dimensions, const int* sizes, mxClassID classId,
                                  mxComplexity complexity);
void* mxMalloc(size_t bytes);
void mxFree(void* pointer);
#if defined(__GNUC__)
__attribute__((noreturn, format(MEXKIT_PRINTF_ARCHETYPE, 2, 3)))
#endif
void mexErrMsgIdAndTxt(const char* id, const char* format, ...);
#if defined(__GNUC__)
__attribute__((format(MEXKIT_PRINTF_ARCHETYPE, 2, 3)))
#endif
void mexWarnMsgIdAndTxt(const char* id, const char* format, ...);

#ifdef __cplusplus
}
#endif

#define mxCreateDoubleMatrix mxCreateDoubleMatrix_700
#define mxGetNumberOfDimensions mxGetNumberOfDimensions_700
#define mxGetDimensions mxGetDimensions_700
#define mxCreateNumericArray mxCreateNumericArray_700
#endif

// Every gateway defines its entry with this line so that it is exported even
// when the rest of the plug-in is built with hidden visibility.
#define MEXKIT_GATEWAY                                                             \
    extern "C" MEXKIT_EXPORT void mexFunction(int nlhs, mxArray* plhs[], int nrhs, \
                                              const mxArray* prhs[])

#endif
