// localMaximaStats: the scan without the host, by the reference loop, by the
// fast path the gateway takes and by the portable fast path, beside a
// count-only pass over the same array.
//
// Two kinds of input:
// - noise: values random in [0, 1) with a threshold of 0.5; about one
//   element in five is a local maximum of its four edge neighbours, half of
//   those pass the threshold. 480 x 640, 2048 x 2048, 4096 x 4096, a tall 65536 x 256
//   and a wide 256 x 65536 (the same number of elements as the large square).
// - picture: the smooth synthetic picture of synthetic_picture.h with its
//   mean as the threshold: few maxima (about one pixel in 2200). 480 x 640,
//   2048 x 2731, 4096 x 4096 and the tall and wide shapes.
//
// The count-only pass is the yardstick for the scan: the cheapest pass that
// reads every interior element and its four edge neighbours, column by
// column (AVX2 with a software prefetch where the processor has it), and
// only counts the maxima: no sum, no row order. Its count is checked
// against the scan's.
//
// The scan only reads its input, so the array is made once, outside the
// timer, and every timed call scans the same array. Bytes counted: the array
// read once (the scan writes nothing but two scalars). "maxima" is the count.
#include <benchmark/benchmark.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "bench_common.h"
#include "paths.h"
#include "local_maxima_stats.h"
#include "synthetic_picture.h"

#if MEXKIT_HAVE_AVX2_PATH
#include <immintrin.h>
#endif

using namespace mexkit::local_maxima_stats;

namespace {

using Scan = void (*)(const double*, double, int32_t*, double*, int32_t, int32_t);

std::vector<double> randomArray(int32_t rows, int32_t columns) {
    std::vector<double> a(static_cast<size_t>(rows) * columns);
    uint64_t state = 0x2545f4914f6cdd1dull;
    for (double& v : a) {
        state = state * 6364136223846793005ull + 1442695040888963407ull;
        v = static_cast<double>(state >> 11) * 0x1.0p-53;  // [0, 1)
    }
    return a;
}

void portable(const double* data, double t, int32_t* count, double* sum, int32_t columns,
              int32_t rows) {
    getLocalMaximaPaths[mexkit::Path::Portable](data, t, count, sum, columns, rows);
}

inline int32_t isMaximum(const double* p, ptrdiff_t M, double t) {
    const double v = *p;
    return (v >= t) & (v >= p[-M]) & (v >= p[M]) & (v >= p[1]) & (v >= p[-1]);
}

int32_t countOnlyPortable(const double* data, double t, int32_t columns, int32_t rows) {
    if (rows < 3 || columns < 3) return 0;
    const ptrdiff_t M = rows;
    int32_t n = 0;
    for (int32_t j = 1; j < columns - 1; ++j) {
        const double* column = data + j * M;
        for (int32_t i = 1; i < rows - 1; ++i) n += isMaximum(column + i, M, t);
    }
    return n;
}

#if MEXKIT_HAVE_AVX2_PATH
// Distance of the software prefetch ahead of the loads, in doubles, into the
// column to the right: the only column that is read for the first time (the
// current and the left one were read by the previous two columns' steps).
// Medians of three runs on pictures of 480 x 640 / 2048 x 2731 / 4096 x 4096,
// in ms: no prefetch 0.44 / 11.4 / 35.9; 64 ahead 0.41 / 10.1 / 30.1; 128
// ahead 0.39 / 8.8 / 27.6; 256 ahead 0.30 / 8.2 / 31.2 (but 26.5 on 4096 x
// 4096 noise, against 28.3 for 128); 512 ahead 0.41 / 9.9 / 30.4.
constexpr ptrdiff_t kCountPrefetchAhead = 256;

// Eight rows (one cache line) per step: two vectors of four rows, each
// compared with the threshold and with its four edge neighbours (the
// neighbours above and below are the unaligned loads one row off), the
// all-ones lanes subtracted from a vector of counts.
MEXKIT_TARGET_AVX2 int32_t countOnlyAvx2(const double* data, double t, int32_t columns,
                                         int32_t rows) {
    if (rows < 3 || columns < 3) return 0;
    const ptrdiff_t M = rows;
    const int32_t inner = rows - 2;
    const int32_t steps = inner / 8 * 8;
    const __m256d tv = _mm256_set1_pd(t);
    __m256i counts = _mm256_setzero_si256();
    int32_t tail = 0;
    const ptrdiff_t last = M * columns - 1;  // no prefetch beyond the array
    for (int32_t j = 1; j < columns - 1; ++j) {
        const ptrdiff_t start = j * M + 1;
        const double* p = data + start;
        int32_t i = 0;
        for (; i < steps; i += 8) {
            const ptrdiff_t ahead = start + i + M + kCountPrefetchAhead;
            _mm_prefetch(reinterpret_cast<const char*>(data + (ahead < last ? ahead : last)),
                         _MM_HINT_T0);
            for (int h = 0; h < 8; h += 4) {
                const double* q = p + i + h;
                const __m256d v = _mm256_loadu_pd(q);
                __m256d m = _mm256_cmp_pd(v, tv, _CMP_GE_OQ);
                m = _mm256_and_pd(m, _mm256_cmp_pd(v, _mm256_loadu_pd(q - M), _CMP_GE_OQ));
                m = _mm256_and_pd(m, _mm256_cmp_pd(v, _mm256_loadu_pd(q + M), _CMP_GE_OQ));
                m = _mm256_and_pd(m, _mm256_cmp_pd(v, _mm256_loadu_pd(q + 1), _CMP_GE_OQ));
                m = _mm256_and_pd(m, _mm256_cmp_pd(v, _mm256_loadu_pd(q - 1), _CMP_GE_OQ));
                counts = _mm256_sub_epi64(counts, _mm256_castpd_si256(m));
            }
        }
        for (; i < inner; ++i) tail += isMaximum(p + i, M, t);
    }
    int64_t lanes[4];
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(lanes), counts);
    return static_cast<int32_t>(lanes[0] + lanes[1] + lanes[2] + lanes[3]) + tail;
}
#endif

int32_t countOnly(const double* data, double t, int32_t columns, int32_t rows) {
#if MEXKIT_HAVE_AVX2_PATH
    if (mexkit::cpuHasAvx2()) return countOnlyAvx2(data, t, columns, rows);
#endif
    return countOnlyPortable(data, t, columns, rows);
}

struct Input {
    bool picture;
    int32_t rows, columns;
};

// The input is kept between the benchmarks of one case: the pictures take
// about a second to make at 4096 x 4096.
const std::vector<double>& inputOf(const Input& in) {
    if (in.picture) return mexkit_bench::cachedSmoothPicture(in.rows, in.columns);
    static Input last{false, -1, -1};
    static std::vector<double> noise;
    if (last.rows != in.rows || last.columns != in.columns) {
        noise = std::vector<double>();
        noise = randomArray(in.rows, in.columns);
        last = in;
    }
    return noise;
}

double thresholdOf(const Input& in) { return in.picture ? mexkit_bench::kPictureMean : 0.5; }

void scan(benchmark::State& state, const Input& in, Scan run) {
    const std::vector<double>& a = inputOf(in);
    const double t = thresholdOf(in);
    int32_t count = 0;
    double sum = 0.0;
    for (auto _ : state) {
        run(a.data(), t, &count, &sum, in.columns, in.rows);
        benchmark::DoNotOptimize(count);
        benchmark::DoNotOptimize(sum);
    }
    state.counters["maxima"] = count;
    mexkit_bench::setBytes(state, static_cast<double>(a.size()) * sizeof(double));
}

void countPass(benchmark::State& state, const Input& in) {
    const std::vector<double>& a = inputOf(in);
    const double t = thresholdOf(in);
    int32_t count = 0;
    for (auto _ : state) {
        count = countOnly(a.data(), t, in.columns, in.rows);
        benchmark::DoNotOptimize(count);
    }
    int32_t expected = 0;
    double sum = 0.0;
    reference::getLocalMaxima(a.data(), t, &expected, &sum, in.columns, in.rows);
    if (count != expected) state.SkipWithError("count-only pass disagrees with the scan");
    state.counters["maxima"] = count;
    mexkit_bench::setBytes(state, static_cast<double>(a.size()) * sizeof(double));
}

void registerCase(const Input& in) {
    const std::string group = std::string("localMaximaStats/") + (in.picture ? "picture-" : "") +
                              std::to_string(in.rows) + "x" + std::to_string(in.columns);
    mexkit_bench::registerBaselines(group,
                                    static_cast<size_t>(in.rows) * in.columns * sizeof(double));
    benchmark::RegisterBenchmark((group + "/count-only").c_str(),
                                 [in](benchmark::State& state) { countPass(state, in); })
        ->Unit(benchmark::kMillisecond);
    const struct {
        const char* name;
        Scan run;
    } paths[] = {
        {"/reference", reference::getLocalMaxima},
        {"/fast", getLocalMaxima},
        {"/fast-portable", portable},
    };
    for (const auto& p : paths) {
        const Scan run = p.run;
        benchmark::RegisterBenchmark((group + p.name).c_str(),
                                     [in, run](benchmark::State& state) { scan(state, in, run); })
            ->Unit(benchmark::kMillisecond);
    }
}

const bool registered = [] {
    const Input cases[] = {
        {false, 480, 640},   {false, 2048, 2048}, {false, 4096, 4096},
        {false, 65536, 256},  // tall
        {false, 256, 65536},  // wide
        {true, 480, 640},    {true, 2048, 2731},  {true, 4096, 4096},
        {true, 65536, 256},  {true, 256, 65536},
    };
    for (const Input& in : cases) registerCase(in);
    return true;
}();

}  // namespace
