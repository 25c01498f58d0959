// The mask algorithm of the fast order: a pass down the columns of a band
// records which elements are maxima in a bit mask, a second pass adds them
// row by row. Portable and AVX2 kernels side by side.
#include "local_maxima_private.h"

namespace mexkit::local_maxima_stats {

namespace fast {

namespace {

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

void maskBandPortable(const Band& band) {
    const ptrdiff_t M = band.rows;
    uint64_t bits[kTuning.maxBandRows];
    for (int32_t w = 0; w < band.words; ++w) {
        const int32_t jStart = band.j0 + 64 * w;
        const int32_t jEnd = jStart + 64 < band.j1 ? jStart + 64 : band.j1;
        for (int32_t b = 0; b < band.bandRows; ++b) bits[b] = 0;
        for (int32_t j = jStart; j < jEnd; ++j) {
            const double* column = band.data + static_cast<ptrdiff_t>(j) * M + band.r0;
            if (j + Tuning::kPrefetchColumns < band.j1 + 1) {
                prefetchRun(column + Tuning::kPrefetchColumns * M - 1, band.bandRows + 2);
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
// Four rows of a column at a time: one vector holds rows r .. r+3 of column
// j, and its four neighbours are the same rows of columns j-1 and j+1 and the
// vectors one row up and one row down. The comparison results (all ones or
// all zeros per lane) select this column's bit in four row words at once.
MEXKIT_TARGET_AVX2 void maskBandAvx2(const Band& band) {
    const ptrdiff_t M = band.rows;
    const int32_t groups = band.bandRows / 4;
    const int32_t vectorRows = groups * 4;
    const __m256d t = _mm256_set1_pd(band.threshold);
    __m256d acc[kTuning.maxBandRows / 4];
    uint64_t tail[4];
    for (int32_t w = 0; w < band.words; ++w) {
        const int32_t jStart = band.j0 + 64 * w;
        const int32_t jEnd = jStart + 64 < band.j1 ? jStart + 64 : band.j1;
        for (int32_t g = 0; g < groups; ++g) acc[g] = _mm256_setzero_pd();
        for (int32_t b = vectorRows; b < band.bandRows; ++b) tail[b - vectorRows] = 0;
        __m256i bit = _mm256_set1_epi64x(1);
        for (int32_t j = jStart; j < jEnd; ++j) {
            const double* column = band.data + static_cast<ptrdiff_t>(j) * M + band.r0;
            if (j + Tuning::kPrefetchColumns < band.j1 + 1) {
                const double* ahead = column + Tuning::kPrefetchColumns * M - 1;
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

}  // namespace

// Rows r0 .. r0+rowCount-1 through the mask path, bands as large as the
// mask buffer allows.
MEXKIT_NOINLINE void addMaskRows(const double* data, double threshold, int32_t columns,
                                 int32_t rows, int32_t r0, int32_t rowCount, int32_t maxBandRows,
                                 int32_t maskWords, mexkit::Path path, double* sum,
                                 int32_t* count) {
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

    uint64_t mask[kTuning.maskWords];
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
            LOCAL_MAXIMA_RUN_KERNEL(maskBand, band, path);
            addBand(band, sum, count);
        }
    }
}

}  // namespace fast

}  // namespace mexkit::local_maxima_stats
