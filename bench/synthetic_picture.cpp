#include "synthetic_picture.h"

#include <cmath>
#include <cstddef>
#include <utility>

namespace mexkit_bench {

namespace {

constexpr int kWaves = 24;
constexpr double kTwoPi = 6.283185307179586;

// Park-Miller minimal standard generator. Every step is exact in double
// arithmetic, so the Octave mirror draws the same numbers.
class Minstd {
public:
    double next() {  // (0, 1)
        state_ = std::fmod(state_ * 48271.0, 2147483647.0);
        return state_ / 2147483647.0;
    }

private:
    double state_ = 20261218.0;
};

}  // namespace

std::vector<double> smoothPicture(int32_t rows, int32_t columns) {
    const size_t M = rows > 0 ? static_cast<size_t>(rows) : 0;
    const size_t N = columns > 0 ? static_cast<size_t>(columns) : 0;
    // Wave k: value a_k cos(2 pi (u_k i + v_k j) + phi_k), split into a row
    // factor and a column factor so that the picture costs two products per
    // wave and pixel.
    std::vector<double> rowCos(kWaves * M), rowSin(kWaves * M);
    std::vector<double> colCos(kWaves * N), colSin(kWaves * N);
    Minstd rng;
    double amplitudes = 0.0;
    double amp[kWaves];
    for (int k = 0; k < kWaves; ++k) {
        const double f = (1.0 / 180.0) * std::pow(8.0, rng.next());  // cycles per pixel
        const double angle = kTwoPi * rng.next();
        const double phase = kTwoPi * rng.next();
        amp[k] = 1.0 / f;
        amplitudes += amp[k];
        const double u = f * std::cos(angle);
        const double v = f * std::sin(angle);
        for (size_t i = 0; i < M; ++i) {
            const double p = kTwoPi * u * static_cast<double>(i) + phase;
            rowCos[k * M + i] = std::cos(p);
            rowSin[k * M + i] = std::sin(p);
        }
        for (size_t j = 0; j < N; ++j) {
            const double p = kTwoPi * v * static_cast<double>(j);
            colCos[k * N + j] = std::cos(p);
            colSin[k * N + j] = std::sin(p);
        }
    }
    const double scale = 98.0 / amplitudes;
    for (int k = 0; k < kWaves; ++k) {
        for (size_t i = 0; i < M; ++i) {
            rowCos[k * M + i] *= scale * amp[k];
            rowSin[k * M + i] *= scale * amp[k];
        }
    }
    std::vector<double> picture(M * N, 0.0);
    for (size_t j = 0; j < N; ++j) {
        double* column = picture.data() + j * M;
        for (int k = 0; k < kWaves; ++k) {
            const double c = colCos[k * N + j];
            const double s = colSin[k * N + j];
            const double* rc = rowCos.data() + k * M;
            const double* rs = rowSin.data() + k * M;
            for (size_t i = 0; i < M; ++i) column[i] += rc[i] * c - rs[i] * s;
        }
        for (size_t i = 0; i < M; ++i) {
            column[i] = static_cast<double>(static_cast<float>(kPictureMean + column[i]));
        }
    }
    return picture;
}

const std::vector<double>& cachedSmoothPicture(int32_t rows, int32_t columns) {
    // One picture at a time: the benchmarks of one size run one after the
    // other, and the large pictures take 128 MB each.
    static std::pair<int32_t, int32_t> size{-1, -1};
    static std::vector<double> picture;
    if (size != std::make_pair(rows, columns)) {
        picture = std::vector<double>();
        picture = smoothPicture(rows, columns);
        size = {rows, columns};
    }
    return picture;
}

}  // namespace mexkit_bench
