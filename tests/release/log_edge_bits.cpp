// Prints the argument and the bits of log for the special values and the
// edges of every range, one "argument result" pair of hex bit patterns per
// line, so that two bindings of log can be compared with cmp.
#include <cinttypes>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

int main() {
    const uint64_t arguments[] = {
        0x0000000000000000, 0x8000000000000000,  // +0, -0
        0x0000000000000001, 0x8000000000000001,  // smallest subnormals
        0x000fffffffffffff, 0x800fffffffffffff,  // largest subnormals
        0x0010000000000000, 0x8010000000000000,  // smallest normals
        0x3fefffffffffffff, 0x3ff0000000000000, 0x3ff0000000000001,  // around 1
        0xbff0000000000000, 0xc000000000000000,  // -1, -2
        0x4000000000000000, 0x3fe0000000000000, 0x4005bf0a8b145769,  // 2, 0.5, e
        0x7fefffffffffffff, 0xffefffffffffffff,  // largest finite
        0x7ff0000000000000, 0xfff0000000000000,  // +Inf, -Inf
        0x7ff8000000000000, 0xfff8000000000000,  // quiet NaNs
        0x7ff8000000000123, 0xfff8000000000456,  // NaNs with payloads
        0x7ff0000000000001, 0xfff0000000000001,  // signalling NaNs
    };
    for (uint64_t a : arguments) {
        volatile double x;
        double xv;
        std::memcpy(&xv, &a, sizeof xv);
        x = xv;
        const double y = std::log(x);
        uint64_t b;
        std::memcpy(&b, &y, sizeof b);
        std::printf("%016" PRIx64 " %016" PRIx64 "\n", a, b);
    }
    return 0;
}
