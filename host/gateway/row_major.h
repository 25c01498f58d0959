// Arguments kept in row-major (C) order by the host that holds them.
//
// MATLAB and Octave keep every array column-major, and there these calls are
// constants: rowMajorData gives nullptr and a gateway's row-major branch
// compiles to nothing. The Python host (MEXKIT_HOST_PYTHON, defined by the
// Python package's build) hands a C-ordered NumPy matrix to the gateway as it
// lies: a gateway with a row-major path reads it there and writes its result
// in the same order, where otherwise mxGetPr would first copy the whole
// argument into column-major order.
//
// rowMajorData(a) is not null only for an argument of real float64 elements
// held in C order over the dimensions mxGetDimensions gives (two or more):
// element (i, j) of an M x N matrix at i*N + j, element (i, j, k) of an
// M x N x K array at (i*N + j)*K + k. The memory may be read-only; a gateway
// reads it and never writes through it. A gateway that takes the row-major
// path must not call mxGetPr on that argument: that would make the
// column-major copy.
#ifndef MEXKIT_HOST_ROW_MAJOR_H
#define MEXKIT_HOST_ROW_MAJOR_H

#include <stddef.h>

#include "mex_api.h"

#if defined(MEXKIT_HOST_PYTHON)
extern "C" {
// Implemented by the Python host (python/src/python_host.cpp).
const double* mexkitRowMajorData(const mxArray* array);
// A zeroed rows x columns real double result whose data the gateway writes
// row by row (element (i, j) at i*columns + j); NumPy receives it C-ordered.
mxArray* mexkitCreateRowMajorMatrix(size_t rows, size_t columns);
// A zeroed real double result of the dimensions of array, C-ordered.
mxArray* mexkitCreateRowMajorSameShape(const mxArray* array);
}
#endif

namespace mexkit {

inline const double* rowMajorData(const mxArray* array) {
#if defined(MEXKIT_HOST_PYTHON)
    return mexkitRowMajorData(array);
#else
    (void)array;
    return nullptr;
#endif
}

// Only for a gateway on its row-major path (rowMajorData gave a pointer).
inline mxArray* createRowMajorMatrix(size_t rows, size_t columns) {
#if defined(MEXKIT_HOST_PYTHON)
    return mexkitCreateRowMajorMatrix(rows, columns);
#else
    (void)rows;
    (void)columns;
    return nullptr;
#endif
}

// Only on a row-major path: a result of the argument's dimensions, written in
// C order over them.
inline mxArray* createRowMajorSameShape(const mxArray* array) {
#if defined(MEXKIT_HOST_PYTHON)
    return mexkitCreateRowMajorSameShape(array);
#else
    (void)array;
    return nullptr;
#endif
}

}  // namespace mexkit

#endif
