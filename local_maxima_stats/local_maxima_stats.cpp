#include "local_maxima_stats.h"

#include <stddef.h>

#include "cpu_dispatch.h"

#if MEXKIT_HAVE_AVX2_PATH
#include <immintrin.h>
#endif

double getVal(const double* data, int32_t column, int32_t row, int32_t columns, int32_t rows) {
    (void)columns;
    // Formed in pointer-sized arithmetic: the same position as 32-bit
    // arithmetic for every array that has fewer than 2^31 elements.
    return data[static_cast<ptrdiff_t>(column) * rows + row];
}

namespace local_maxima_reference {

void getLocalMaxima(const double* data, double threshold, int32_t* count, double* sum,
                    int32_t columns, int32_t rows) {
    *sum = 0.0;
    *count = 0;
    if (rows < 3) return;
    for (int32_t i = 1; i < rows - 1; ++i) {
        if (columns < 3) continue;
        for (int32_t j = 1; j < columns - 1; ++j) {
            const double v = getVal(data, j, i, columns, rows);
            if (v >= threshold && v >= getVal(data, j - 1, i, columns, rows) &&
                v >= getVal(data, j + 1, i, columns, rows) &&
                v >= getVal(data, j, i + 1, columns, rows) &&
                v >= getVal(data, j, i - 1, columns, rows)) {
                *sum += v;
                *count += 1;
            }
        }
    }
}

}  // namespace local_maxima_reference

namespace local_maxima_fast {

namespace {

// The list, mask and sparse buffers live in the frames of the functions that
// use them; keeping those functions out of line means only one buffer is on the
// stack at a time.
#if defined(__GNUC__) || defined(__clang__)
#define LOCAL_MAXIMA_NOINLINE __attribute__((noinline))
#else
#define LOCAL_MAXIMA_NOINLINE
#endif

// Runs kernelAvx2(band) when avx2 is true (only ever so where the AVX2
// kernels are compiled in and the processor has AVX2), kernelPortable(band)
// otherwise.
#if MEXKIT_HAVE_AVX2_PATH
#define LOCAL_MAXIMA_RUN_KERNEL(kernel, band, avx2) \
    ((avx2) ? kernel##Avx2(band) : kernel##Portable(band))
#else
#define LOCAL_MAXIMA_RUN_KERNEL(kernel, band, avx2) ((void)(avx2), kernel##Portable(band))
#endif

// Columns ahead of the one being scanned whose band is prefetched: the band
// of a column is a short run of cache lines a whole column away from the
// previous one, which the hardware prefetchers do not follow.
constexpr int32_t kPrefetchColumns = 6;
// The same for the vector list kernel on bands of at most kShortBandRows
// rows: a short band has few lines per column in flight, so it can look
// further ahead.
constexpr int32_t kShortBandRows = 16;
constexpr int32_t kShortBandPrefetchColumns = 10;
// Sparse bands: the prefetch distance along the column read for the first
// time, and the share of the lists (1/kSparseSlackDivisor) that the maxima
// may run ahead of an even spread over the band's columns before the band
// stops early.
constexpr int32_t kSparsePrefetchAhead = 256;
constexpr int32_t kSparseSlackDivisor = 32;
// Sparse bands are taken only where the density seen so far is at most one
// maximum in kSparseMinSpacing elements (denser maxima cost the sparse
// kernel a branch it cannot predict), and only kMinSparseRows rows or more
// high; otherwise the dense paths take kDenseStretchRows rows at a time.
constexpr int64_t kSparseMinSpacing = 64;
constexpr int32_t kMinSparseRows = 32;
constexpr int32_t kDenseStretchRows = 256;

inline void prefetchRun(const double* first, int32_t count) {
#if defined(__GNUC__) || defined(__clang__)
    for (int32_t k = 0; k < count; k += 8) __builtin_prefetch(first + k);
    __builtin_prefetch(first + count - 1);
#else
    (void)first;
    (void)count;
#endif
}

inline int popCount(uint64_t m) {
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_popcountll(m);
#else
    int n = 0;
    for (; m != 0; m &= m - 1) ++n;
    return n;
#endif
}

inline int lowestBit(uint64_t m) {
#if defined(__GNUC__) || defined(__clang__)
    return __builtin_ctzll(m);
#else
    int k = 0;
    while ((m & 1) == 0) {
        m >>= 1;
        ++k;
    }
    return k;
#endif
}

// One band: rows r0 .. r0+bandRows-1 (all interior), columns j0 .. j1-1
// (all interior). mask[b * words + w], bit k, tells whether element
// (r0 + b, j0 + 64*w + k) is a local maximum.
struct Band {
    const double* data;
    ptrdiff_t rows;  // M, the column stride
    double threshold;
    int32_t r0, bandRows, j0, j1, words;
    uint64_t* mask;
};

inline bool isMaximum(const double* p, ptrdiff_t stride, double t) {
    const double v = *p;
    // Non-short-circuit &: every comparison is made, so there is no branch.
    return (v >= t) & (v >= p[-stride]) & (v >= p[stride]) & (v >= p[1]) & (v >= p[-1]);
}

void maskBandPortable(const Band& band) {
    const ptrdiff_t M = band.rows;
    uint64_t bits[kMaxBandRows];
    for (int32_t w = 0; w < band.words; ++w) {
        const int32_t jStart = band.j0 + 64 * w;
        const int32_t jEnd = jStart + 64 < band.j1 ? jStart + 64 : band.j1;
        for (int32_t b = 0; b < band.bandRows; ++b) bits[b] = 0;
        for (int32_t j = jStart; j < jEnd; ++j) {
            const double* column = band.data + static_cast<ptrdiff_t>(j) * M + band.r0;
            if (j + kPrefetchColumns < band.j1 + 1) {
                prefetchRun(column + kPrefetchColumns * M - 1, band.bandRows + 2);
            }
            const int shift = j - jStart;
            for (int32_t b = 0; b < band.bandRows; ++b) {
                bits[b] |= static_cast<uint64_t>(isMaximum(column + b, M, band.threshold)) << shift;
            }
        }
        for (int32_t b = 0; b < band.bandRows; ++b) band.mask[b * band.words + w] = bits[b];
    }
}

#if MEXKIT_HAVE_AVX2_PATH
// All ones in the lanes (rows p .. p+3 of a column) that are maxima: the
// rows compared with the threshold, with the same rows of the columns either
// side and with the vectors one row up and one row down.
MEXKIT_TARGET_AVX2 inline __m256d maximaAt4(const double* p, ptrdiff_t M, __m256d t) {
    const __m256d v = _mm256_loadu_pd(p);
    __m256d m = _mm256_cmp_pd(v, t, _CMP_GE_OQ);
    m = _mm256_and_pd(m, _mm256_cmp_pd(v, _mm256_loadu_pd(p - M), _CMP_GE_OQ));
    m = _mm256_and_pd(m, _mm256_cmp_pd(v, _mm256_loadu_pd(p + M), _CMP_GE_OQ));
    m = _mm256_and_pd(m, _mm256_cmp_pd(v, _mm256_loadu_pd(p + 1), _CMP_GE_OQ));
    return _mm256_and_pd(m, _mm256_cmp_pd(v, _mm256_loadu_pd(p - 1), _CMP_GE_OQ));
}

// Four rows of a column at a time: one vector holds rows r .. r+3 of column
// j, and its four neighbours are the same rows of columns j-1 and j+1 and the
// vectors one row up and one row down. The comparison results (all ones or
// all zeros per lane) select this column's bit in four row words at once.
MEXKIT_TARGET_AVX2 void maskBandAvx2(const Band& band) {
    const ptrdiff_t M = band.rows;
    const int32_t groups = band.bandRows / 4;
    const int32_t vectorRows = groups * 4;
    const __m256d t = _mm256_set1_pd(band.threshold);
    __m256d acc[kMaxBandRows / 4];
    uint64_t tail[4];
    for (int32_t w = 0; w < band.words; ++w) {
        const int32_t jStart = band.j0 + 64 * w;
        const int32_t jEnd = jStart + 64 < band.j1 ? jStart + 64 : band.j1;
        for (int32_t g = 0; g < groups; ++g) acc[g] = _mm256_setzero_pd();
        for (int32_t b = vectorRows; b < band.bandRows; ++b) tail[b - vectorRows] = 0;
        __m256i bit = _mm256_set1_epi64x(1);
        for (int32_t j = jStart; j < jEnd; ++j) {
            const double* column = band.data + static_cast<ptrdiff_t>(j) * M + band.r0;
            if (j + kPrefetchColumns < band.j1 + 1) {
                const double* ahead = column + kPrefetchColumns * M - 1;
                for (int32_t k = 0; k < band.bandRows + 2; k += 8) {
                    _mm_prefetch(reinterpret_cast<const char*>(ahead + k), _MM_HINT_T0);
                }
                _mm_prefetch(reinterpret_cast<const char*>(ahead + band.bandRows + 1), _MM_HINT_T0);
            }
            const __m256d select = _mm256_castsi256_pd(bit);
            for (int32_t g = 0; g < groups; ++g) {
                const __m256d m = maximaAt4(column + 4 * g, M, t);
                acc[g] = _mm256_or_pd(acc[g], _mm256_and_pd(m, select));
            }
            const int shift = j - jStart;
            for (int32_t b = vectorRows; b < band.bandRows; ++b) {
                tail[b - vectorRows] |=
                    static_cast<uint64_t>(isMaximum(column + b, M, band.threshold)) << shift;
            }
            bit = _mm256_add_epi64(bit, bit);
        }
        for (int32_t g = 0; g < groups; ++g) {
            uint64_t lanes[4];
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), _mm256_castpd_si256(acc[g]));
            for (int l = 0; l < 4; ++l) band.mask[(4 * g + l) * band.words + w] = lanes[l];
        }
        for (int32_t b = vectorRows; b < band.bandRows; ++b) {
            band.mask[b * band.words + w] = tail[b - vectorRows];
        }
    }
}
#endif

// The second pass: the band's maxima, row by row, left to right. Only the
// sum is a chain of dependent additions; the loads ahead of it depend on the
// mask alone.
void addBand(const Band& band, double* sum, int32_t* count) {
    const ptrdiff_t M = band.rows;
    double s = *sum;
    int32_t n = *count;
    for (int32_t b = 0; b < band.bandRows; ++b) {
        const double* row = band.data + static_cast<ptrdiff_t>(band.j0) * M + band.r0 + b;
        const uint64_t* words = band.mask + b * band.words;
        for (int32_t w = 0; w < band.words; ++w) {
            uint64_t m = words[w];
            n += popCount(m);
            const double* base = row + 64 * w * M;
            while (m != 0) {
                s += base[lowestBit(m) * M];
                m &= m - 1;
            }
        }
    }
    *sum = s;
    *count = n;
}

// Bands that keep their maxima on the stack. A band of B rows has one list
// per row with room for `capacity` values plus four slots of slack (the
// vector kernel stores four values at a time and keeps what it counted).
// The first pass appends each row's maxima in column order, which is the
// order of the sum along that row; the second pass is then one chain of
// additions over the lists, row after row, with no search and no branch
// per element. A list that reaches its capacity may have lost values: the
// band is then taken again by the mask path, which has no such limit.
struct ListBand {
    const double* data;
    ptrdiff_t rows;  // M
    double threshold;
    int32_t r0, bandRows, columns;
    int32_t capacity;  // values a row's list keeps
    double* lists;     // bandRows lists of capacity + 4 slots
    int32_t* counts;   // bandRows counts, at most capacity
};

inline double* listOf(const ListBand& band, int32_t b) {
    return band.lists + static_cast<ptrdiff_t>(b) * (band.capacity + 4);
}

void listBandPortable(const ListBand& band) {
    const ptrdiff_t M = band.rows;
    const int32_t cap = band.capacity;
    for (int32_t b = 0; b < band.bandRows; ++b) band.counts[b] = 0;
    for (int32_t j = 1; j < band.columns - 1; ++j) {
        const double* column = band.data + static_cast<ptrdiff_t>(j) * M + band.r0;
        if (j + kPrefetchColumns < band.columns) {
            prefetchRun(column + kPrefetchColumns * M - 1, band.bandRows + 2);
        }
        for (int32_t b = 0; b < band.bandRows; ++b) {
            // Store every element, keep it only if it is a maximum.
            int32_t n = band.counts[b];
            listOf(band, b)[n] = column[b];
            n += isMaximum(column + b, M, band.threshold);
            band.counts[b] = n < cap ? n : cap;
        }
    }
}

#if MEXKIT_HAVE_AVX2_PATH
// Rows of four lanes (rows r .. r+3 of column j) that are maxima.
MEXKIT_TARGET_AVX2 inline __m256d maximaOf(__m256d v, __m256d t, __m256d left, __m256d right,
                                           const double* p) {
    __m256d m = _mm256_cmp_pd(v, t, _CMP_GE_OQ);
    m = _mm256_and_pd(m, _mm256_cmp_pd(v, left, _CMP_GE_OQ));
    m = _mm256_and_pd(m, _mm256_cmp_pd(v, right, _CMP_GE_OQ));
    m = _mm256_and_pd(m, _mm256_cmp_pd(v, _mm256_loadu_pd(p + 1), _CMP_GE_OQ));
    return _mm256_and_pd(m, _mm256_cmp_pd(v, _mm256_loadu_pd(p - 1), _CMP_GE_OQ));
}

// Tables for turning four column vectors (lanes = rows) into four row
// vectors and appending the selected elements of each row to its list.
struct ListTables {
    // The 16 maxima bits of a 4 x 4 block, column q's row l at bit 4q + l,
    // regrouped by row: row l's four column bits at bits 4l .. 4l+3. Indexed
    // by the bits of columns 0 and 1 (low) and of columns 2 and 3 (high).
    uint16_t byRowLow[256];
    uint16_t byRowHigh[256];
    // For each 4-bit selection: the 32-bit lanes that move the selected
    // doubles to the front, in order; and the number selected.
    int32_t compress[16][8];
    int32_t selected[16];
};

constexpr ListTables makeListTables() {
    ListTables t{};
    for (int x = 0; x < 256; ++x) {
        uint16_t low = 0, high = 0;
        for (int l = 0; l < 4; ++l) {
            for (int q = 0; q < 2; ++q) {
                if ((x >> (4 * q + l)) & 1) {
                    low = static_cast<uint16_t>(low | (1u << (4 * l + q)));
                    high = static_cast<uint16_t>(high | (1u << (4 * l + q + 2)));
                }
            }
        }
        t.byRowLow[x] = low;
        t.byRowHigh[x] = high;
    }
    for (int mask = 0; mask < 16; ++mask) {
        int n = 0;
        for (int q = 0; q < 4; ++q) {
            if ((mask >> q) & 1) {
                t.compress[mask][2 * n] = 2 * q;
                t.compress[mask][2 * n + 1] = 2 * q + 1;
                ++n;
            }
        }
        t.selected[mask] = n;
    }
    return t;
}

constexpr ListTables kListTables = makeListTables();

// Appends the selected elements of one row vector to the list at `list`,
// holding *count values, at most `capacity`.
MEXKIT_TARGET_AVX2 inline void appendRow(double* list, int32_t* count, int32_t capacity,
                                         __m256d row, unsigned selection) {
    int32_t n = *count;
    const __m256i lanes =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kListTables.compress[selection]));
    _mm256_storeu_pd(list + n,
                     _mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_castpd_ps(row), lanes)));
    n += kListTables.selected[selection];
    *count = n < capacity ? n : capacity;
}

// Four columns at a time: for each group of four rows, six column vectors
// (j-1 .. j+4) give the left and right neighbours, the vectors one row up
// and down the other two; the 4 x 4 block of values is then transposed so
// that each row's four values, compressed to the maxima, go to its list.
MEXKIT_TARGET_AVX2 void listBandAvx2(const ListBand& band) {
    // Everything the loop needs, in locals: the list and count stores must
    // not make the compiler reload the band's fields.
    const ptrdiff_t M = band.rows;
    const double* const data = band.data;
    const double threshold = band.threshold;
    const int32_t r0 = band.r0;
    const int32_t bandRows = band.bandRows;
    const int32_t columns = band.columns;
    const int32_t cap = band.capacity;
    const ptrdiff_t stride = static_cast<ptrdiff_t>(cap) + 4;
    double* const lists = band.lists;
    int32_t* const counts = band.counts;
    const int32_t groups = bandRows / 4;
    const int32_t vectorRows = groups * 4;
    const __m256d t = _mm256_set1_pd(threshold);
    const int32_t prefetchColumns =
        bandRows <= kShortBandRows ? kShortBandPrefetchColumns : kPrefetchColumns;
    for (int32_t b = 0; b < bandRows; ++b) counts[b] = 0;
    const int32_t jEnd = columns - 1;
    int32_t j = 1;
    for (; j + 4 <= jEnd; j += 4) {
        const double* c0 = data + static_cast<ptrdiff_t>(j) * M + r0;
        if (j + prefetchColumns + 3 < columns) {
            for (int q = 0; q < 4; ++q) {
                const double* ahead = c0 + (prefetchColumns + q) * M - 1;
                for (int32_t k = 0; k < bandRows + 2; k += 8) {
                    _mm_prefetch(reinterpret_cast<const char*>(ahead + k), _MM_HINT_T0);
                }
                _mm_prefetch(reinterpret_cast<const char*>(ahead + bandRows + 1), _MM_HINT_T0);
            }
        }
        double* list = lists;
        for (int32_t g = 0; g < groups; ++g, list += 4 * stride) {
            const double* p = c0 + 4 * g;
            const __m256d xl = _mm256_loadu_pd(p - M);
            const __m256d x0 = _mm256_loadu_pd(p);
            const __m256d x1 = _mm256_loadu_pd(p + M);
            const __m256d x2 = _mm256_loadu_pd(p + 2 * M);
            const __m256d x3 = _mm256_loadu_pd(p + 3 * M);
            const __m256d xr = _mm256_loadu_pd(p + 4 * M);
            const unsigned m0 =
                static_cast<unsigned>(_mm256_movemask_pd(maximaOf(x0, t, xl, x1, p)));
            const unsigned m1 =
                static_cast<unsigned>(_mm256_movemask_pd(maximaOf(x1, t, x0, x2, p + M)));
            const unsigned m2 =
                static_cast<unsigned>(_mm256_movemask_pd(maximaOf(x2, t, x1, x3, p + 2 * M)));
            const unsigned m3 =
                static_cast<unsigned>(_mm256_movemask_pd(maximaOf(x3, t, x2, xr, p + 3 * M)));
            const unsigned byRow =
                kListTables.byRowLow[m0 | (m1 << 4)] | kListTables.byRowHigh[m2 | (m3 << 4)];
            const __m256d t0 = _mm256_unpacklo_pd(x0, x1);
            const __m256d t1 = _mm256_unpackhi_pd(x0, x1);
            const __m256d t2 = _mm256_unpacklo_pd(x2, x3);
            const __m256d t3 = _mm256_unpackhi_pd(x2, x3);
            int32_t* n = counts + 4 * g;
            appendRow(list, n, cap, _mm256_permute2f128_pd(t0, t2, 0x20), byRow & 15);
            appendRow(list + stride, n + 1, cap, _mm256_permute2f128_pd(t1, t3, 0x20),
                      (byRow >> 4) & 15);
            appendRow(list + 2 * stride, n + 2, cap, _mm256_permute2f128_pd(t0, t2, 0x31),
                      (byRow >> 8) & 15);
            appendRow(list + 3 * stride, n + 3, cap, _mm256_permute2f128_pd(t1, t3, 0x31),
                      byRow >> 12);
        }
        for (int32_t b = vectorRows; b < bandRows; ++b) {
            int32_t n = counts[b];
            double* tailList = lists + b * stride;
            for (int q = 0; q < 4; ++q) {
                const double* e = c0 + q * M + b;
                tailList[n] = *e;
                n += isMaximum(e, M, threshold);
            }
            counts[b] = n < cap ? n : cap;
        }
    }
    for (; j < jEnd; ++j) {
        const double* column = data + static_cast<ptrdiff_t>(j) * M + r0;
        for (int32_t b = 0; b < bandRows; ++b) {
            int32_t n = counts[b];
            lists[b * stride + n] = column[b];
            n += isMaximum(column + b, M, threshold);
            counts[b] = n < cap ? n : cap;
        }
    }
}
#endif

// Sparse bands: for arrays with few maxima, such as pictures. A band of up
// to kMaxSparseRows rows is read down its columns; each maximum found goes
// to the end of one list (its value and its row within the band), in column
// order. A counting sort by row then gives the row order of the sum, and
// keeps the column order within each row. The whole band's maxima share one
// buffer, so the band can be as tall as the data's maxima allow rather than
// as short as the densest data needs: on a picture, one band covers
// thousands of rows, and the pass costs little more than reading the array.
struct SparseBand {
    const double* data;
    ptrdiff_t rows;  // M
    double threshold;
    int32_t r0, bandRows, columns;
    int32_t capacity;  // maxima the lists can keep
    double* values;
    uint16_t* rowOf;
    int32_t found;    // out: maxima listed (at most capacity)
    int32_t scanned;  // out: columns scanned, columns - 2 when complete
};

// True when the maxima found in the first `done` interior columns of a band
// predict more than its lists can keep: the band stops early instead of
// reading on until the lists fill.
inline bool sparsePaceExceeded(int32_t found, int32_t done, int32_t interiorColumns,
                               int32_t capacity) {
    return static_cast<int64_t>(found) * interiorColumns >
           static_cast<int64_t>(capacity) * done +
               static_cast<int64_t>(capacity / kSparseSlackDivisor) * interiorColumns;
}

// Where the prefetches of one band column go: kSparsePrefetchAhead elements
// further along the column read for the first time (the right neighbour),
// continuing into the column after it at the band's end. Steps of eight rows
// i < split prefetch inColumn + i, the later steps wrapped + i. Where a
// pointer would lie beyond the array (a band shorter than the distance, the
// continuation past the last column), it is the column itself instead (no
// use, no harm), so no address beyond the array is formed.
struct SparseAhead {
    const double* inColumn;
    const double* wrapped;
    int32_t split;
};

inline SparseAhead sparseAheadOf(const SparseBand& band, ptrdiff_t start, int32_t steps) {
    const ptrdiff_t M = band.rows;
    const int32_t H = band.bandRows;
    const ptrdiff_t last = M * band.columns - 1;
    const ptrdiff_t inColumn = start + M + kSparsePrefetchAhead;
    const ptrdiff_t wrapped = start + 2 * M + (kSparsePrefetchAhead - H);
    SparseAhead a;
    a.split = H - kSparsePrefetchAhead;
    a.inColumn = band.data + (a.split > 0 ? inColumn : start);
    a.wrapped = band.data + (wrapped + steps <= last ? wrapped : start);
    return a;
}

// Appends the rows of `bits` (bit l: row i + l) of band column j, at
// `column`, to the lists. When they do not fit, stops the band before
// column j instead and returns false.
inline bool appendSparse(SparseBand& band, const double* column, int32_t i, unsigned bits,
                         int32_t j, int32_t* n) {
    int32_t k = *n;
    if (k + popCount(bits) > band.capacity) {
        band.found = k;
        band.scanned = j - 1;
        return false;
    }
    while (bits != 0) {
        const int l = lowestBit(bits);
        band.values[k] = column[i + l];
        band.rowOf[k] = static_cast<uint16_t>(i + l);
        ++k;
        bits &= bits - 1;
    }
    *n = k;
    return true;
}

// The end of band column j after its whole steps of eight rows (rows i and
// on, one at a time), then the pace check. Returns false when the band stops.
inline bool endSparseColumn(SparseBand& band, const double* column, int32_t i, int32_t j,
                            int32_t* n) {
    for (; i < band.bandRows; ++i) {
        if (isMaximum(column + i, band.rows, band.threshold) &&
            !appendSparse(band, column, i, 1u, j, n)) {
            return false;
        }
    }
    const int32_t W = band.columns - 2;
    if (j < W && sparsePaceExceeded(*n, j, W, band.capacity)) {
        band.found = *n;
        band.scanned = j;
        return false;
    }
    return true;
}

// Both kernels scan columns 1 .. columns-2 of the band, stop with
// scanned < columns - 2 when the lists would overflow or the pace check
// fails, and otherwise leave scanned = columns - 2.
void sparseBandPortable(SparseBand& band) {
    const ptrdiff_t M = band.rows;
    const int32_t H = band.bandRows;
    const int32_t W = band.columns - 2;
    const int32_t steps = H / 8 * 8;
    int32_t n = 0;
    for (int32_t j = 1; j <= W; ++j) {
        const ptrdiff_t start = static_cast<ptrdiff_t>(j) * M + band.r0;
        const double* column = band.data + start;
        const SparseAhead ahead = sparseAheadOf(band, start, steps);
        int32_t i = 0;
        for (; i < steps; i += 8) {
#if defined(__GNUC__) || defined(__clang__)
            __builtin_prefetch((i < ahead.split ? ahead.inColumn : ahead.wrapped) + i);
#endif
            unsigned bits = 0;
            for (int l = 0; l < 8; ++l) {
                bits |= static_cast<unsigned>(isMaximum(column + i + l, M, band.threshold)) << l;
            }
            if (bits != 0 && !appendSparse(band, column, i, bits, j, &n)) return;
        }
        if (!endSparseColumn(band, column, i, j, &n)) return;
    }
    band.found = n;
    band.scanned = W;
}

#if MEXKIT_HAVE_AVX2_PATH
// One step of eight rows (one cache line), as two vectors of four rows,
// with a prefetch of the line at `ahead`; the lists are touched only when
// the step holds a maximum, which on a picture is one step in hundreds.
// Returns false when the band stops.
MEXKIT_TARGET_AVX2 inline bool sparseStepAvx2(SparseBand& band, const double* column, int32_t i,
                                              int32_t j, __m256d t, const double* ahead,
                                              int32_t* n) {
    _mm_prefetch(reinterpret_cast<const char*>(ahead), _MM_HINT_T0);
    const ptrdiff_t M = band.rows;
    const __m256d m0 = maximaAt4(column + i, M, t);
    const __m256d m1 = maximaAt4(column + i + 4, M, t);
    const __m256d any = _mm256_or_pd(m0, m1);
    if (_mm256_testz_pd(any, any)) return true;
    const unsigned bits = static_cast<unsigned>(_mm256_movemask_pd(m0)) |
                          (static_cast<unsigned>(_mm256_movemask_pd(m1)) << 4);
    return appendSparse(band, column, i, bits, j, n);
}

// The steps that prefetch within the column and those that prefetch the
// next one run as two loops, so that the loop itself keeps few values live.
MEXKIT_TARGET_AVX2 void sparseBandAvx2(SparseBand& band) {
    const ptrdiff_t M = band.rows;
    const int32_t H = band.bandRows;
    const int32_t W = band.columns - 2;
    const int32_t steps = H / 8 * 8;
    const __m256d t = _mm256_set1_pd(band.threshold);
    int32_t n = 0;
    for (int32_t j = 1; j <= W; ++j) {
        const ptrdiff_t start = static_cast<ptrdiff_t>(j) * M + band.r0;
        const double* column = band.data + start;
        const SparseAhead ahead = sparseAheadOf(band, start, steps);
        const int32_t split = ahead.split < steps ? ahead.split : steps;
        int32_t i = 0;
        for (; i < split; i += 8) {
            if (!sparseStepAvx2(band, column, i, j, t, ahead.inColumn + i, &n)) return;
        }
        for (; i < steps; i += 8) {
            if (!sparseStepAvx2(band, column, i, j, t, ahead.wrapped + i, &n)) return;
        }
        if (!endSparseColumn(band, column, i, j, &n)) return;
    }
    band.found = n;
    band.scanned = W;
}
#endif

// Runs one sparse band. When it completes, adds its maxima in row order to
// *sum and *count and returns true; otherwise returns false with *sum and
// *count untouched. Either way *found and *scanned tell how many maxima were
// met in how many columns, from which the caller sizes the next band.
LOCAL_MAXIMA_NOINLINE bool addSparseBand(const double* data, double threshold, int32_t columns,
                                         int32_t rows, int32_t r0, int32_t bandRows,
                                         int32_t capacity, bool avx2, double* sum,
                                         int32_t* count, int32_t* found, int32_t* scanned) {
    // One 128 KiB buffer: values, their rows, the sorted order and the row
    // starts of the counting sort.
    double values[kSparseValues];
    uint16_t rowOf[kSparseValues];
    uint16_t order[kSparseValues];
    int32_t starts[kMaxSparseRows + 1];
    SparseBand band{data, rows, threshold, r0, bandRows, columns, capacity, values, rowOf, 0, 0};
    LOCAL_MAXIMA_RUN_KERNEL(sparseBand, band, avx2);
    *found = band.found;
    *scanned = band.scanned;
    if (band.scanned < columns - 2) return false;
    const int32_t n = band.found;
    for (int32_t b = 0; b <= bandRows; ++b) starts[b] = 0;
    for (int32_t k = 0; k < n; ++k) ++starts[rowOf[k] + 1];
    for (int32_t b = 0; b < bandRows; ++b) starts[b + 1] += starts[b];
    for (int32_t k = 0; k < n; ++k) order[starts[rowOf[k]]++] = static_cast<uint16_t>(k);
    double s = *sum;
    for (int32_t k = 0; k < n; ++k) s += values[order[k]];
    *sum = s;
    *count += n;
    return true;
}

// Runs one band through the lists and adds it to *sum and *count. Returns
// false, with *sum and *count untouched, when a list filled up.
LOCAL_MAXIMA_NOINLINE bool addListBand(const double* data, double threshold, int32_t columns,
                                       int32_t rows, int32_t r0, int32_t bandRows,
                                       int32_t listValues, bool avx2, double* sum, int32_t* count) {
    double lists[kListValues];
    int32_t counts[kMaxListRows];
    ListBand band;
    band.data = data;
    band.rows = rows;
    band.threshold = threshold;
    band.r0 = r0;
    band.bandRows = bandRows;
    band.columns = columns;
    band.capacity = listValues / bandRows - 4;
    band.lists = lists;
    band.counts = counts;
    LOCAL_MAXIMA_RUN_KERNEL(listBand, band, avx2);
    for (int32_t b = 0; b < bandRows; ++b) {
        if (counts[b] >= band.capacity) return false;
    }
    double s = *sum;
    int32_t n = *count;
    for (int32_t b = 0; b < bandRows; ++b) {
        const double* list = listOf(band, b);
        for (int32_t k = 0; k < counts[b]; ++k) s += list[k];
        n += counts[b];
    }
    *sum = s;
    *count = n;
    return true;
}

// Rows r0 .. r0+rowCount-1 through the mask path, bands as large as the
// mask buffer allows.
LOCAL_MAXIMA_NOINLINE void addMaskRows(const double* data, double threshold, int32_t columns,
                                       int32_t rows, int32_t r0, int32_t rowCount,
                                       int32_t maxBandRows, int32_t maskWords, bool avx2,
                                       double* sum, int32_t* count) {
    const int32_t interiorColumns = columns - 2;
    const int32_t rowWords = (interiorColumns + 63) / 64;
    int32_t bandRows = 1;
    int32_t chunkColumns = interiorColumns;
    if (rowWords <= maskWords) {
        bandRows = maskWords / rowWords;
        if (bandRows > maxBandRows) bandRows = maxBandRows;
        if (bandRows >= 4) bandRows -= bandRows % 4;  // whole vectors of four rows
    } else {
        // Not even one row fits: a single-row band has no order to keep
        // between rows, so its columns can be taken in chunks.
        chunkColumns = maskWords * 64;
    }

    uint64_t mask[kMaskWords];
    Band band;
    band.data = data;
    band.rows = rows;
    band.threshold = threshold;
    band.mask = mask;
    const int32_t rEnd = r0 + rowCount;
    for (int32_t r = r0; r < rEnd; r += bandRows) {
        band.r0 = r;
        band.bandRows = rEnd - r < bandRows ? rEnd - r : bandRows;
        for (int32_t j0 = 1; j0 <= interiorColumns; j0 += chunkColumns) {
            band.j0 = j0;
            band.j1 = interiorColumns - (j0 - 1) < chunkColumns ? columns - 1 : j0 + chunkColumns;
            band.words = (band.j1 - band.j0 + 63) / 64;
            LOCAL_MAXIMA_RUN_KERNEL(maskBand, band, avx2);
            addBand(band, sum, count);
        }
    }
}

// Rows r0 .. r0+rowCount-1 by the paths sized for dense maxima: bands of
// lists of listRows rows (a band whose lists fill up goes through the mask
// path, and so do the rows of the next few bands with it: dense maxima, a
// plateau at or above the threshold, tend to come in regions), or the mask
// path alone when listRows is below four.
void addDenseRows(const double* data, double threshold, int32_t columns, int32_t rows,
                  int32_t r0, int32_t rowCount, int32_t listRows, int32_t maxBandRows,
                  int32_t maskWords, int32_t listValues, bool avx2, double* sum,
                  int32_t* count) {
    if (listRows < 4) {
        addMaskRows(data, threshold, columns, rows, r0, rowCount, maxBandRows, maskWords, avx2,
                    sum, count);
        return;
    }
    constexpr int32_t kMaskBandsAfterOverflow = 8;
    const int32_t rEnd = r0 + rowCount;
    for (int32_t r = r0; r < rEnd;) {
        const int32_t rowsLeft = rEnd - r;
        const int32_t bandRows = rowsLeft < listRows ? rowsLeft : listRows;
        if (addListBand(data, threshold, columns, rows, r, bandRows, listValues, avx2, sum,
                        count)) {
            r += bandRows;
            continue;
        }
        const int32_t maskRows = (1 + kMaskBandsAfterOverflow) * listRows;
        const int32_t maskCount = rowsLeft < maskRows ? rowsLeft : maskRows;
        addMaskRows(data, threshold, columns, rows, r, maskCount, maxBandRows, maskWords, avx2,
                    sum, count);
        r += maskCount;
    }
}

// The height of the next sparse band after `found` maxima in `elements`
// elements: the band that the same density would fill to half its lists.
// 0 when that density is too high for sparse bands to pay (the dense paths
// then take over), at most kMaxSparseRows.
int32_t sparseRowsFor(int64_t found, int64_t elements, int32_t interiorColumns,
                      int32_t capacity) {
    if (capacity <= 0) return 0;
    if (found == 0) return kMaxSparseRows;
    if (found * kSparseMinSpacing > elements) return 0;
    const double rowsForHalf = 0.5 * static_cast<double>(capacity) *
                               static_cast<double>(elements) /
                               (static_cast<double>(found) * interiorColumns);
    if (rowsForHalf >= kMaxSparseRows) return kMaxSparseRows;
    return static_cast<int32_t>(rowsForHalf);
}

// Whether a sparse band of sparseRows rows is run on the rowsLeft rows still
// to do: it must be at least kMinSparseRows high, unless it takes all of them.
inline bool sparseBandTaken(int32_t sparseRows, int32_t rowsLeft) {
    return sparseRows > 0 && (sparseRows >= kMinSparseRows || sparseRows >= rowsLeft);
}

}  // namespace

void getLocalMaxima(const double* data, double threshold, int32_t* count, double* sum,
                    int32_t columns, int32_t rows, bool avx2, int32_t maxBandRows,
                    int32_t maskWords, int32_t listValues, int32_t sparseValues) {
    *sum = 0.0;
    *count = 0;
    if (rows < 3 || columns < 3) return;
#if MEXKIT_HAVE_AVX2_PATH
    avx2 = avx2 && mexkit::cpuHasAvx2();
#else
    avx2 = false;
#endif
    if (maxBandRows < 1) maxBandRows = 1;
    if (maxBandRows > kMaxBandRows) maxBandRows = kMaxBandRows;
    if (maskWords < 1) maskWords = 1;
    if (maskWords > kMaskWords) maskWords = kMaskWords;
    if (listValues < 0) listValues = 0;
    if (listValues > kListValues) listValues = kListValues;
    if (sparseValues < 0) sparseValues = 0;
    if (sparseValues > kSparseValues) sparseValues = kSparseValues;

    const int32_t interiorRows = rows - 2;
    const int32_t interiorColumns = columns - 2;
    // Band height of the dense lists from room for 9/40 of a row plus a
    // margin: random data has about one maximum in five elements. The
    // band's lists then share the whole buffer, so a row's list gets more
    // room than this (about a quarter of a row on the square arrays) and
    // rounding the band height down to whole vectors of four rows costs less
    // of it. Bands of at least four rows use the lists.
    const int32_t perRow = interiorColumns / 40 * 9 + 16;
    int32_t listRows = listValues / (perRow + 4);
    if (listRows > maxBandRows) listRows = maxBandRows;
    if (listRows > kMaxListRows) listRows = kMaxListRows;
    listRows -= listRows % 4;

    // Sparse bands first, as tall as they can be; each band's density sizes
    // the next one. A band that stops early (too many maxima) is taken again
    // at the height its density allows, or, when that density is too high,
    // its rows go to the dense paths a stretch at a time; the density of
    // each stretch decides whether sparse bands come back.
    int32_t sparseRows = sparseValues > 0 ? kMaxSparseRows : 0;
    for (int32_t r0 = 1; r0 <= interiorRows;) {
        const int32_t rowsLeft = interiorRows - (r0 - 1);
        if (sparseBandTaken(sparseRows, rowsLeft)) {
            const int32_t bandRows = rowsLeft < sparseRows ? rowsLeft : sparseRows;
            int32_t found = 0, scanned = 0;
            const bool complete =
                addSparseBand(data, threshold, columns, rows, r0, bandRows, sparseValues, avx2,
                              sum, count, &found, &scanned);
            // At least one column, so that a band that stopped at once
            // still yields a density.
            const int64_t elements =
                static_cast<int64_t>(bandRows) * (scanned > 0 ? scanned : 1);
            sparseRows = sparseRowsFor(found, elements, interiorColumns, sparseValues);
            if (complete) {
                r0 += bandRows;
                continue;
            }
            if (sparseRows < bandRows && sparseBandTaken(sparseRows, rowsLeft)) {
                continue;  // the same rows again, in a lower band
            }
        }
        const int32_t denseRows = rowsLeft < kDenseStretchRows ? rowsLeft : kDenseStretchRows;
        const int32_t before = *count;
        addDenseRows(data, threshold, columns, rows, r0, denseRows, listRows, maxBandRows,
                     maskWords, listValues, avx2, sum, count);
        sparseRows = sparseRowsFor(*count - before, static_cast<int64_t>(denseRows) *
                                                        interiorColumns,
                                   interiorColumns, sparseValues);
        r0 += denseRows;
    }
}

}  // namespace local_maxima_fast

void getLocalMaxima(const double* data, double threshold, int32_t* count, double* sum,
                    int32_t columns, int32_t rows) {
    if (mexkit::referenceForced()) {
        local_maxima_reference::getLocalMaxima(data, threshold, count, sum, columns, rows);
        return;
    }
    local_maxima_fast::getLocalMaxima(data, threshold, count, sum, columns, rows,
                                      mexkit::useAvx2());
}
