// The C library's log, bit for bit, over a fixed set of arguments, so that
// the logarithms of several platforms (or of several variants of one C
// library) can be compared. pairwiseWeights mode 3 takes its logarithms from
// the C library, so its results agree between two platforms exactly where
// these do.
//
//   log_bits write FILE [COUNT]   log of COUNT arguments (default 8388608),
//                                 written as little-endian bit patterns
//   log_bits compare A B          how many of the logarithms in A and B differ
//
// The arguments: half are ratios of two values in [1e-3, 1e3) as mode 3
// forms them, half are positive doubles with uniformly random bit patterns
// (every exponent, subnormals included). They depend on integer arithmetic
// only, so every platform computes the same ones.
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

uint64_t splitmix(uint64_t& state) {
    uint64_t z = (state += 0x9e3779b97f4a7c15ull);
    z = (z ^ (z >> 30)) * 0xbf58476d1ce4e5b9ull;
    z = (z ^ (z >> 27)) * 0x94d049bb133111ebull;
    return z ^ (z >> 31);
}

double fromBits(uint64_t bits) {
    double x;
    std::memcpy(&x, &bits, sizeof x);
    return x;
}

double argument(uint64_t& state, size_t i) {
    if (i % 2 == 0) {
        // A value in [1e-3, 1e3): 1 + 52 random mantissa bits, scaled by a
        // power of two between 2^-10 and 2^9.
        auto value = [&state]() {
            const uint64_t r = splitmix(state);
            const int exponent = int(r % 20) - 10;
            return std::ldexp(fromBits(0x3ff0000000000000ull | (r >> 12)), exponent);
        };
        const double a = value();
        return a / value();
    }
    return fromBits(splitmix(state) & 0x7fefffffffffffffull);  // positive and finite
}

int write(const char* path, size_t count) {
    std::vector<uint64_t> bits(count);
    uint64_t state = 2026;
    for (size_t i = 0; i < count; ++i) {
        const double y = std::log(argument(state, i));
        std::memcpy(&bits[i], &y, sizeof y);
    }
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr || std::fwrite(bits.data(), sizeof bits[0], count, file) != count) {
        std::fprintf(stderr, "log_bits: cannot write %s\n", path);
        return 1;
    }
    std::fclose(file);
    return 0;
}

bool read(const char* path, std::vector<uint64_t>& bits) {
    FILE* file = std::fopen(path, "rb");
    if (file == nullptr) return false;
    uint64_t word;
    while (std::fread(&word, sizeof word, 1, file) == 1) bits.push_back(word);
    std::fclose(file);
    return true;
}

int compare(const char* a, const char* b) {
    std::vector<uint64_t> x, y;
    if (!read(a, x) || !read(b, y) || x.size() != y.size() || x.empty()) {
        std::fprintf(stderr, "log_bits: %s and %s must both hold the same number of results\n", a,
                     b);
        return 2;
    }
    size_t differ = 0;
    size_t first = 0;
    for (size_t i = 0; i < x.size(); ++i) {
        if (x[i] != y[i] && differ++ == 0) first = i;
    }
    std::printf("%zu of %zu logarithms differ", differ, x.size());
    if (differ > 0) {
        uint64_t state = 2026;
        double arg = 0;
        for (size_t i = 0; i <= first; ++i) arg = argument(state, i);
        std::printf(" (first: log(%.17g) = 0x%016" PRIx64 " or 0x%016" PRIx64 ")", arg, x[first],
                    y[first]);
    }
    std::printf("\n");
    return differ == 0 ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc >= 3 && argc <= 4 && std::string(argv[1]) == "write") {
        const size_t count = argc == 4 ? std::strtoull(argv[3], nullptr, 10) : size_t(1) << 23;
        return write(argv[2], count);
    }
    if (argc == 4 && std::string(argv[1]) == "compare") return compare(argv[2], argv[3]);
    std::fprintf(stderr, "usage: %s write FILE [COUNT] | compare A B\n", argv[0]);
    return 2;
}
