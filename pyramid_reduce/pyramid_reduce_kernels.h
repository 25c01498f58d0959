// The arithmetic of each output of the six-tap reduce filter, shared by the
// reference loops and the tails of the fast paths. Pair sums S(a, b) are
// single-precision additions; every other operation is double precision with
// one rounding each, in the grouping written here; divisions by 26 and 31 are
// true divisions.
//
// Every addition that can meet two NaNs goes through addInOrder with its
// operands in the order written here (u[a] before u[b], the left term of
// each sum first), so that a NaN output has the same sign and payload on
// every path. The products by the constants meet at most one NaN, and
// u1 + u1 has the same NaN on both sides.
#ifndef MEXKIT_PYRAMID_REDUCE_KERNELS_H
#define MEXKIT_PYRAMID_REDUCE_KERNELS_H

#include <stdint.h>

#include "ordered_arith.h"

namespace pyramid_kernels {

using mexkit::addInOrder;

inline double wide(float x) { return static_cast<double>(x); }

// Line of two samples: S(0, 1) * 0.5 in single precision.
inline float pairOf2(float u0, float u1) {
    const float s = addInOrder(u0, u1);
    return s * 0.5f;
}

// Line of three samples: kernel 1 2 1, in double, no pair sum.
inline float kernel3(float u0, float u1, float u2) {
    const double a = wide(u1);
    return static_cast<float>(addInOrder(addInOrder(a + a, wide(u0)), wide(u2)) * 0.25);
}

// Output 0 of a line of four or more: 10 10 5 1 over u0..u3, / 26.
inline float firstKernel(float u0, float u1, float u2, float u3) {
    const float s01 = addInOrder(u0, u1);
    return static_cast<float>(
        addInOrder(addInOrder(10.0 * wide(s01), 5.0 * wide(u2)), wide(u3)) / 26.0);
}

// Inner outputs: 1 5 10 10 5 1 over u0..u5, * 1/32.
inline float fullKernel(float u0, float u1, float u2, float u3, float u4, float u5) {
    const float s05 = addInOrder(u0, u5);
    const float s23 = addInOrder(u2, u3);
    const float s14 = addInOrder(u1, u4);
    return static_cast<float>(
        addInOrder(wide(s05), addInOrder(10.0 * wide(s23), 5.0 * wide(s14))) * 0.03125);
}

// Last output of an odd line: 1 5 10 10 5 over u0..u4 (u0 = u[L-5]), / 31.
inline float oddEndKernel(float u0, float u1, float u2, float u3, float u4) {
    const float s23 = addInOrder(u2, u3);
    const float s14 = addInOrder(u1, u4);
    return static_cast<float>(
        addInOrder(wide(u0), addInOrder(10.0 * wide(s23), 5.0 * wide(s14))) / 31.0);
}

// Last output of an even line: 1 5 10 10 over u0..u3 (u0 = u[L-4]), / 26.
inline float evenEndKernel(float u0, float u1, float u2, float u3) {
    const float s23 = addInOrder(u2, u3);
    return static_cast<float>(
        addInOrder(10.0 * wide(s23), addInOrder(5.0 * wide(u1), wide(u0))) / 26.0);
}

// Outputs k0 .. floor(L/2)-1 of a contiguous line u[0..L-1] of length L >= 4,
// 1 <= k0 <= floor(L/2)-1: the full outputs from k0 on, then the last one.
inline void filterLineFrom(const float* u, int32_t L, float* out, int32_t k0) {
    int32_t i = 2 * k0 - 2;
    for (; i < L - 5; i += 2) {
        out[i / 2 + 1] = fullKernel(u[i], u[i + 1], u[i + 2], u[i + 3], u[i + 4], u[i + 5]);
    }
    if (i == L - 5) {
        out[L / 2 - 1] = oddEndKernel(u[i], u[i + 1], u[i + 2], u[i + 3], u[i + 4]);
    } else {
        out[L / 2 - 1] = evenEndKernel(u[i], u[i + 1], u[i + 2], u[i + 3]);
    }
}

// One contiguous line u[0..L-1] of length L >= 2 into floor(L/2) outputs.
inline void filterLine(const float* u, int32_t L, float* out) {
    if (L == 2) {
        out[0] = pairOf2(u[0], u[1]);
        return;
    }
    if (L == 3) {
        out[0] = kernel3(u[0], u[1], u[2]);
        return;
    }
    out[0] = firstKernel(u[0], u[1], u[2], u[3]);
    filterLineFrom(u, L, out, 1);
}

}  // namespace pyramid_kernels

#endif
