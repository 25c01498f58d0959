#include "pack_map_stack.h"

#include <stddef.h>
#include <string.h>

#include "trunc.h"

namespace mexkit::pack_map_stack {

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

// Calls move(out, in, count) for every column run of every valid region, in
// packed order, with out advancing by count each time.
template <typename Move>
void forEachRun(const double* stack, const double* table, int32_t K, double* packed, Move move) {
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
            move(out, block + j * R0, static_cast<size_t>(r));
            out += r;
        }
    }
}

}  // namespace

namespace reference {

void packMaps(const double* stack, const double* table, int32_t K, double* packed) {
    forEachRun(stack, table, K, packed, [](double* out, const double* in, size_t count) {
        memcpy(out, in, count * sizeof(double));
    });
}

}  // namespace reference

namespace {

void packMapsPortable(const double* stack, const double* table, int32_t K, double* packed) {
    // Output runs always follow each other; a run that also starts where the
    // pending one ends in the stack joins it. Overlapping runs (maps taller
    // than the first) never start exactly there, so they stay apart.
    double* pendingOut = packed;
    const double* pendingIn = nullptr;
    size_t pendingCount = 0;
    forEachRun(stack, table, K, packed, [&](double* out, const double* in, size_t count) {
        if (pendingCount > 0 && in == pendingIn + pendingCount) {
            pendingCount += count;
            return;
        }
        if (pendingCount > 0) memcpy(pendingOut, pendingIn, pendingCount * sizeof(double));
        pendingOut = out;
        pendingIn = in;
        pendingCount = count;
    });
    if (pendingCount > 0) memcpy(pendingOut, pendingIn, pendingCount * sizeof(double));
}

}  // namespace

extern const mexkit::PathTable<PackFn> packMapsPaths = {
    {reference::packMaps, packMapsPortable, nullptr}};

void packMaps(const double* stack, const double* table, int32_t K, double* packed) {
    packMapsPaths.bestFunction()(stack, table, K, packed);
}

}  // namespace mexkit::pack_map_stack
