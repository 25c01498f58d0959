#include "pyramid_reduce.h"

#include <stddef.h>

#include "cpu_dispatch.h"
#include "pyramid_reduce_kernels.h"

void double2float(const double* source, float* destination, int32_t count) {
    for (int32_t i = 0; i < count; ++i) destination[i] = static_cast<float>(source[i]);
}

void float2double(const float* source, double* destination, int32_t count) {
    for (int32_t i = 0; i < count; ++i) destination[i] = static_cast<double>(source[i]);
}

namespace pyramid_reference {

using namespace pyramid_kernels;

// Rows are the lines. Output column 0 for every row, then each full output
// column, then the last one, so every inner loop runs down a column.
void lowPass6xDecX(const float* src, float* dst, int32_t columns, int32_t rows) {
    const int32_t h = rows;
    const int32_t w = columns;
    if (h <= 0 || w < 2) return;
    const ptrdiff_t H = h;
    if (w == 2) {
        for (ptrdiff_t r = 0; r < H; ++r) dst[r] = pairOf2(src[r], src[r + H]);
        return;
    }
    if (w == 3) {
        for (ptrdiff_t r = 0; r < H; ++r) dst[r] = kernel3(src[r], src[r + H], src[r + 2 * H]);
        return;
    }
    for (ptrdiff_t r = 0; r < H; ++r) {
        dst[r] = firstKernel(src[r], src[r + H], src[r + 2 * H], src[r + 3 * H]);
    }
    int32_t i = 0;
    for (; i < w - 5; i += 2) {
        const float* u = src + static_cast<ptrdiff_t>(i) * H;
        float* out = dst + static_cast<ptrdiff_t>(i / 2 + 1) * H;
        for (ptrdiff_t r = 0; r < H; ++r) {
            out[r] = fullKernel(u[r], u[r + H], u[r + 2 * H], u[r + 3 * H], u[r + 4 * H],
                                u[r + 5 * H]);
        }
    }
    const float* u = src + static_cast<ptrdiff_t>(i) * H;
    float* out = dst + static_cast<ptrdiff_t>(w / 2 - 1) * H;
    if (i == w - 5) {
        for (ptrdiff_t r = 0; r < H; ++r) {
            out[r] = oddEndKernel(u[r], u[r + H], u[r + 2 * H], u[r + 3 * H], u[r + 4 * H]);
        }
    } else {
        for (ptrdiff_t r = 0; r < H; ++r) {
            out[r] = evenEndKernel(u[r], u[r + H], u[r + 2 * H], u[r + 3 * H]);
        }
    }
}

// Columns are the lines; each column is finished before the next starts.
void lowPass6yDecY(const float* src, float* dst, int32_t columns, int32_t rows) {
    const int32_t h = rows;
    const int32_t w = columns;
    if (w <= 0 || h < 2) return;
    const ptrdiff_t halfH = h / 2;
    for (ptrdiff_t c = 0; c < w; ++c) {
        filterLine(src + c * static_cast<ptrdiff_t>(h), h, dst + c * halfH);
    }
}

}  // namespace pyramid_reference

void lowPass6xDecX(const float* source, float* destination, int32_t columns, int32_t rows) {
    pyramid_reference::lowPass6xDecX(source, destination, columns, rows);
}

void lowPass6yDecY(const float* source, float* destination, int32_t columns, int32_t rows) {
    pyramid_reference::lowPass6yDecY(source, destination, columns, rows);
}
