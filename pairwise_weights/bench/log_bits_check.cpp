// log_bits_check: compares the vector log of the pairwise weights
// (vector_log.h) with the C library's log, bit for bit, over a large set of
// arguments, and prints how many differ. Not part of the quick test suite: the
// default run takes a few seconds per 10^8 arguments.
//
// The arguments: every edge class first (zeros, subnormals, NaNs with
// payloads, infinities, negatives, every power of two +-2000 ulps, 1.0 +-2^22
// ulps, both ends of the near-1 range +-2^20 ulps, every table-interval edge
// at every binary exponent +-3 ulps), then random arguments of five kinds in
// equal parts: all 64-bit patterns, positive values with a uniformly drawn
// binary exponent, values within 2^44 ulps of 1, ratios of two values as
// pairwiseWeights forms them, and uniform reals in (0, 4).
#include <math.h>

#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "log_table.h"
#include "test_support.h"
#include "vector_log.h"

namespace {

using mexkit::pairwise_weights::vector_log::logOfArray;

using mexkit_test::bitsOf;
using Rng = mexkit_test::Rng;

double fromBits(uint64_t bits) {
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

// Compares in batches; keeps the first few differences to print.
class Checker {
  public:
    explicit Checker(bool verbose) : verbose_(verbose) { batch_.reserve(kBatch); }

    void add(double x) {
        batch_.push_back(x);
        if (batch_.size() == kBatch) flush();
    }

    void flush() {
        if (batch_.empty()) return;
        out_.resize(batch_.size());
        logOfArray(batch_.data(), out_.data(), static_cast<ptrdiff_t>(batch_.size()));
        for (size_t i = 0; i < batch_.size(); ++i) {
            const double expected = log(batch_[i]);
            if (bitsOf(expected) != bitsOf(out_[i])) {
                if (differing_ < 20 || verbose_) {
                    std::printf("  differs: log(%016llx) = %016llx, vector %016llx\n",
                                static_cast<unsigned long long>(bitsOf(batch_[i])),
                                static_cast<unsigned long long>(bitsOf(expected)),
                                static_cast<unsigned long long>(bitsOf(out_[i])));
                }
                ++differing_;
            }
        }
        compared_ += batch_.size();
        batch_.clear();
    }

    uint64_t compared() const { return compared_; }
    uint64_t differing() const { return differing_; }

  private:
    static constexpr size_t kBatch = size_t(1) << 20;
    bool verbose_;
    std::vector<double> batch_, out_;
    uint64_t compared_ = 0, differing_ = 0;
};

void progress(const char* what, const Checker& c, std::chrono::steady_clock::time_point start) {
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    std::printf("%-34s %12llu compared, %llu differing (%.1f s)\n", what,
                static_cast<unsigned long long>(c.compared()),
                static_cast<unsigned long long>(c.differing()), seconds);
    std::fflush(stdout);
}

// Every bit pattern from center - radius to center + radius.
void aroundBits(Checker& c, uint64_t center, uint64_t radius) {
    for (uint64_t b = center - radius; b != center + radius + 1; ++b) c.add(fromBits(b));
}

void edgeClasses(Checker& c, Rng& rng) {
    for (double x : {0.0, -0.0, __builtin_inf(), -__builtin_inf(), 1.0, -1.0}) c.add(x);
    // Subnormals: the smallest and largest thousand, and a million at random,
    // of both signs.
    for (uint64_t b = 1; b <= 1000; ++b) {
        c.add(fromBits(b));
        c.add(fromBits(0x000fffffffffffffull - b + 1));
        c.add(fromBits(0x8000000000000000ull | b));
    }
    for (int i = 0; i < 1000000; ++i) {
        const uint64_t b =
            (rng.next() & 0x000fffffffffffffull) | (i % 2 ? 0x8000000000000000ull : 0);
        c.add(fromBits(b == 0 ? 1 : b));
    }
    // NaNs with payloads, quiet and signalling, of both signs.
    for (int i = 0; i < 100000; ++i) {
        const uint64_t payload = (rng.next() & 0x000fffffffffffffull) | 1;
        c.add(fromBits(0x7ff0000000000000ull | payload));
        c.add(fromBits(0xfff0000000000000ull | payload));
    }
    // Negative normal values.
    for (int i = 0; i < 1000000; ++i)
        c.add(-fromBits(0x0010000000000000ull + rng.next() % 0x7fe0000000000000ull));
    // Every power of two, +-2000 ulps (those below the smallest normal and
    // the infinity's neighbourhood included).
    for (uint64_t e = 1; e < 2047; ++e) aroundBits(c, e << 52, 2000);
    // 1.0 +-2^22 ulps, the near-1 range's ends +-2^20 ulps.
    aroundBits(c, bitsOf(1.0), uint64_t(1) << 22);
    aroundBits(c, bitsOf(mexkit::pairwise_weights::log_table::kNearOneLow), uint64_t(1) << 20);
    aroundBits(c, bitsOf(mexkit::pairwise_weights::log_table::kNearOneHigh), uint64_t(1) << 20);
    // Every table-interval edge at every binary exponent, +-3 ulps.
    const uint64_t intervalBits = uint64_t(1)
                                  << (52 - mexkit::pairwise_weights::log_table::kTableBits);
    for (uint64_t e = 1; e < 2046; ++e) {
        for (uint64_t i = 0; i < uint64_t(mexkit::pairwise_weights::log_table::kIntervals); ++i) {
            const uint64_t edge =
                ((e << 52) & 0x7ff0000000000000ull) +
                ((mexkit::pairwise_weights::log_table::kOffset + i * intervalBits) &
                 0x000fffffffffffffull);
            aroundBits(c, edge, 3);
        }
    }
    c.flush();
}

void randomClasses(Checker& c, Rng& rng, uint64_t count,
                   std::chrono::steady_clock::time_point start) {
    const char* names[5] = {"random: all bit patterns", "random: positives, every exponent",
                            "random: near 1 (+-2^44 ulps)", "random: ratios v[r]/v[c]",
                            "random: uniform reals (0, 4)"};
    const uint64_t one = bitsOf(1.0);
    for (int kind = 0; kind < 5; ++kind) {
        const uint64_t n = count / 5 + (kind < static_cast<int>(count % 5) ? 1 : 0);
        for (uint64_t i = 0; i < n; ++i) {
            double x;
            switch (kind) {
                case 0: x = fromBits(rng.next()); break;
                case 1: {
                    const uint64_t e = 1 + rng.next() % 2046;
                    x = fromBits((e << 52) | (rng.next() & 0x000fffffffffffffull));
                    break;
                }
                case 2: {
                    const uint64_t d = rng.next() & ((uint64_t(1) << 45) - 1);
                    x = fromBits(one - (uint64_t(1) << 44) + d);
                    break;
                }
                case 3: x = (0.5 + rng.uniform()) / (0.5 + rng.uniform()); break;
                default: x = 4.0 * rng.uniform(); break;
            }
            c.add(x);
            if ((i + 1) % 20000000 == 0) {
                c.flush();
                progress(names[kind], c, start);
            }
        }
        if (n % 20000000 != 0 || n == 0) {
            c.flush();
            progress(names[kind], c, start);
        }
    }
}

void usage(FILE* out) {
    std::fprintf(out,
                 "usage: log_bits_check [--count N] [--seed S] [--verbose]\n"
                 "Compares the pairwise weights' vector log with the C library's log bit for\n"
                 "bit: about 25 million edge arguments, then N random ones (default 10^8) of\n"
                 "five kinds in equal parts. Prints the self-check's outcome, progress, and\n"
                 "the number of arguments whose results differ; exits 0 when none differ,\n"
                 "1 when some do, 2 on a usage error, and 0 with a note where the vector log\n"
                 "cannot run (no AVX2+FMA, or not Linux x86-64 with glibc).\n"
                 "  --count N   random arguments (default 100000000)\n"
                 "  --seed S    seed of the random arguments (default 1)\n"
                 "  --verbose   print every differing argument, not just the first 20\n");
}

}  // namespace

int main(int argc, char** argv) {
    uint64_t count = 100000000, seed = 1;
    bool verbose = false;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        } else if ((arg == "--count" || arg == "--seed") && i + 1 < argc) {
            char* end = nullptr;
            const unsigned long long value = std::strtoull(argv[++i], &end, 10);
            if (end == argv[i] || *end != '\0') {
                std::fprintf(stderr, "log_bits_check: %s expects a whole number, got '%s'\n",
                             arg.c_str(), argv[i]);
                return 2;
            }
            (arg == "--count" ? count : seed) = value;
        } else if (arg == "--verbose") {
            verbose = true;
        } else {
            std::fprintf(stderr, "log_bits_check: unknown argument '%s'\n", arg.c_str());
            usage(stderr);
            return 2;
        }
    }
    const mexkit::pairwise_weights::vector_log::VectorLogStatus& status =
        mexkit::pairwise_weights::vector_log::vectorLogStatus();
    std::printf("self-check: %s (%d inputs compared, %d differing)\n",
                mexkit::pairwise_weights::vector_log::vectorLogStateName(status.state),
                status.checked, status.differing);
    if (!mexkit::pairwise_weights::vector_log::vectorLogRunsHere()) {
        std::printf("the vector log cannot run here: nothing to compare\n");
        return 0;
    }
    const auto start = std::chrono::steady_clock::now();
    Checker checker(verbose);
    Rng rng(seed);
    edgeClasses(checker, rng);
    progress("edge classes", checker, start);
    randomClasses(checker, rng, count, start);
    std::printf("total: %llu arguments compared, %llu differing\n",
                static_cast<unsigned long long>(checker.compared()),
                static_cast<unsigned long long>(checker.differing()));
    return checker.differing() == 0 ? 0 : 1;
}
