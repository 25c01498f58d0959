// Halving a single-precision 2-D array with the binomial six-tap low-pass
// filter 1 5 10 10 5 1, one direction at a time. Host-free.
//
// Arrays are column-major: element (row r, column c) of an H x W array is at
// r + c*H. Pair sums of equal-weight taps are formed in single precision;
// everything else is double precision, rounded to single only when stored.
#ifndef MEXKIT_PYRAMID_REDUCE_H
#define MEXKIT_PYRAMID_REDUCE_H

#include <stdint.h>

#include "paths.h"

namespace mexkit::pyramid_reduce {

// destination[i] = source[i] rounded to single precision (nearest-even).
void double2float(const double* source, float* destination, int32_t count);
// destination[i] = source[i] widened exactly to double.
void float2double(const float* source, double* destination, int32_t count);

// Filters every row of the H x W source (H = rows, W = columns) and keeps
// every second position: the result is H x floor(W/2).
void lowPass6xDecX(const float* source, float* destination, int32_t columns, int32_t rows);
// Filters every column of the H x W source and keeps every second position:
// the result is floor(H/2) x W, columns without gaps.
void lowPass6yDecY(const float* source, float* destination, int32_t columns, int32_t rows);

// The whole reduction of an M x N double array (M = rows, N = columns, both
// at least 2) into floor(M/2) x floor(N/2) doubles: the same bits as
// double2float into single (M*N values), lowPass6xDecX into half (M x
// floor(N/2)), lowPass6yDecY into reduced (floor(M/2) x floor(N/2)) and
// float2double into output. The three buffers must have those sizes; they are
// working space, and on the fast path they do not end up holding those arrays
// (it goes one output column at a time, while the data is in cache).
void reduceArray(const double* input, int32_t rows, int32_t columns, float* single, float* half,
                 float* reduced, double* output);

// The same reduction of an M x N array stored row by row (element (r, c) at
// r*N + c), into floor(M/2) x floor(N/2) doubles stored row by row: the same
// bits as reduceArray gives for the column-major copy of the input, in the
// same positions of the matrix. In memory the input is the column-major
// N x M transpose, and the x pass of the matrix is the y pass of that
// transpose (and the y pass its x pass), which the two passes compute alike.
// The buffers are as for reduceArray.
void reduceArrayRowMajor(const double* input, int32_t rows, int32_t columns, float* single,
                         float* half, float* reduced, double* output);

// The literal scalar loops that define the results; the functions above give
// the same bits and may take a faster path.
namespace reference {
void double2float(const double* source, float* destination, int32_t count);
void float2double(const float* source, double* destination, int32_t count);
void lowPass6xDecX(const float* source, float* destination, int32_t columns, int32_t rows);
void lowPass6yDecY(const float* source, float* destination, int32_t columns, int32_t rows);
// The four steps above in turn, each over the whole array.
void reduceArray(const double* input, int32_t rows, int32_t columns, float* single, float* half,
                 float* reduced, double* output);
// The four steps of reduceArrayRowMajor in turn: double2float, lowPass6yDecY
// on the transpose, lowPass6xDecX, float2double.
void reduceArrayRowMajor(const double* input, int32_t rows, int32_t columns, float* single,
                         float* half, float* reduced, double* output);
}  // namespace reference

// Every path of each entry above. reduceArray: portable is the blocked
// order with the scalar kernels, AVX2 the blocked order with the vector
// kernels (arrays of fewer than 8 columns take the reference loops on both).
// The conversions and the passes have an AVX2 form and no portable one: the
// reference loops are their portable form.
using ToSingleFn = void (*)(const double* source, float* destination, int32_t count);
using ToDoubleFn = void (*)(const float* source, double* destination, int32_t count);
using PassFn = void (*)(const float* source, float* destination, int32_t columns, int32_t rows);
using ReduceFn = void (*)(const double* input, int32_t rows, int32_t columns, float* single,
                          float* half, float* reduced, double* output);
extern const mexkit::PathTable<ToSingleFn> double2floatPaths;
extern const mexkit::PathTable<ToDoubleFn> float2doublePaths;
extern const mexkit::PathTable<PassFn> lowPass6xDecXPaths;
extern const mexkit::PathTable<PassFn> lowPass6yDecYPaths;
extern const mexkit::PathTable<ReduceFn> reduceArrayPaths;
extern const mexkit::PathTable<ReduceFn> reduceArrayRowMajorPaths;

}  // namespace mexkit::pyramid_reduce

#endif
