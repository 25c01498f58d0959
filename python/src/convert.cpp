// Arguments the gateways cannot read as they are, copied into Fortran-ordered
// float64: any element type float64 holds exactly, either byte order, any
// strides (C order, slices, broadcasts), any alignment. Every element is read
// through memcpy, so no load is ever misaligned.
#include <algorithm>
#include <cstdint>
#include <cstring>
#include <numeric>

#include "python_host.h"

namespace mexkit_python {
namespace {

template <class Bits>
Bits loadBits(const char* p, bool swapped) {
    Bits v;
    if (swapped) {
        char reversed[sizeof(Bits)];
        for (size_t k = 0; k < sizeof(Bits); ++k) reversed[k] = p[sizeof(Bits) - 1 - k];
        std::memcpy(&v, reversed, sizeof v);
    } else {
        std::memcpy(&v, p, sizeof v);
    }
    return v;
}

// IEEE binary16 to double, exactly (every half value is a double).
double halfToDouble(uint16_t h) {
    const int sign = h >> 15;
    const int exponent = (h >> 10) & 0x1f;
    const int fraction = h & 0x3ff;
    uint64_t bits;
    if (exponent == 0x1f) {
        bits = (uint64_t{0x7ff} << 52) | (static_cast<uint64_t>(fraction) << 42);
    } else if (exponent != 0) {
        bits = (static_cast<uint64_t>(exponent - 15 + 1023) << 52) |
               (static_cast<uint64_t>(fraction) << 42);
    } else if (fraction == 0) {
        bits = 0;
    } else {
        // Subnormal: fraction * 2**-24, normalised.
        int shift = 0;
        int f = fraction;
        while ((f & 0x400) == 0) {
            f <<= 1;
            ++shift;
        }
        bits = (static_cast<uint64_t>(-14 - shift + 1023) << 52) |
               (static_cast<uint64_t>(f & 0x3ff) << 42);
    }
    bits |= static_cast<uint64_t>(sign) << 63;
    double d;
    std::memcpy(&d, &bits, sizeof d);
    return d;
}

template <Element E>
struct Load;
template <>
struct Load<Element::f8> {
    static double at(const char* p, bool s, bool&) {
        const uint64_t b = loadBits<uint64_t>(p, s);
        double d;
        std::memcpy(&d, &b, sizeof d);
        return d;
    }
};
template <>
struct Load<Element::f4> {
    static double at(const char* p, bool s, bool&) {
        const uint32_t b = loadBits<uint32_t>(p, s);
        float f;
        std::memcpy(&f, &b, sizeof f);
        return f;
    }
};
template <>
struct Load<Element::f2> {
    static double at(const char* p, bool s, bool&) { return halfToDouble(loadBits<uint16_t>(p, s)); }
};
#define MEXKIT_INTEGER_LOAD(E, T)                                         \
    template <>                                                           \
    struct Load<Element::E> {                                             \
        static double at(const char* p, bool s, bool&) {                  \
            return static_cast<double>(static_cast<T>(loadBits<T>(p, s))); \
        }                                                                 \
    };
MEXKIT_INTEGER_LOAD(i1, int8_t)
MEXKIT_INTEGER_LOAD(i2, int16_t)
MEXKIT_INTEGER_LOAD(i4, int32_t)
MEXKIT_INTEGER_LOAD(u1, uint8_t)
MEXKIT_INTEGER_LOAD(u2, uint16_t)
MEXKIT_INTEGER_LOAD(u4, uint32_t)
// 64-bit integers: float64 holds them exactly up to 2**53 in magnitude;
// beyond, inexact is set (the integer itself is compared, before rounding).
constexpr uint64_t kExact = uint64_t(1) << 53;
template <>
struct Load<Element::i8> {
    static double at(const char* p, bool s, bool& inexact) {
        const int64_t v = static_cast<int64_t>(loadBits<uint64_t>(p, s));
        inexact |= v > static_cast<int64_t>(kExact) || v < -static_cast<int64_t>(kExact);
        return static_cast<double>(v);
    }
};
template <>
struct Load<Element::u8> {
    static double at(const char* p, bool s, bool& inexact) {
        const uint64_t v = loadBits<uint64_t>(p, s);
        inexact |= v > kExact;
        return static_cast<double>(v);
    }
};
#undef MEXKIT_INTEGER_LOAD

// Tile sizes: kRows elements of the first dimension (contiguous in the
// result) by kRuns runs of it; a tile of doubles stays within L1.
constexpr ptrdiff_t kRows = 32;
constexpr ptrdiff_t kRuns = 64;

// The first dimension is the run written contiguously; the others are walked
// in the order of their source strides (smallest first), kRuns runs at a
// time, so that a C-ordered source is read along its rows within a tile.
// The first `count` elements in Fortran order, one at a time: for an
// argument of which the gateway reads a part only.
template <Element E>
bool convertPrefix(const Layout& in, double* out, size_t count) {
    bool inexact = false;
    const size_t n = in.shape.size();
    std::vector<ptrdiff_t> index(n, 0);
    ptrdiff_t offset = 0;
    for (size_t k = 0; k < count; ++k) {
        out[k] = Load<E>::at(in.base + offset, in.swapped, inexact);
        for (size_t d = 0; d < n; ++d) {
            if (++index[d] < in.shape[d]) {
                offset += in.strides[d];
                break;
            }
            offset -= in.strides[d] * (in.shape[d] - 1);
            index[d] = 0;
        }
    }
    return !inexact;
}

template <Element E>
bool convert(const Layout& in, double* out) {
    bool inexact = false;
    const bool swapped = in.swapped;
    const size_t n = in.shape.size();
    size_t total = 1;
    for (ptrdiff_t d : in.shape) total *= static_cast<size_t>(d);
    if (in.reads < total) return convertPrefix<E>(in, out, in.reads);
    const ptrdiff_t rows = n == 0 ? 1 : in.shape[0];
    const ptrdiff_t rowStride = n == 0 ? 0 : in.strides[0];
    // The other dimensions: sizes, source strides, result strides (elements).
    std::vector<size_t> order;
    std::vector<ptrdiff_t> outStride(n, 0);
    ptrdiff_t runs = 1;
    for (size_t d = 1; d < n; ++d) {
        outStride[d] = rows * runs;
        runs *= in.shape[d];
        order.push_back(d);
    }
    if (rows == 0 || runs == 0) return true;
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) {
        const ptrdiff_t sa = in.strides[a] < 0 ? -in.strides[a] : in.strides[a];
        const ptrdiff_t sb = in.strides[b] < 0 ? -in.strides[b] : in.strides[b];
        return sa < sb;
    });
    std::vector<ptrdiff_t> index(n, 0);
    ptrdiff_t srcOffset = 0, dstOffset = 0;  // of the current run
    ptrdiff_t src[kRuns], dst[kRuns];
    for (ptrdiff_t done = 0; done < runs;) {
        // The next kRuns runs, with the odometer over the ordered dimensions.
        const ptrdiff_t count = std::min<ptrdiff_t>(kRuns, runs - done);
        for (ptrdiff_t r = 0; r < count; ++r) {
            src[r] = srcOffset;
            dst[r] = dstOffset;
            for (size_t k = 0; k < order.size(); ++k) {
                const size_t d = order[k];
                if (++index[d] < in.shape[d]) {
                    srcOffset += in.strides[d];
                    dstOffset += outStride[d];
                    break;
                }
                srcOffset -= in.strides[d] * (in.shape[d] - 1);
                dstOffset -= outStride[d] * (in.shape[d] - 1);
                index[d] = 0;
            }
        }
        for (ptrdiff_t i0 = 0; i0 < rows; i0 += kRows) {
            const ptrdiff_t i1 = std::min(rows, i0 + kRows);
            for (ptrdiff_t r = 0; r < count; ++r) {
                const char* from = in.base + src[r] + i0 * rowStride;
                double* to = out + dst[r];
                for (ptrdiff_t i = i0; i < i1; ++i, from += rowStride) {
                    to[i] = Load<E>::at(from, swapped, inexact);
                }
            }
        }
        done += count;
    }
    return !inexact;
}

// Native aligned float64 with strides of whole elements: transposed over
// the first two dimensions in 32 x 32 tiles of 4 x 4 blocks held in
// registers. The further dimensions are slices: a few of them (the channels
// of a C-ordered stack, interleaved in memory) are all copied within each
// tile, so every cache line read serves them all; many are copied one slice
// after another. A memory-bound copy either way.
bool aligned64(const Layout& in) {
    if (in.element != Element::f8 || in.swapped || in.shape.size() < 2) return false;
    if (reinterpret_cast<uintptr_t>(in.base) % alignof(double) != 0) return false;
    for (ptrdiff_t s : in.strides) {
        if (s % static_cast<ptrdiff_t>(sizeof(double)) != 0) return false;
    }
    return true;
}

constexpr ptrdiff_t kTile = 32;

// dst[i + j*m] = src[i*s0 + j*s1] for i0 <= i < i1, j0 <= j < j1 (strides
// in elements).
void transposeTile(const double* src, ptrdiff_t s0, ptrdiff_t s1, double* dst, ptrdiff_t m,
                   ptrdiff_t i0, ptrdiff_t i1, ptrdiff_t j0, ptrdiff_t j1) {
    constexpr ptrdiff_t kBlock = 4;
    for (ptrdiff_t ii = i0; ii < i1; ii += kBlock) {
        for (ptrdiff_t jj = j0; jj < j1; jj += kBlock) {
            if (ii + kBlock <= i1 && jj + kBlock <= j1) {
                double t[kBlock][kBlock];
                for (int i = 0; i < kBlock; ++i) {
                    for (int j = 0; j < kBlock; ++j) t[j][i] = src[(ii + i) * s0 + (jj + j) * s1];
                }
                for (int j = 0; j < kBlock; ++j) {
                    for (int i = 0; i < kBlock; ++i) dst[ii + i + (jj + j) * m] = t[j][i];
                }
            } else {
                for (ptrdiff_t j = jj; j < std::min(j1, jj + kBlock); ++j) {
                    for (ptrdiff_t i = ii; i < std::min(i1, ii + kBlock); ++i) {
                        dst[i + j * m] = src[i * s0 + j * s1];
                    }
                }
            }
        }
    }
}

void convertAligned64(const Layout& in, double* out) {
    const size_t n = in.shape.size();
    const ptrdiff_t e = sizeof(double);
    const ptrdiff_t m = in.shape[0], cols = in.shape[1];
    const ptrdiff_t s0 = in.strides[0] / e, s1 = in.strides[1] / e;
    ptrdiff_t slices = 1;
    for (size_t d = 2; d < n; ++d) slices *= in.shape[d];
    if (m == 0 || cols == 0 || slices == 0) return;
    // Where each slice starts, in the source and in the result (elements).
    constexpr ptrdiff_t kFewSlices = 16;
    ptrdiff_t from[kFewSlices], to[kFewSlices];
    std::vector<ptrdiff_t> index(n, 0);
    const auto* base = reinterpret_cast<const double*>(in.base);
    auto each = [&](auto&& visit) {
        ptrdiff_t f = 0;
        std::fill(index.begin(), index.end(), 0);
        for (ptrdiff_t k = 0; k < slices; ++k) {
            visit(k, f);
            for (size_t d = 2; d < n; ++d) {
                if (++index[d] < in.shape[d]) {
                    f += in.strides[d] / e;
                    break;
                }
                f -= in.strides[d] / e * (in.shape[d] - 1);
                index[d] = 0;
            }
        }
    };
    if (slices <= kFewSlices) {
        each([&](ptrdiff_t k, ptrdiff_t f) {
            from[k] = f;
            to[k] = k * m * cols;
        });
        for (ptrdiff_t i0 = 0; i0 < m; i0 += kTile) {
            for (ptrdiff_t j0 = 0; j0 < cols; j0 += kTile) {
                for (ptrdiff_t k = 0; k < slices; ++k) {
                    transposeTile(base + from[k], s0, s1, out + to[k], m, i0,
                                  std::min(m, i0 + kTile), j0, std::min(cols, j0 + kTile));
                }
            }
        }
        return;
    }
    each([&](ptrdiff_t k, ptrdiff_t f) {
        for (ptrdiff_t i0 = 0; i0 < m; i0 += kTile) {
            for (ptrdiff_t j0 = 0; j0 < cols; j0 += kTile) {
                transposeTile(base + f, s0, s1, out + k * m * cols, m, i0,
                              std::min(m, i0 + kTile), j0, std::min(cols, j0 + kTile));
            }
        }
    });
}

}  // namespace

bool convertToFortran(const Layout& layout, double* out) {
    size_t total = 1;
    for (ptrdiff_t d : layout.shape) total *= static_cast<size_t>(d);
    if (layout.reads >= total && aligned64(layout)) {
        convertAligned64(layout, out);
        return true;
    }
    switch (layout.element) {
        case Element::f2: return convert<Element::f2>(layout, out);
        case Element::f4: return convert<Element::f4>(layout, out);
        case Element::f8: return convert<Element::f8>(layout, out);
        case Element::i1: return convert<Element::i1>(layout, out);
        case Element::i2: return convert<Element::i2>(layout, out);
        case Element::i4: return convert<Element::i4>(layout, out);
        case Element::i8: return convert<Element::i8>(layout, out);
        case Element::u1: return convert<Element::u1>(layout, out);
        case Element::u2: return convert<Element::u2>(layout, out);
        case Element::u4: return convert<Element::u4>(layout, out);
        case Element::u8: return convert<Element::u8>(layout, out);
    }
    return false;
}

}  // namespace mexkit_python
