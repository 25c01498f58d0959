// Pairwise weights of a vector's values, combined with an N x N array of base
// weights by one of four modes and written into a caller's array. Host-free.
//
// Arrays are column-major: element (row r, column c) of an N x N array is at
// r + c*N. For every element, in storage order (column c outer, row r inner),
// R(r, c) is formed from W(r, c), v[r] and v[c]:
//   mode 1  W(r, c) * v[r]
//   mode 2  W(r, c) * myabs(v[r] - v[c])
//   mode 3  W(r, c) * myabs(log(v[r] / v[c]))
//   mode 4  W(r, c) / (myabs(v[r] - v[c]) + 1e-12)
// with one rounding per operation in exactly that order and no guard against
// infinities or NaNs. A product of two NaNs gives the NaN of W(r, c), quieted
// (the hardware would otherwise pick either). Any other mode, or N <= 0,
// writes nothing.
#ifndef MEXKIT_PAIRWISE_WEIGHTS_H
#define MEXKIT_PAIRWISE_WEIGHTS_H

#include <stdint.h>

#include "paths.h"

namespace mexkit::pairwise_weights {

// x when 0 <= x, otherwise -x (the sign bit flipped): -0.0 comes back as -0.0
// and a NaN comes back with its sign bit flipped.
double myabs(double x);

// v holds N values (read), W and R N*N elements each (W read, R written).
// R may be the same array as W. Arrays that overlap in any other way behave
// as the element-by-element sequence of reads and writes above makes them.
void computePairwiseWeights(const double* v, const double* W, double* R, int32_t N,
                            int32_t mode);

// The same weights for W and R stored row by row (element (r, c) of each at
// r*N + c, where computePairwiseWeights has it at r + c*N), for a host that
// keeps its matrices in C order: R(r, c) comes from W(r, c), v[r] and v[c]
// by the same operations, v[r] on the left, so each position of the matrix
// gets the bits that computePairwiseWeights gives it for the column-major
// copies of W and R. In storage order, row r outer and column c inner. R may
// be the same array as W; any other overlap behaves as the element-by-element
// sequence of reads and writes in that order makes it.
void computePairwiseWeightsRowMajor(const double* v, const double* W, double* R, int32_t N,
                                    int32_t mode);

// Whether a call writes R: modes 1 to 4 with N > 0 fill R(1:N*N) and read
// nothing else of it; any other call leaves R as it is.
inline bool pairwiseWeightsWrites(int32_t N, int32_t mode) {
    return N > 0 && mode >= 1 && mode <= 4;
}

// The literal loop that defines the results: every input read from memory at
// the element that uses it, each result stored before the next element.
namespace reference {
void computePairwiseWeights(const double* v, const double* W, double* R, int32_t N,
                            int32_t mode);
// Row r outer, column c inner, element (r, c) at r*N + c.
void computePairwiseWeightsRowMajor(const double* v, const double* W, double* R, int32_t N,
                                    int32_t mode);
}  // namespace reference

// Every path of the computation. Both fast paths give the reference's bits
// for every input; where R overlaps v, or overlaps W without being W itself,
// they run the reference loop. Portable: plain C++ for any processor. AVX2:
// four elements of a column at a time. The row-major entry runs the same
// kernels along the rows (four elements of a row at a time), with v[r] the
// fixed operand of each row and v[c] the one that runs along it; mode 3 takes
// the vector log under the same conditions as the column-major entry.
using PairwiseFn = void (*)(const double* v, const double* W, double* R, int32_t N,
                            int32_t mode);
extern const mexkit::PathTable<PairwiseFn> computePairwiseWeightsPaths;
extern const mexkit::PathTable<PairwiseFn> computePairwiseWeightsRowMajorPaths;

namespace fast {
// True when R shares storage with v, or with W other than being exactly W.
bool needsReferenceOrder(const double* v, const double* W, const double* R, int32_t N);
}  // namespace fast

}  // namespace mexkit::pairwise_weights

#endif
