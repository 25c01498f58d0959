#include "pack_map_stack.h"

#include <stddef.h>
#include <string.h>

#include "cpu_dispatch.h"
#include "trunc.h"

#if MEXKIT_HAVE_AVX2_PATH
#include <immintrin.h>
#endif

using mexkit::truncToInt32;

int32_t packedLength(const double* table, int32_t K) {
    if (K <= 0) return 0;
    // Unsigned addition wraps where 32-bit signed addition would be undefined;
    // for totals below 2^31 (all the gateway lets through) the two agree.
    uint32_t total = 0;
    for (int32_t k = 0; k < K; ++k) {
        const double product = table[k] * table[static_cast<ptrdiff_t>(K) + k];
        total += static_cast<uint32_t>(truncToInt32(product));
    }
    return mexkit::lowInt32(total);
}

namespace {

using CopyRun = void (*)(double* out, const double* in, int32_t count);

void copyRunMemcpy(double* out, const double* in, int32_t count) {
    memcpy(out, in, static_cast<size_t>(count) * sizeof(double));
}

#if MEXKIT_HAVE_AVX2_PATH
// Moves count doubles 16 at a time through 256-bit registers, then 4 at a
// time, then one by one. Loads and stores move bits; nothing is computed.
MEXKIT_TARGET_AVX2 void copyRunAvx2(double* out, const double* in, int32_t count) {
    int32_t i = 0;
    for (; i + 16 <= count; i += 16) {
        const __m256d a = _mm256_loadu_pd(in + i);
        const __m256d b = _mm256_loadu_pd(in + i + 4);
        const __m256d c = _mm256_loadu_pd(in + i + 8);
        const __m256d d = _mm256_loadu_pd(in + i + 12);
        _mm256_storeu_pd(out + i, a);
        _mm256_storeu_pd(out + i + 4, b);
        _mm256_storeu_pd(out + i + 8, c);
        _mm256_storeu_pd(out + i + 12, d);
    }
    for (; i + 4 <= count; i += 4) _mm256_storeu_pd(out + i, _mm256_loadu_pd(in + i));
    for (; i < count; ++i) out[i] = in[i];
}
#endif

// The copy itself, with the column run moved by copy.
void packWith(CopyRun copy, const double* stack, const double* table, int32_t K,
              double* packed) {
    if (K <= 0) return;
    const double* rowCounts = table;
    const double* columnCounts = table + K;
    // Offsets are formed in 64 bits: for the stacks the gateway accepts they
    // equal the 32-bit offsets, and no count can overflow them.
    const ptrdiff_t R0 = truncToInt32(rowCounts[0]);
    const ptrdiff_t C0 = truncToInt32(columnCounts[0]);
    const ptrdiff_t S = R0 * C0;
    double* out = packed;
    for (int32_t k = 0; k < K; ++k) {
        const int32_t r = truncToInt32(rowCounts[k]);
        const int32_t c = truncToInt32(columnCounts[k]);
        if (c <= 0 || r <= 0) continue;
        const double* block = stack + k * S;
        // Each column is one contiguous run in the stack and in the result.
        for (int32_t j = 0; j < c; ++j) {
            copy(out, block + j * R0, r);
            out += r;
        }
    }
}

}  // namespace

namespace pack_reference {

void packMaps(const double* stack, const double* table, int32_t K, double* packed) {
    packWith(copyRunMemcpy, stack, table, K, packed);
}

}  // namespace pack_reference

void packMaps(const double* stack, const double* table, int32_t K, double* packed) {
#if MEXKIT_HAVE_AVX2_PATH
    if (mexkit::useAvx2()) {
        packWith(copyRunAvx2, stack, table, K, packed);
        return;
    }
#endif
    pack_reference::packMaps(stack, table, K, packed);
}
