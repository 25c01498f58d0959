// pyramidReduce: the computation without the host (double -> single, row
// pass, column pass, single -> double) by the reference loops and by the fast
// path, and, where OpenCV is available, cv::pyrDown on the same image in
// CV_32F and CV_64F. Two kinds of input: noise (values 0..255 with a
// fractional part) at 480 x 640 and 2048 x 2048, and the smooth synthetic
// picture of synthetic_picture.h at 480 x 640, 2048 x 2731 and 4096 x 4096.
//
// Nothing is written in place: the input, the scratch buffers and the result
// are prepared once, and every timed call reads the same input and rewrites
// the same result. Bytes counted: the doubles read and the doubles written
// (the scratch traffic of the pass-by-pass order is not counted, so the
// figures of all paths share one scale).
#include <benchmark/benchmark.h>

#include <cstdint>
#include <string>
#include <vector>

#include "bench_common.h"
#include "pyramid_reduce.h"
#include "synthetic_picture.h"

#if defined(MEXKIT_BENCH_HAVE_OPENCV) && __has_include(<opencv2/imgproc.hpp>)
#include <opencv2/core.hpp>
#include <opencv2/imgproc.hpp>
#define MEXKIT_BENCH_PYRDOWN 1
#else
#define MEXKIT_BENCH_PYRDOWN 0
#endif

using namespace mexkit::pyramid_reduce;

namespace {

// Noise: values 0..255 with a fractional part, column-major.
std::vector<double> noiseImage(int32_t rows, int32_t columns) {
    std::vector<double> image(static_cast<size_t>(rows) * columns);
    uint32_t state = 12345u;
    for (double& v : image) {
        state = state * 1664525u + 1013904223u;
        v = static_cast<double>(state >> 8) * (256.0 / 16777216.0);
    }
    return image;
}

std::vector<double> testImage(int32_t rows, int32_t columns, bool picture) {
    return picture ? mexkit_bench::cachedSmoothPicture(rows, columns) : noiseImage(rows, columns);
}

double ioBytes(int32_t rows, int32_t columns, size_t elementBytes) {
    const double in = static_cast<double>(rows) * columns;
    const double out = static_cast<double>(rows / 2) * (columns / 2);
    return (in + out) * static_cast<double>(elementBytes);
}

// kind 0: reference loops; 1: the fast path the gateway takes (blocked, one
// output column at a time); 2: the fast routines one whole pass after the
// other, as the four steps are written.
void reduce(benchmark::State& state, int32_t rows, int32_t columns, bool picture, int kind) {
    const std::vector<double> input = testImage(rows, columns, picture);
    const int32_t halfM = rows / 2;
    const int32_t halfN = columns / 2;
    std::vector<float> single(static_cast<size_t>(rows) * columns);
    std::vector<float> half(static_cast<size_t>(rows) * halfN);
    std::vector<float> reduced(static_cast<size_t>(halfM) * halfN);
    std::vector<double> output(reduced.size());
    for (auto _ : state) {
        if (kind == 0) {
            reference::reduceArray(input.data(), rows, columns, single.data(),
                                           half.data(), reduced.data(), output.data());
        } else if (kind == 1) {
            reduceArray(input.data(), rows, columns, single.data(), half.data(), reduced.data(),
                        output.data());
        } else {
            double2float(input.data(), single.data(), rows * columns);
            lowPass6xDecX(single.data(), half.data(), columns, rows);
            lowPass6yDecY(half.data(), reduced.data(), halfN, rows);
            float2double(reduced.data(), output.data(), halfM * halfN);
        }
        benchmark::DoNotOptimize(output.data());
        benchmark::ClobberMemory();
    }
    mexkit_bench::setBytes(state, ioBytes(rows, columns, sizeof(double)));
}

#if MEXKIT_BENCH_PYRDOWN
// The same column-major data seen as a row-major image of columns x rows
// pixels: a transposed image, which is the same amount of work.
void pyrDown(benchmark::State& state, int32_t rows, int32_t columns, bool picture, int depth) {
    cv::setNumThreads(0);  // single thread, like the modules
    const std::vector<double> input = testImage(rows, columns, picture);
    cv::Mat source(columns, rows, CV_64F, const_cast<double*>(input.data()));
    cv::Mat image;
    source.convertTo(image, depth);
    cv::Mat result;
    cv::pyrDown(image, result);  // allocates the result once, outside the timer
    for (auto _ : state) {
        cv::pyrDown(image, result);
        benchmark::DoNotOptimize(result.data);
        benchmark::ClobberMemory();
    }
    mexkit_bench::setBytes(state, ioBytes(rows, columns, depth == CV_64F ? 8 : 4));
}
#endif

void registerSize(int32_t rows, int32_t columns, bool picture) {
    const std::string group = std::string("pyramidReduce/") + (picture ? "picture-" : "") +
                              std::to_string(rows) + "x" + std::to_string(columns);
    mexkit_bench::registerBaselines(group, static_cast<size_t>(rows) * columns * sizeof(double));
    const struct {
        const char* name;
        int kind;
    } paths[] = {{"/reference", 0}, {"/fast", 1}, {"/fast-pass-by-pass", 2}};
    for (const auto& p : paths) {
        const int kind = p.kind;
        benchmark::RegisterBenchmark((group + p.name).c_str(),
                                     [rows, columns, picture, kind](benchmark::State& state) {
                                         reduce(state, rows, columns, picture, kind);
                                     })
            ->Unit(benchmark::kMillisecond);
    }
#if MEXKIT_BENCH_PYRDOWN
    benchmark::RegisterBenchmark((group + "/cv-pyrDown-32F").c_str(),
                                 [rows, columns, picture](benchmark::State& state) {
                                     pyrDown(state, rows, columns, picture, CV_32F);
                                 })
        ->Unit(benchmark::kMillisecond);
    benchmark::RegisterBenchmark((group + "/cv-pyrDown-64F").c_str(),
                                 [rows, columns, picture](benchmark::State& state) {
                                     pyrDown(state, rows, columns, picture, CV_64F);
                                 })
        ->Unit(benchmark::kMillisecond);
#endif
}

const bool registered = [] {
    registerSize(480, 640, false);
    registerSize(2048, 2048, false);
    registerSize(480, 640, true);
    registerSize(2048, 2731, true);
    registerSize(4096, 4096, true);
    return true;
}();

}  // namespace
