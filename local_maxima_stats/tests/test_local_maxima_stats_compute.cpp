// The scan on raw column-major data: the defined results on small fixtures,
// and every fast path against the literal reference loop, bit for bit. The
// scan of the same arrays stored row by row: every path against the
// column-major reference, bit for bit.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "local_maxima_stats.h"
#include "path_testing.h"
#include "test_support.h"

using namespace mexkit::local_maxima_stats;

using fast::kTuning;
using fast::TunedScanFn;
using fast::Tuning;
using mexkit::Path;
using mexkit_test::againstReference;
using mexkit_test::bitsOf;
using mexkit_test::onEveryPath;

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

// A fast path with a tuning, and the reference it is compared with.
struct Scans {
    TunedScanFn fast, reference;
};

// body(scans) on every fast path that runs here.
template <typename Body>
void onEveryFastScan(Body&& body) {
    againstReference(fast::getLocalMaximaTunedPaths,
                     [&](Path, TunedScanFn fast, TunedScanFn reference) {
                         body(Scans{fast, reference});
                     });
}

struct Stats {
    int32_t count;
    double sum;
};

// Column-major rows x cols array from its rows as written.
std::vector<double> byRows(int32_t rows, int32_t cols, const std::vector<double>& rowMajor) {
    std::vector<double> a(static_cast<size_t>(rows) * cols);
    for (int32_t i = 0; i < rows; ++i)
        for (int32_t j = 0; j < cols; ++j)
            a[i + static_cast<size_t>(j) * rows] = rowMajor[i * cols + j];
    return a;
}

// value added to itself `times` times, starting from +0.0.
double repeatedSum(double value, int times) {
    double s = 0.0;
    for (int k = 0; k < times; ++k) s += value;
    return s;
}

TEST(LocalMaximaStatsCompute, GetValAddressesColumnTimesRowsPlusRow) {
    const std::vector<double> a = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11};  // 3 x 4
    EXPECT_EQ(getVal(a.data(), 0, 0, 4, 3), 0.0);
    EXPECT_EQ(getVal(a.data(), 2, 1, 4, 3), 7.0);
    EXPECT_EQ(getVal(a.data(), 3, 2, 4, 3), 11.0);
    EXPECT_EQ(getVal(a.data(), 3, 2, -99, 3), 11.0) << "the number of columns is not read";
}

// A small array (column-major) with a threshold and its defined results.
struct DefinedCase {
    const char* what;
    int32_t rows, cols;
    std::vector<double> a;
    double t;
    int32_t count;
    double sum;
};

std::vector<DefinedCase> definedCases() {
    // 5 x 5: all -1e17 but four maxima; summed row by row they give 1,
    // summed down the columns they would give 2.
    std::vector<double> order(25, -1e17);
    order[1 + 5 * 1] = 1e16;
    order[1 + 5 * 3] = 1;
    order[3 + 5 * 1] = -1e16;
    order[3 + 5 * 3] = 1;

    std::vector<double> nanInside(49, 1.0);  // 7 x 7, NaN at (3, 3)
    nanInside[3 + 7 * 3] = kNaN;
    std::vector<double> infinities(25, 0.0);  // 5 x 5: +Inf at (1, 1), -Inf at (3, 3)
    infinities[1 + 5 * 1] = kInf;
    std::vector<double> bothInfinities = infinities;
    for (double& v : bothInfinities) v = -kInf;
    bothInfinities[1 + 5 * 1] = kInf;

    const double c = 0.1;
    return {
        {"2 x 5 has no interior", 2, 5, std::vector<double>(10, 5.0), 0, 0, 0.0},
        {"5 x 2 has no interior", 5, 2, std::vector<double>(10, 5.0), 0, 0, 0.0},
        {"1 x 1", 1, 1, {5.0}, 0, 0, 0.0},
        {"3 x 3: the centre", 3, 3, byRows(3, 3, {0, 0, 0, 0, 2, 0, 0, 0, 0}), 0, 1, 2.0},
        {"3 x 3: border elements are never candidates", 3, 3,
         byRows(3, 3, {9, 1, 9, 1, 0, 1, 9, 1, 9}), -5, 0, 0.0},
        {"larger diagonal neighbours do not stop", 3, 3, byRows(3, 3, {9, 1, 9, 1, 2, 1, 9, 1, 9}),
         0, 1, 2.0},
        {"larger upper neighbour stops", 3, 3, byRows(3, 3, {0, 3, 0, 0, 2, 0, 0, 0, 0}), 0, 0,
         0.0},
        {"larger lower neighbour stops", 3, 3, byRows(3, 3, {0, 0, 0, 0, 2, 0, 0, 3, 0}), 0, 0,
         0.0},
        {"larger left neighbour stops", 3, 3, byRows(3, 3, {0, 0, 0, 3, 2, 0, 0, 0, 0}), 0, 0, 0.0},
        {"larger right neighbour stops", 3, 3, byRows(3, 3, {0, 0, 0, 0, 2, 3, 0, 0, 0}), 0, 0,
         0.0},
        {"equal to the threshold counts", 3, 3, byRows(3, 3, {0, 0, 0, 0, 2, 0, 0, 0, 0}), 2, 1,
         2.0},
        {"just below the threshold does not", 3, 3, byRows(3, 3, {0, 0, 0, 0, 2, 0, 0, 0, 0}),
         std::nextafter(2.0, 3.0), 0, 0.0},
        {"equal neighbours count: a flat region", 4, 6, std::vector<double>(24, c), c, 8,
         repeatedSum(c, 8)},
        {"constant array below the threshold", 4, 6, std::vector<double>(24, c), 0.2, 0, 0.0},
        {"negative maxima, negative sum", 4, 4, std::vector<double>(16, -2.5), -kInf, 4, -10.0},
        {"one maximum of zero", 3, 3, std::vector<double>(9, -0.0), -1, 1, 0.0},
        {"NaN threshold", 4, 6, std::vector<double>(24, c), kNaN, 0, 0.0},
        {"a NaN blocks itself and its edge neighbours", 7, 7, nanInside, 0, 20, 20.0},
        {"+Inf counts whatever the threshold", 5, 5, infinities, kInf, 1, kInf},
        {"+Inf and the zeros it does not touch", 5, 5, infinities, 0, 7, kInf},
        {"+Inf and -Inf maxima give NaN", 5, 5, bothInfinities, -kInf, 7, kNaN},
        {"scan order", 5, 5, order, -2e16, 4, 1.0},
    };
}

// The array of a case as the scan under test takes it.
using Layout = std::vector<double> (*)(int32_t rows, int32_t cols, const std::vector<double>& a);

std::vector<double> asStored(int32_t, int32_t, const std::vector<double>& a) { return a; }

// The column-major rows x cols array a stored row by row (element (i, j) at
// i*cols + j).
std::vector<double> rowMajorOf(int32_t rows, int32_t cols, const std::vector<double>& a) {
    return mexkit_test::rowMajorCopy(a, rows, cols);
}

// Every path of table gives the defined results of every case, with the
// arrays laid out by layout, and never uses the pointer of an array
// without interior.
void expectDefinedResults(const mexkit::PathTable<ScanFn>& table, Layout layout) {
    const std::vector<DefinedCase> cases = definedCases();
    onEveryPath(table, [&](Path, ScanFn scan) {
        for (const auto& k : cases) {
            const std::vector<double> a = layout(k.rows, k.cols, k.a);
            int32_t count = -7;
            double sum = -3.5;  // both are reset on entry
            scan(a.data(), k.t, &count, &sum, k.cols, k.rows);
            EXPECT_EQ(count, k.count) << k.what;
            if (std::isnan(k.sum)) {
                EXPECT_TRUE(std::isnan(sum)) << k.what << ", sum " << sum;
            } else {
                EXPECT_EQ(bitsOf(sum), bitsOf(k.sum))
                    << k.what << ", sum " << sum;
            }
        }
        // No data at all: the pointer is not used.
        for (int32_t rows : {0, 1, 2, 5, -1}) {
            for (int32_t cols : {0, 2, -3}) {
                int32_t count = 9;
                double sum = -1.0;
                scan(nullptr, 0.0, &count, &sum, cols, rows);
                EXPECT_EQ(count, 0) << rows << " x " << cols;
                EXPECT_EQ(bitsOf(sum), bitsOf(0.0)) << rows << " x " << cols;
            }
        }
    });
}

TEST(LocalMaximaStatsCompute, DefinedResultsOnSmallArrays) {
    expectDefinedResults(getLocalMaximaPaths, asStored);
}

// The same arrays stored row by row: the same results on every path of the
// row-major scan, the scan order's sum of 1 included (2 if the maxima were
// added in the order of their columns).
TEST(LocalMaximaStatsCompute, RowMajorPathsGiveTheDefinedResults) {
    expectDefinedResults(getLocalMaximaRowMajorPaths, rowMajorOf);
}

// Arrays whose values come from a handful of levels: ties and flat regions
// everywhere, with an occasional NaN or infinity.
std::vector<double> fewLevels(size_t count, uint64_t seed) {
    const double levels[] = {-1.0, 0.0, -0.0, 0.5, 1.0, 3.0, kInf, kNaN};
    mexkit_test::Rng rng(seed);
    std::vector<double> a(count);
    for (double& v : a) {
        const int r = rng.below(100);
        v = r < 96 ? levels[r % 6] : levels[6 + r % 2];
    }
    return a;
}

// A plateau: every interior element a maximum but for a few random values,
// so that row lists overflow and the mask path takes over.
std::vector<double> plateau(size_t count, uint64_t seed) {
    std::vector<double> a = mexkit_test::mixedDoubles(count, seed);
    mexkit_test::Rng rng(seed + 1);
    for (double& v : a) {
        if (rng.below(50) != 0) v = 0.5;
    }
    return a;
}

::testing::AssertionResult sameAsReference(const std::vector<double>& a, int32_t rows, int32_t cols,
                                           double t, const Scans& scans, const Tuning& cfg) {
    Stats ref{0, 0.0};
    Stats fast{-1, -1.0};
    scans.reference(a.data(), t, &ref.count, &ref.sum, cols, rows, cfg);
    scans.fast(a.data(), t, &fast.count, &fast.sum, cols, rows, cfg);
    if (ref.count == fast.count && bitsOf(ref.sum) == bitsOf(fast.sum)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << rows << " x " << cols << ", t = " << t
           << ", band rows " << cfg.maxBandRows << ", mask words " << cfg.maskWords
 << ", list values " << cfg.listValues << ", sparse values " << cfg.sparseValues
           << ": reference count " << ref.count << " sum "
           << ref.sum << " (0x" << std::hex << bitsOf(ref.sum) << std::dec << "), fast count "
           << fast.count << " sum " << fast.sum << " (0x" << std::hex << bitsOf(fast.sum) << ")";
}

TEST(LocalMaximaStatsCompute, FastPathsMatchTheReferenceAroundVectorBandAndWordEdges) {
    // Interior rows 1..7 cover each vector remainder; 64, 65, 67, 68 and 131
    // sit on and past band edges. Interior columns 63..66, 129 and 198 sit on
    // and past 64-column mask words.
    const int32_t rowsList[] = {3, 4, 5, 6, 7, 9, 66, 67, 69, 70, 133};
    const int32_t colsList[] = {3, 4, 5, 65, 66, 67, 68, 131, 200};
    // Smaller bands, masks and lists than the defaults move the band edges,
    // force single-row mask bands taken in column chunks (mask words 1 to 3),
    // bands of lists of 4 to 12 rows and small lists that overflow.
    const int32_t lists = kTuning.listValues;
    const Tuning configs[] = {kTuning,      {5, 8192, lists}, {12, 8192, lists}, {1, 8192, lists},
                              {64, 1, lists}, {64, 8192, 0},    {64, 2, 0},        {64, 3, 0},
                              {7, 5, 0},      {64, 8192, 600},  {64, 1, 600},      {7, 5, 300}};
    uint64_t seed = 1;
    for (int32_t rows : rowsList) {
        for (int32_t cols : colsList) {
            const size_t n = static_cast<size_t>(rows) * cols;
            const std::vector<double> mixed = mexkit_test::mixedDoubles(n, seed++, 0.05);
            const std::vector<double> special = mexkit_test::mixedDoubles(n, seed++, 0.3);
            const std::vector<double> levels = fewLevels(n, seed++);
            const std::vector<double> flat = plateau(n, seed++);
            onEveryFastScan([&](const Scans& scans) {
                for (const Tuning& cfg : configs) {
                    EXPECT_TRUE(sameAsReference(flat, rows, cols, 0.0, scans, cfg));
                    EXPECT_TRUE(sameAsReference(mixed, rows, cols, -kInf, scans, cfg));
                    EXPECT_TRUE(sameAsReference(mixed, rows, cols, 0.25, scans, cfg));
                    EXPECT_TRUE(sameAsReference(special, rows, cols, -kInf, scans, cfg));
                    EXPECT_TRUE(sameAsReference(levels, rows, cols, 0.0, scans, cfg));
                    EXPECT_TRUE(sameAsReference(levels, rows, cols, -kInf, scans, cfg));
                }
                EXPECT_TRUE(sameAsReference(levels, rows, cols, kNaN, scans, configs[0]));
            });
        }
    }
}

TEST(LocalMaximaStatsCompute, FastPathsMatchTheReferenceOnLargeTallAndWideArrays) {
    const struct {
        int32_t rows, cols;
    } shapes[] = {
        {4096, 4096},  // bands of 12 rows of lists
        {20000, 300},  // tall: bands of 64 rows of lists
        {300, 70000},  // wide: no room for lists; the mask limits bands to 4 rows
        {5, 600000},   // too wide for one mask row: rows in column chunks
    };
    uint64_t seed = 100;
    for (const auto& s : shapes) {
        const size_t n = static_cast<size_t>(s.rows) * s.cols;
        const std::vector<double> mixed = mexkit_test::mixedDoubles(n, seed++);
        const std::vector<double> levels = fewLevels(n, seed++);
        const std::vector<double> flat = plateau(n, seed++);
        onEveryFastScan([&](const Scans& scans) {
            EXPECT_TRUE(sameAsReference(flat, s.rows, s.cols, 0.0, scans, kTuning));
            EXPECT_TRUE(sameAsReference(mixed, s.rows, s.cols, -kInf, scans, kTuning));
            EXPECT_TRUE(sameAsReference(levels, s.rows, s.cols, 0.5, scans, kTuning));
        });
    }
}

// Few maxima, as in a picture: a background below the threshold 0 (with
// many maxima of its own that the threshold rejects), rare spikes drawn from
// the mixed values (NaN, infinities, signed zeros, subnormals, ties), and a
// few flat patches at or above 0 where every interior element counts:
// dense spots that overflow small sparse lists and stop bands early.
std::vector<double> fewMaxima(int32_t rows, int32_t cols, uint64_t seed, int patches) {
    const size_t n = static_cast<size_t>(rows) * cols;
    const std::vector<double> spikes = mexkit_test::mixedDoubles(n, seed, 0.3);
    mexkit_test::Rng rng(seed + 1);
    std::vector<double> a(n);
    for (size_t k = 0; k < n; ++k) {
        a[k] = rng.below(300) == 0 ? spikes[k] : -1.0 - rng.uniform();
    }
    const double levels[] = {0.5, 0.0, -0.0, 3.0};
    for (int p = 0; p < patches; ++p) {
        const int32_t h = 1 + rng.below(12 < rows ? 12 : rows);
        const int32_t w = 1 + rng.below(40 < cols ? 40 : cols);
        const int32_t i0 = rng.below(rows - h + 1);
        const int32_t j0 = rng.below(cols - w + 1);
        const double level = levels[rng.below(4)];
        for (int32_t j = j0; j < j0 + w; ++j)
            for (int32_t i = i0; i < i0 + h; ++i) a[i + static_cast<size_t>(j) * rows] = level;
    }
    return a;
}

TEST(LocalMaximaStatsCompute, FastPathsMatchTheReferenceOnFewMaxima) {
    // Interior rows around the vector steps of the sparse kernel (8 rows),
    // the lowest sparse band (32 rows), the prefetch distance that splits a
    // column's steps (256 rows) and the tallest band (4096 rows); columns
    // from the smallest interior to several hundred.
    const struct {
        int32_t rows, cols;
    } shapes[] = {{3, 3},     {4, 5},     {10, 66},  {11, 3},    {33, 200},  {34, 67},
                  {35, 5},    {41, 131},  {100, 66}, {131, 200}, {250, 40},  {258, 40},
                  {265, 33},  {700, 90},  {2000, 300}, {4097, 5}, {4098, 40}, {4099, 7},
                  {4105, 40}, {9000, 12}, {40, 3000}};
    // Sparse lists of the full size and small enough to overflow on a few
    // spikes or on one patch, over the default and small dense buffers.
    const int32_t lists = kTuning.listValues;
    const int32_t full = kTuning.sparseValues;
    const Tuning configs[] = {kTuning,           {64, 8192, lists, 8},  {64, 8192, lists, 9},
                              {64, 8192, lists, 24}, {64, 8192, 600, 100}, {7, 5, 0, 1000},
                              {5, 8192, lists, 40},  {64, 1, 600, full},   {64, 8192, lists, 0}};
    uint64_t seed = 500;
    for (const auto& s : shapes) {
        const std::vector<double> quiet = fewMaxima(s.rows, s.cols, seed++, 0);
        const std::vector<double> patched = fewMaxima(s.rows, s.cols, seed++, 6);
        onEveryFastScan([&](const Scans& scans) {
            for (const Tuning& cfg : configs) {
                EXPECT_TRUE(sameAsReference(quiet, s.rows, s.cols, 0.0, scans, cfg));
                EXPECT_TRUE(sameAsReference(patched, s.rows, s.cols, 0.0, scans, cfg));
                EXPECT_TRUE(sameAsReference(patched, s.rows, s.cols, -0.0, scans, cfg));
            }
            // Every background maximum counts: the dense paths throughout.
            EXPECT_TRUE(sameAsReference(patched, s.rows, s.cols, -kInf, scans, kTuning));
            EXPECT_TRUE(sameAsReference(patched, s.rows, s.cols, kNaN, scans, kTuning));
        });
    }
    // No maxima until the last columns of a band of the greatest height,
    // which are a plateau: the lists fill to their last slot on the band's
    // last column, after the pace check has let every earlier column pass.
    const int32_t rows = Tuning::kMaxSparseRows + 2;
    const int32_t cols = 40;
    std::vector<double> edge = fewMaxima(rows, cols, seed, 0);
    for (int32_t j = cols - 4; j < cols; ++j)
        for (int32_t i = 0; i < rows; ++i) edge[i + static_cast<size_t>(j) * rows] = 0.5;
    onEveryFastScan([&](const Scans& scans) {
        EXPECT_TRUE(sameAsReference(edge, rows, cols, 0.0, scans, kTuning));
    });
}

// Mixed values with a large share of specials, a tenth of them NaNs of
// several payloads and signs (quiet and signalling), beside the infinities,
// signed zeros, subnormals and ties of mixedDoubles.
std::vector<double> nanPayloads(size_t count, uint64_t seed) {
    const uint64_t nans[] = {0x7ff8000000000000u, 0xfff8000000000000u, 0x7ff8000000000123u,
                             0xfffc0000000abcdeu, 0x7ff0000000000001u, 0xfff4000000000777u};
    std::vector<double> a = mexkit_test::mixedDoubles(count, seed, 0.2);
    mexkit_test::Rng rng(seed + 7);
    for (double& v : a) {
        if (rng.below(10) == 0) std::memcpy(&v, &nans[rng.below(6)], sizeof v);
    }
    return a;
}

// Every path of the row-major scan on the row-major copy of the
// column-major rows x cols array a gives the count and the bits of the sum
// that the column-major reference gives on a.
::testing::AssertionResult rowMajorSameAsReference(const std::vector<double>& a, int32_t rows,
                                                   int32_t cols, double t, ScanFn rowMajor) {
    const std::vector<double> byRow = rowMajorOf(rows, cols, a);
    Stats ref{0, 0.0};
    Stats got{-1, -1.0};
    reference::getLocalMaxima(a.data(), t, &ref.count, &ref.sum, cols, rows);
    rowMajor(byRow.data(), t, &got.count, &got.sum, cols, rows);
    if (ref.count == got.count && bitsOf(ref.sum) == bitsOf(got.sum)) {
        return ::testing::AssertionSuccess();
    }
    return ::testing::AssertionFailure()
           << rows << " x " << cols << " stored row by row, t = " << t << ": reference count "
           << ref.count << " sum " << ref.sum << " (0x" << std::hex << bitsOf(ref.sum) << std::dec
           << "), row-major count " << got.count << " sum " << got.sum << " (0x" << std::hex
           << bitsOf(got.sum) << ")";
}

TEST(LocalMaximaStatsCompute, RowMajorPathsMatchTheColumnMajorReference) {
    // Interior widths 0 .. 13 and around 32 and 64 cover every remainder of
    // the vector kernel's steps of four and eight columns; heights from no
    // interior to several rows; 4096 interior columns fill one chunk of a
    // row exactly, 4095 and 4097 to 4101 end a chunk short or start one
    // more.
    const int32_t rowsList[] = {1, 2, 3, 4, 5, 8, 17};
    const int32_t colsList[] = {1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12,
                                13, 14, 15, 33, 34, 35, 65, 66, 67, 69, 70, 130};
    const double thresholds[] = {0.0, -0.0, 0.25, -kInf, kInf, kNaN};
    uint64_t seed = 900;
    onEveryPath(getLocalMaximaRowMajorPaths, [&](Path, ScanFn rowMajor) {
        for (int32_t rows : rowsList) {
            for (int32_t cols : colsList) {
                const size_t n = static_cast<size_t>(rows) * cols;
                const std::vector<double> data[] = {
                    mexkit_test::mixedDoubles(n, seed++, 0.05), nanPayloads(n, seed++),
                    fewLevels(n, seed++), plateau(n, seed++)};
                for (const std::vector<double>& a : data) {
                    for (double t : thresholds) {
                        EXPECT_TRUE(rowMajorSameAsReference(a, rows, cols, t, rowMajor));
                    }
                }
            }
        }
        const struct {
            int32_t rows, cols;
        } wide[] = {{3, 4097}, {4, 4098}, {3, 4099}, {5, 4100}, {3, 4103}, {4, 8194}, {3, 8195},
                    {6, 12300}};
        for (const auto& s : wide) {
            const size_t n = static_cast<size_t>(s.rows) * s.cols;
            const std::vector<double> levels = fewLevels(n, seed++);
            const std::vector<double> flat = plateau(n, seed++);
            EXPECT_TRUE(rowMajorSameAsReference(nanPayloads(n, seed++), s.rows, s.cols, -kInf,
                                                rowMajor));
            EXPECT_TRUE(rowMajorSameAsReference(levels, s.rows, s.cols, 0.0, rowMajor));
            EXPECT_TRUE(rowMajorSameAsReference(flat, s.rows, s.cols, 0.0, rowMajor));
        }
        // Larger, not square either way round, and a picture-like array with
        // few maxima.
        const struct {
            int32_t rows, cols;
        } large[] = {{517, 1031}, {1031, 517}, {2050, 70}, {40, 3000}};
        for (const auto& s : large) {
            const size_t n = static_cast<size_t>(s.rows) * s.cols;
            const std::vector<double> mixed = mexkit_test::mixedDoubles(n, seed++);
            const std::vector<double> special = nanPayloads(n, seed++);
            const std::vector<double> flat = plateau(n, seed++);
            const std::vector<double> sparse = fewMaxima(s.rows, s.cols, seed++, 6);
            EXPECT_TRUE(rowMajorSameAsReference(mixed, s.rows, s.cols, -kInf, rowMajor));
            EXPECT_TRUE(rowMajorSameAsReference(special, s.rows, s.cols, 0.0, rowMajor));
            EXPECT_TRUE(rowMajorSameAsReference(flat, s.rows, s.cols, 0.0, rowMajor));
            EXPECT_TRUE(rowMajorSameAsReference(sparse, s.rows, s.cols, -0.0, rowMajor));
        }
    });
}

// The entries the gateway calls run the path their tables name for this
// process (the reference under MEXKIT_REFERENCE), and a fast path called with the
// default tuning is the fast path of the untuned table.
TEST(LocalMaximaStatsCompute, EntryRunsTheChosenPath) {
    const int32_t rows = 301, cols = 203;
    const std::vector<double> a = fewLevels(static_cast<size_t>(rows) * cols, 77);
    Stats chosen{-1, -1.0}, entry{-2, -2.0};
    getLocalMaximaPaths.bestFunction()(a.data(), 0.0, &chosen.count, &chosen.sum, cols, rows);
    getLocalMaxima(a.data(), 0.0, &entry.count, &entry.sum, cols, rows);
    EXPECT_EQ(chosen.count, entry.count);
    EXPECT_EQ(bitsOf(chosen.sum), bitsOf(entry.sum));
    const std::vector<double> byRow = rowMajorOf(rows, cols, a);
    Stats chosenRows{-3, -3.0}, entryRows{-4, -4.0};
    getLocalMaximaRowMajorPaths.bestFunction()(byRow.data(), 0.0, &chosenRows.count,
                                               &chosenRows.sum, cols, rows);
    getLocalMaximaRowMajor(byRow.data(), 0.0, &entryRows.count, &entryRows.sum, cols, rows);
    EXPECT_EQ(chosenRows.count, entryRows.count);
    EXPECT_EQ(bitsOf(chosenRows.sum), bitsOf(entryRows.sum));
    onEveryPath(getLocalMaximaPaths, [&](Path path, ScanFn scan) {
        Stats plain{-1, -1.0}, tuned{-2, -2.0};
        scan(a.data(), 0.0, &plain.count, &plain.sum, cols, rows);
        fast::getLocalMaximaTunedPaths[path](a.data(), 0.0, &tuned.count,
                                                          &tuned.sum, cols, rows, kTuning);
        EXPECT_EQ(plain.count, tuned.count);
        EXPECT_EQ(bitsOf(plain.sum), bitsOf(tuned.sum));
    });
}

}  // namespace
