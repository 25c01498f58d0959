// Conversions shared by the computations and the gateways. Host-free.
#ifndef MEXKIT_HOST_TRUNC_H
#define MEXKIT_HOST_TRUNC_H

#include <stddef.h>
#include <stdint.h>

namespace mexkit {

// Truncates a double toward zero to a 32-bit signed count. NaN, the
// infinities and every value whose truncation falls outside the int32 range
// give INT32_MIN. The range test comes first, so the cast never sees a value
// it cannot represent.
inline int32_t truncToInt32(double x) {
    if (x > -2147483649.0 && x < 2147483648.0) {
        return static_cast<int32_t>(x);
    }
    return INT32_MIN;
}

// The low 32 bits of a host count, read as a signed (two's complement) int.
inline int32_t lowInt32(size_t count) {
    const uint32_t low = static_cast<uint32_t>(count);
    if (low <= 0x7fffffffu) {
        return static_cast<int32_t>(low);
    }
    return static_cast<int32_t>(low - 0x80000000u) + INT32_MIN;
}

}  // namespace mexkit

#endif
