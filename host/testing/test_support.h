// Helpers shared by the tests of every module: bit-exact comparison and
// random data that mixes ordinary values with the IEEE special cases.
#ifndef MEXKIT_TEST_SUPPORT_H
#define MEXKIT_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace mexkit_test {

uint64_t bitsOf(double x);
uint32_t bitsOf(float x);

// Succeeds when both ranges hold the same bit patterns (NaN payloads and
// signs of zeros included); otherwise names the first differing index.
::testing::AssertionResult sameBits(const double* expected, const double* actual, size_t count);
::testing::AssertionResult sameBits(const float* expected, const float* actual, size_t count);
::testing::AssertionResult sameBits(const std::vector<double>& expected,
                                    const std::vector<double>& actual);
::testing::AssertionResult sameBits(const std::vector<float>& expected,
                                    const std::vector<float>& actual);

// Random doubles: mostly values of mixed sign and magnitude, with a share of
// repeats (ties), +-0, +-Inf, NaN, subnormals and huge values.
std::vector<double> mixedDoubles(size_t count, uint64_t seed, double specialShare = 0.05);
// The same for single precision.
std::vector<float> mixedFloats(size_t count, uint64_t seed, double specialShare = 0.05);

// The rows x columns matrix held column-major in a, stored row by row
// (element (i, j) at i*columns + j). With the two counts swapped it takes a
// matrix stored row by row back to column-major order.
std::vector<double> rowMajorCopy(const double* a, int32_t rows, int32_t columns);
inline std::vector<double> rowMajorCopy(const std::vector<double>& a, int32_t rows,
                                        int32_t columns) {
    return rowMajorCopy(a.data(), rows, columns);
}

// A small deterministic generator (splitmix64) so results repeat everywhere.
class Rng {
public:
    explicit Rng(uint64_t seed) : state_(seed) {}
    uint64_t next();
    double uniform();  // [0, 1)
    int below(int n);  // [0, n)
private:
    uint64_t state_;
};

}  // namespace mexkit_test

#endif
