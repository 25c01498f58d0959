#include "pack_map_stack.h"

#include <stddef.h>
#include <string.h>

#include "trunc.h"

#if MEXKIT_HAVE_AVX2_PATH
#include <immintrin.h>
#endif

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

bool rowMajorStackCovers(const double* table, int32_t K, int64_t rows, int64_t columns,
                         int64_t depth) {
    if (K <= 0 || depth < K) return false;
    const int64_t R0 = truncToInt32(table[0]);
    const int64_t C0 = truncToInt32(table[K]);
    if (rows != R0 || columns != C0) return false;
    for (int32_t k = 0; k < K; ++k) {
        const int32_t r = truncToInt32(table[k]);
        const int32_t c = truncToInt32(table[static_cast<ptrdiff_t>(K) + k]);
        if (r <= 0 || c <= 0) continue;
        if (r > R0 || c > C0) return false;
    }
    return true;
}

namespace reference {

void packMapsRowMajor(const double* stack, int32_t depth, const double* table, int32_t K,
                      double* packed) {
    if (K <= 0) return;
    const double* rowCounts = table;
    const double* columnCounts = table + K;
    const ptrdiff_t C0 = truncToInt32(columnCounts[0]);
    const ptrdiff_t L = depth;
    double* out = packed;
    for (int32_t k = 0; k < K; ++k) {
        const int32_t r = truncToInt32(rowCounts[k]);
        const int32_t c = truncToInt32(columnCounts[k]);
        if (c <= 0 || r <= 0) continue;
        for (ptrdiff_t j = 0; j < c; ++j) {
            for (ptrdiff_t i = 0; i < r; ++i) *out++ = stack[(i * C0 + j) * L + k];
        }
    }
}

}  // namespace reference

namespace {

// Rows per band of the row-major copy: one 64-byte run per column and map.
constexpr int32_t kBand = 8;

// Where one band of one map goes: rows i0 .. i0 + rows - 1 (rows <= kBand)
// of its columns 0 .. columns - 1, read from in (element (i0, 0) of the map,
// rows rowStride apart, columns depth apart) and written to out (the map's
// packed region, whose column j starts at out + j*height).
struct Band {
    const double* in;
    ptrdiff_t rowStride;
    ptrdiff_t depth;
    int32_t rows;
    int32_t columns;
    double* out;  // the map's packed region
    int32_t height;
    int32_t i0;
};

// Calls copy(band) for every band of kBand rows, all maps of a band in map
// order before the next band, so that the band's stack lines, which hold
// every map, are read from memory once. The walk over the table is repeated
// per band: K <= depth keeps it below one step per eight stack elements.
template <typename Copy>
void forEachBand(const double* stack, int32_t depth, const double* table, int32_t K,
                 double* packed, Copy copy) {
    if (K <= 0) return;
    const double* rowCounts = table;
    const double* columnCounts = table + K;
    const ptrdiff_t rowStride = static_cast<ptrdiff_t>(truncToInt32(columnCounts[0])) * depth;
    int32_t tallest = 0;
    for (int32_t k = 0; k < K; ++k) {
        const int32_t r = truncToInt32(rowCounts[k]);
        const int32_t c = truncToInt32(columnCounts[k]);
        if (r > 0 && c > 0 && r > tallest) tallest = r;
    }
    for (int32_t i0 = 0; i0 < tallest; i0 += kBand) {
        double* out = packed;
        for (int32_t k = 0; k < K; ++k) {
            const int32_t r = truncToInt32(rowCounts[k]);
            const int32_t c = truncToInt32(columnCounts[k]);
            if (c <= 0 || r <= 0) continue;
            if (i0 < r) {
                const int32_t rows = r - i0 < kBand ? r - i0 : kBand;
                copy(Band{stack + i0 * rowStride + k, rowStride, depth, rows, c, out, r, i0});
            }
            out += static_cast<ptrdiff_t>(r) * c;
        }
    }
}

void copyBandPortable(const Band& b) {
    for (ptrdiff_t j = 0; j < b.columns; ++j) {
        const double* in = b.in + j * b.depth;
        double* out = b.out + j * b.height + b.i0;
        for (ptrdiff_t t = 0; t < b.rows; ++t) out[t] = in[t * b.rowStride];
    }
}

void packMapsRowMajorPortable(const double* stack, int32_t depth, const double* table,
                              int32_t K, double* packed) {
    forEachBand(stack, depth, table, K, packed, copyBandPortable);
}

#if MEXKIT_HAVE_AVX2_PATH
// From this many packed elements (4 MiB) on, whole-line runs bypass the
// cache: the result is written once and is larger than what the cache keeps
// of it next to the stack.
constexpr int64_t kStreamFrom = int64_t(1) << 19;

// Band i0 of each column writes one whole cache line of the packed vector:
// rows head + i0 .. head + i0 + 7, where head (0 to 7) is the number of rows
// that finish the line the column starts in, written with the first band.
// The rows read reach into the next band, which is still in cache from the
// band before. Rows past the column's last whole line are written one by
// one. Streamed stores go around the cache; plain ones fill whole lines.
MEXKIT_TARGET_AVX2 void copyBandAvx2(const Band& b, bool stream) {
    // Locals, which the stores through double* cannot change.
    const ptrdiff_t s = b.rowStride;
    const ptrdiff_t depth = b.depth;
    const ptrdiff_t height = b.height;
    const ptrdiff_t i0 = b.i0;
    const ptrdiff_t columns = b.columns;
    const double* map = b.in - i0 * s;  // element (0, 0) of the map
    double* out = b.out;
    for (ptrdiff_t j = 0; j < columns; ++j) {
        const double* in = map + j * depth;
        double* column = out + j * height;
        const ptrdiff_t head =
            static_cast<ptrdiff_t>((0 - (reinterpret_cast<uintptr_t>(column) >> 3)) & 7);
        if (i0 == 0) {
            for (ptrdiff_t i = 0; i < head && i < height; ++i) column[i] = in[i * s];
        }
        const ptrdiff_t first = i0 + head;
        if (first + kBand <= height) {
            const double* q = in + first * s;
            const __m256d low = _mm256_set_pd(q[3 * s], q[2 * s], q[s], q[0]);
            const __m256d high = _mm256_set_pd(q[7 * s], q[6 * s], q[5 * s], q[4 * s]);
            if (stream) {
                _mm256_stream_pd(column + first, low);
                _mm256_stream_pd(column + first + 4, high);
            } else {
                _mm256_storeu_pd(column + first, low);
                _mm256_storeu_pd(column + first + 4, high);
            }
        } else {
            for (ptrdiff_t i = first; i < height; ++i) column[i] = in[i * s];
        }
    }
}

void packMapsRowMajorAvx2(const double* stack, int32_t depth, const double* table, int32_t K,
                          double* packed) {
    if (K <= 0) return;
    int64_t written = 0;
    for (int32_t k = 0; k < K; ++k) {
        const int64_t r = truncToInt32(table[k]);
        const int64_t c = truncToInt32(table[static_cast<ptrdiff_t>(K) + k]);
        if (r > 0 && c > 0) written += r * c;
    }
    // Lines can be found only in a vector of whole doubles (always, short of
    // a misaligned pointer).
    const bool stream =
        written >= kStreamFrom && (reinterpret_cast<uintptr_t>(packed) & (sizeof(double) - 1)) == 0;
    forEachBand(stack, depth, table, K, packed, [stream](const Band& b) { copyBandAvx2(b, stream); });
    // Streamed stores are ordered before anything the caller does next.
    if (stream) _mm_sfence();
}
#endif

}  // namespace

extern const mexkit::PathTable<PackRowMajorFn> packMapsRowMajorPaths = {
    {reference::packMapsRowMajor, packMapsRowMajorPortable,
     MEXKIT_AVX2_ENTRY(packMapsRowMajorAvx2)}};

void packMapsRowMajor(const double* stack, int32_t depth, const double* table, int32_t K,
                      double* packed) {
    packMapsRowMajorPaths.bestFunction()(stack, depth, table, K, packed);
}

}  // namespace mexkit::pack_map_stack
