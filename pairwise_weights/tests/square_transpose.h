// The transpose of an N x N matrix held in a vector: the same matrix in the
// other storage order (column-major to row-major and back).
#ifndef MEXKIT_PAIRWISE_WEIGHTS_SQUARE_TRANSPOSE_H
#define MEXKIT_PAIRWISE_WEIGHTS_SQUARE_TRANSPOSE_H

#include <stddef.h>
#include <stdint.h>

#include <vector>

namespace mexkit_test {

// The first N*N elements of a, transposed.
inline std::vector<double> transposedSquare(const double* a, int32_t N) {
    const size_t n = static_cast<size_t>(N);
    std::vector<double> t(n * n);
    for (size_t i = 0; i < n; ++i) {
        for (size_t j = 0; j < n; ++j) t[j * n + i] = a[i * n + j];
    }
    return t;
}

inline std::vector<double> transposedSquare(const std::vector<double>& a, int32_t N) {
    return transposedSquare(a.data(), N);
}

}  // namespace mexkit_test

#endif
