// The lists algorithm of the fast order: a pass down the columns of a band
// appends each maximum to a list for its row, a second pass adds the lists
// row after row. Portable and AVX2 kernels side by side.
#include "local_maxima_private.h"

namespace mexkit::local_maxima_stats {

namespace fast {

namespace {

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
        if (j + Tuning::kPrefetchColumns < band.columns) {
            prefetchRun(column + Tuning::kPrefetchColumns * M - 1, band.bandRows + 2);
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

// Tables for turning the maxima bits of four column vectors (lanes = rows)
// into the bits of four row vectors; each row's selected elements then go
// to its list through kCompressTable.
struct ListTables {
    // The 16 maxima bits of a 4 x 4 block, column q's row l at bit 4q + l,
    // regrouped by row: row l's four column bits at bits 4l .. 4l+3. Indexed
    // by the bits of columns 0 and 1 (low) and of columns 2 and 3 (high).
    uint16_t byRowLow[256];
    uint16_t byRowHigh[256];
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
    return t;
}

constexpr ListTables kListTables = makeListTables();

// Appends the selected elements of one row vector to the list at `list`,
// holding *count values, at most `capacity`.
MEXKIT_TARGET_AVX2 inline void appendRow(double* list, int32_t* count, int32_t capacity,
                                         __m256d row, unsigned selection) {
    int32_t n = *count;
    const __m256i lanes =
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kCompressTable.lanes[selection]));
    _mm256_storeu_pd(list + n,
                     _mm256_castps_pd(_mm256_permutevar8x32_ps(_mm256_castpd_ps(row), lanes)));
    n += kCompressTable.selected[selection];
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
        bandRows <= Tuning::kShortBandRows ? Tuning::kShortBandPrefetchColumns
                                           : Tuning::kPrefetchColumns;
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

}  // namespace

// Runs one band through the lists and adds it to *sum and *count. Returns
// false, with *sum and *count untouched, when a list filled up.
MEXKIT_NOINLINE bool addListBand(const double* data, double threshold, int32_t columns,
                                 int32_t rows, int32_t r0, int32_t bandRows, int32_t listValues,
                                 mexkit::Path path, double* sum, int32_t* count) {
    double lists[kTuning.listValues];
    int32_t counts[Tuning::kMaxListRows];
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
    LOCAL_MAXIMA_RUN_KERNEL(listBand, band, path);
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

}  // namespace fast

}  // namespace mexkit::local_maxima_stats
