// The vector log's decision and self-check, and its array form.
#include "vector_log.h"

#include <math.h>
#include <stdint.h>
#include <string.h>

#include "log_table.h"
#include "vector_log_avx2.h"

#if MEXKIT_HAVE_VECTOR_LOG
#include <gnu/libc-version.h>
#endif

namespace mexkit::pairwise_weights::vector_log {

namespace {

double fromBits(uint64_t bits) {
    double x;
    memcpy(&x, &bits, sizeof x);
    return x;
}

// Arguments where the C library's FMA and non-FMA builds of log differ in
// the last bit: on the main path (the first 16) and near 1.
const uint64_t kBuildDiscriminators[32] = {
    0x3fe74b12bff98a62, 0x3ff29500a6a33191, 0x3feac238f31f8544, 0x3ffa5e7f94e43bcf,
    0x3fe94d5bf8575376, 0x3fe766ed6934db62, 0x3ff15bfdf36b40b1, 0x3ff91836ff4d5483,
    0x3ff76adf0c30a33e, 0x3fed383ccb22cd78, 0x3fe6b33e8d709915, 0x3ff277a52e871e07,
    0x3ff1a557c7a4137e, 0x3ff550676bac2922, 0x3feca0ee47865baf, 0x3fe70a581037ce45,
    0x3fee7f67aafe0df5, 0x3fee24446c081545, 0x3fee900f6a52b4b4, 0x3fef375b0b7c0648,
    0x3ff0c80d42803627, 0x3ff090d0eafa25c4, 0x3ff1000ba875b408, 0x3ff0f2d6215f4098,
    0x3ff1051cd21a4190, 0x3fee00b959d96354, 0x3fef233b86c0dc13, 0x3ff0ccac9f314060,
    0x3fee67c7954535d3, 0x3fee1ebd7891494f, 0x3ff0c484a73dfa79, 0x3fee5b6c8552378e,
};

// Arguments whose result changes when one fused operation is left out:
// near 1, r*B2 + B1 (4) and r^3 P + lo (4); on the main path z*invc - 1 (4).
const uint64_t kFusionProbes[12] = {
    0x3fee30720672a34d, 0x3fee69da2de171e3, 0x3feede2a45569401, 0x3fee78cf8ecd6526,
    0x3fee077f7b377377, 0x3feee7fe06d43d37, 0x3fee1b71b809ac1a, 0x3feeb48af0c3a0a0,
    0x3fe39faa4bd1458c, 0x40236891ed26dc9f, 0x3f949975f880916b, 0x3fb136a364ec30d7,
};

}  // namespace

int selfCheckInputs(double* out) {
    int n = 0;
    for (uint64_t bits : kBuildDiscriminators) out[n++] = fromBits(bits);
    for (uint64_t bits : kFusionProbes) out[n++] = fromBits(bits);
    // Two arguments in each of the table's intervals, at the binary
    // exponents -1, 0 and 40 (relative to the reduced range): a quarter and
    // a little past three quarters of the way through the interval.
    const uint64_t intervalBits = uint64_t(1)
                                  << (52 - mexkit::pairwise_weights::log_table::kTableBits);
    const int64_t exponents[] = {-1, 0, 40};
    for (int64_t exponent : exponents) {
        for (uint64_t i = 0; i < uint64_t(mexkit::pairwise_weights::log_table::kIntervals); ++i) {
            const uint64_t start = mexkit::pairwise_weights::log_table::kOffset + i * intervalBits +
                                   (static_cast<uint64_t>(exponent) << 52);
            out[n++] = fromBits(start + intervalBits / 4);
            out[n++] =
                fromBits(start + intervalBits / 4 * 3 + 0x9e3779b97f4a7ull % (intervalBits / 8));
        }
    }
    // 64 values near 1: both ends of the near-1 range and just outside it,
    // 1 itself and its neighbours, and a spread across the range.
    const double low = mexkit::pairwise_weights::log_table::kNearOneLow,
                 high = mexkit::pairwise_weights::log_table::kNearOneHigh;
    const double edges[] = {low,           nextafter(low, 0.0),  nextafter(low, 2.0),
                            high,          nextafter(high, 0.0), nextafter(high, 2.0),
                            1.0,           nextafter(1.0, 0.0),  nextafter(1.0, 2.0),
                            1.0 - 0x1p-30, 1.0 + 0x1p-30,        1.0 - 0x1p-12,
                            1.0 + 0x1p-12, 1.0 - 0x1p-7,         1.0 + 0x1p-7,
                            1.0 + 0x1p-5};
    for (double x : edges) out[n++] = x;
    const int spread = 64 - static_cast<int>(sizeof edges / sizeof edges[0]);
    for (int j = 0; j < spread; ++j) {
        // Evenly across [low, high), moved off the round values.
        out[n++] = low + (high - low) * (j + 0.37) / spread;
    }
    return n;
}

#if MEXKIT_HAVE_VECTOR_LOG

namespace detail {

MEXKIT_TARGET_AVX2_FMA __m256d scalarLanes(__m256d x, __m256d y, int lanes) {
    alignas(32) double xs[4], ys[4];
    _mm256_store_pd(xs, x);
    _mm256_store_pd(ys, y);
    for (int lane = 0; lane < 4; ++lane) {
        if (lanes & (1 << lane)) ys[lane] = log(xs[lane]);
    }
    return _mm256_load_pd(ys);
}

}  // namespace detail

namespace {

uint64_t bitsOf(double x) {
    uint64_t bits;
    memcpy(&bits, &x, sizeof bits);
    return bits;
}

MEXKIT_TARGET_AVX2_FMA void logOfArrayAvx2Fma(const double* in, double* out, ptrdiff_t n) {
    ptrdiff_t i = 0;
    for (; i + 4 <= n; i += 4) _mm256_storeu_pd(out + i, vectorLog4(_mm256_loadu_pd(in + i)));
    if (i < n) {
        // The last one to three values in a padded vector: the padding is 1.
        alignas(32) double x[4] = {1.0, 1.0, 1.0, 1.0};
        alignas(32) double y[4];
        for (ptrdiff_t j = 0; i + j < n; ++j) x[j] = in[i + j];
        _mm256_store_pd(y, vectorLog4(_mm256_load_pd(x)));
        for (ptrdiff_t j = 0; i + j < n; ++j) out[i + j] = y[j];
    }
}

bool processorHasAvx2Fma() {
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2") && __builtin_cpu_supports("fma");
}

// The whole number that text starts with (0 when it starts with no digit);
// *end is left after its digits. Read by hand rather than with strtol, which
// a glibc of 2.38 or later binds to a symbol of its own version, and the
// plug-ins ask for no glibc newer than 2.14.
long leadingNumber(const char* text, const char** end) {
    long value = 0;
    while (*text >= '0' && *text <= '9' && value < 100000) value = value * 10 + (*text++ - '0');
    *end = text;
    return value;
}

// glibc 2.28 or later, as the running library (not the one built against).
bool libraryHasTheTableLog() {
    const char* rest = gnu_get_libc_version();
    const long major = leadingNumber(rest, &rest);
    if (*rest != '.') return false;
    const long minor = leadingNumber(rest + 1, &rest);
    return major > 2 || (major == 2 && minor >= 28);
}

VectorLogStatus decide() {
    if (!processorHasAvx2Fma()) return {VectorLogState::NoAvx2Fma, 0, 0};
    if (!libraryHasTheTableLog()) return {VectorLogState::OldLibrary, 0, 0};
    double inputs[kSelfCheckInputs], vector[kSelfCheckInputs];
    const int n = selfCheckInputs(inputs);
    logOfArrayAvx2Fma(inputs, vector, n);
    int differing = 0;
    for (int i = 0; i < n; ++i) differing += bitsOf(vector[i]) != bitsOf(log(inputs[i]));
    return {differing == 0 ? VectorLogState::Active : VectorLogState::CheckFailed, n, differing};
}

}  // namespace

const VectorLogStatus& vectorLogStatus() {
    static const VectorLogStatus status = decide();
    return status;
}

bool vectorLogRunsHere() {
    static const bool runs = processorHasAvx2Fma();
    return runs;
}

void logOfArray(const double* in, double* out, ptrdiff_t n) {
    logOfArrayAvx2Fma(in, out, n);
}

#else  // !MEXKIT_HAVE_VECTOR_LOG

const VectorLogStatus& vectorLogStatus() {
    static const VectorLogStatus status = {VectorLogState::NotBuilt, 0, 0};
    return status;
}

bool vectorLogRunsHere() {
    return false;
}

void logOfArray(const double* in, double* out, ptrdiff_t n) {
    for (ptrdiff_t i = 0; i < n; ++i) out[i] = log(in[i]);
}

#endif

bool vectorLogActive() {
    return vectorLogStatus().state == VectorLogState::Active;
}

const char* vectorLogStateName(VectorLogState state) {
    switch (state) {
        case VectorLogState::NotBuilt: return "not built";
        case VectorLogState::NoAvx2Fma: return "no AVX2+FMA";
        case VectorLogState::OldLibrary: return "glibc before 2.28";
        case VectorLogState::CheckFailed: return "check failed";
        case VectorLogState::Active: return "active";
    }
    return "unknown";
}

}  // namespace mexkit::pairwise_weights::vector_log
