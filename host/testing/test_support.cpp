/*
 * Compares floating-point data by bit pattern and generates seeded test data rich in awkward
 * values. The public comparison overloads, for pointers and vectors, end in one template that
 * picks the integer width through bitsOf. The data generators share another template that takes
 * all its draws from a single Rng, so adding or removing a draw shifts the values after it.
 */
#include "test_support.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <sstream>

namespace mexkit_test {

uint64_t bitsOf(double x) {
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

uint32_t bitsOf(float x) {
    uint32_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

namespace {

// Comparing with == would call a NaN different from itself and +0 equal to -0. A count of 0
// succeeds without touching either pointer.
template <typename T>
::testing::AssertionResult compareBits(const T* expected, const T* actual, size_t count) {
    for (size_t i = 0; i < count; ++i) {
        if (bitsOf(expected[i]) != bitsOf(actual[i])) {
            std::ostringstream text;
            // Enough digits that two different finite values never print alike; the hex bits tell
            // NaNs apart.
            text.precision(std::numeric_limits<T>::max_digits10);
            text << "first difference at index " << i << " of " << count << ": expected "
                 << expected[i] << " (0x" << std::hex << bitsOf(expected[i]) << "), got "
                 << std::dec << actual[i] << " (0x" << std::hex << bitsOf(actual[i]) << ")";
            return ::testing::AssertionFailure() << text.str();
        }
    }
    return ::testing::AssertionSuccess();
}

template <typename T>
::testing::AssertionResult compareVectors(const std::vector<T>& expected,
                                          const std::vector<T>& actual) {
    // Checked first because compareBits reads the same count from both vectors.
    if (expected.size() != actual.size()) {
        return ::testing::AssertionFailure() << "sizes differ: expected " << expected.size()
                                             << " elements, got " << actual.size();
    }
    return compareBits(expected.data(), actual.data(), expected.size());
}

template <typename T>
std::vector<T> mixed(size_t count, uint64_t seed, double specialShare) {
    Rng rng(seed);
    const T specials[] = {
        T(0), -T(0), std::numeric_limits<T>::infinity(), -std::numeric_limits<T>::infinity(),
        std::numeric_limits<T>::quiet_NaN(), std::numeric_limits<T>::denorm_min(),
        -std::numeric_limits<T>::denorm_min() * T(3), std::numeric_limits<T>::min() / T(2),
        std::numeric_limits<T>::max(), -std::numeric_limits<T>::max() / T(3)};
    const int nSpecials = static_cast<int>(sizeof specials / sizeof specials[0]);
    std::vector<T> values(count);
    for (size_t i = 0; i < count; ++i) {
        // One draw picks the kind. With a share of 0.05, below 0.05 gives a special, 0.05 up to
        // 0.10 a repeat, and the rest an ordinary value.
        const double u = rng.uniform();
        if (u < specialShare) {
            values[i] = specials[rng.below(nSpecials)];
        } else if (u < 2 * specialShare && i > 0) {
            // The first element has nothing to repeat, and below(0) would divide by zero. The
            // value repeated may itself be a special.
            values[i] = values[rng.below(static_cast<int>(i))];  // a tie with an earlier value
        } else {
            // A factor in [0.5, 1.5) times a power of two from -10 to 10 gives magnitudes from
            // 2^-11 to just under 1536.
            const double magnitude = std::ldexp(rng.uniform() + 0.5, rng.below(21) - 10);
            values[i] = static_cast<T>(rng.below(2) ? magnitude : -magnitude);
        }
    }
    return values;
}

}  // namespace

::testing::AssertionResult sameBits(const double* e, const double* a, size_t n) {
    return compareBits(e, a, n);
}
::testing::AssertionResult sameBits(const float* e, const float* a, size_t n) {
    return compareBits(e, a, n);
}
::testing::AssertionResult sameBits(const std::vector<double>& e, const std::vector<double>& a) {
    return compareVectors(e, a);
}
::testing::AssertionResult sameBits(const std::vector<float>& e, const std::vector<float>& a) {
    return compareVectors(e, a);
}

std::vector<double> mixedDoubles(size_t count, uint64_t seed, double specialShare) {
    return mixed<double>(count, seed, specialShare);
}
std::vector<double> rowMajorCopy(const double* a, int32_t rows, int32_t columns) {
    // A zero or negative count becomes 0 before the multiplication, giving an empty result without
    // reading a.
    const size_t m = rows > 0 ? static_cast<size_t>(rows) : 0;
    const size_t n = columns > 0 ? static_cast<size_t>(columns) : 0;
    std::vector<double> out(m * n);
    for (size_t i = 0; i < m; ++i) {
        // In a 2 x 3 matrix, element (0, 1) is read from a[2] and stored at out[1].
        for (size_t j = 0; j < n; ++j) out[i * n + j] = a[j * m + i];
    }
    return out;
}

std::vector<float> mixedFloats(size_t count, uint64_t seed, double specialShare) {
    return mixed<float>(count, seed, specialShare);
}

// Only the increment is kept in the state; the mixing works on a copy. Unsigned overflow wraps by
// definition.
uint64_t Rng::next() {
    uint64_t z = (state_ += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

// The top 53 bits fit a double exactly, so the largest result is 1 - 2^-53 and rounding never
// yields 1.
double Rng::uniform() { return static_cast<double>(next() >> 11) * 0x1.0p-53; }

// n must be positive: 0 would divide by zero, and a negative n would convert to a huge divisor.
int Rng::below(int n) { return static_cast<int>(next() % static_cast<uint64_t>(n)); }

}  // namespace mexkit_test
