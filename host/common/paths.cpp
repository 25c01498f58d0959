/*
 * Answers which paths may run by probing the processor and one environment variable, each at most
 * once, and caching the answers in function-local statics that concurrent first callers can share.
 */
#include "paths.h"

#include <cstdlib>
#include <cstring>

#if MEXKIT_HAVE_AVX2_PATH && defined(_MSC_VER)
#include <intrin.h>
#endif

namespace mexkit {

namespace {

bool detectAvx2() {
#if !MEXKIT_HAVE_AVX2_PATH
    return false;
#elif defined(__GNUC__) || defined(__clang__)
    __builtin_cpu_init();
    return __builtin_cpu_supports("avx2");
#elif defined(_MSC_VER)
    int regs[4];
    __cpuid(regs, 0);
    if (regs[0] < 7) return false;
    __cpuid(regs, 1);
    const bool osxsave = (regs[2] & (1 << 27)) != 0;
    const bool avx = (regs[2] & (1 << 28)) != 0;
    // _xgetbv faults unless the OSXSAVE bit is set, so this return must come before it.
    if (!osxsave || !avx) return false;
    // Bits 1 and 2 of XCR0 say the system saves XMM and YMM registers across context switches;
    // with only one set, 0x2 & 0x6 is 0x2 and AVX2 is refused.
    if ((_xgetbv(0) & 0x6) != 0x6) return false;
    __cpuidex(regs, 7, 0);
    return (regs[1] & (1 << 5)) != 0;
#else
    return false;
#endif
}

bool readReferenceSetting() {
#if defined(MEXKIT_FORCE_REFERENCE)
    return true;
#else
    const char* value = std::getenv("MEXKIT_REFERENCE");
    // Only an exact "0" turns it off: "00" or "false" still forces the reference.
    return value != nullptr && value[0] != '\0' && std::strcmp(value, "0") != 0;
#endif
}

}  // namespace

bool referenceForced() {
    static const bool forced = readReferenceSetting();
    return forced;
}

bool cpuHasAvx2() {
    static const bool has = detectAvx2();
    return has;
}

const char* pathName(Path path) {
    switch (path) {
        case Path::Reference: return "reference";
        case Path::Portable: return "portable";
        case Path::Avx2: return "avx2";
    }
    return "unknown";
}

bool pathRunsHere(Path path) {
    switch (path) {
        case Path::Reference:
        case Path::Portable: return true;
        case Path::Avx2: return cpuHasAvx2();
    }
    return false;
}

}  // namespace mexkit
