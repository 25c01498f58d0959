// Smooth synthetic pictures for the benchmarks: band-limited, deterministic,
// made in the benchmark itself. bench/octave/synthetic_picture.m draws the
// same parameters, so both benchmarks see the same kind of picture.
#ifndef MEXKIT_BENCH_SYNTHETIC_PICTURE_H
#define MEXKIT_BENCH_SYNTHETIC_PICTURE_H

#include <cstdint>
#include <vector>

namespace mexkit_bench {

// Mean grey level of a picture; the localMaximaStats benchmark uses it as
// the threshold, so that the bright half of the maxima count.
constexpr double kPictureMean = 128.0;

// A rows x columns picture, column-major, like a level of an image pyramid:
// kPictureMean plus a sum of plane waves with wavelengths of 22.5 to 180
// pixels (whatever the size) and amplitudes falling as 1/frequency, so
// values stay within about 60 .. 195; each value is rounded to single
// precision, as a pyramid level is. Few local maxima (about one pixel in
// 2200 at or above the mean, whatever the size) and no flat regions.
std::vector<double> smoothPicture(int32_t rows, int32_t columns);

// The same picture, kept until a picture of another size is asked for (the
// large ones take about a second to make). Not thread-safe.
const std::vector<double>& cachedSmoothPicture(int32_t rows, int32_t columns);

}  // namespace mexkit_bench

#endif
