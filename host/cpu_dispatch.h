// Run-time choice between the portable reference loops and the AVX2 fast
// paths: the questions the path tables of paths.h ask. Host-free; linked into
// every plug-in.
#ifndef MEXKIT_HOST_CPU_DISPATCH_H
#define MEXKIT_HOST_CPU_DISPATCH_H

namespace mexkit {

// True when the literal reference loops must run instead of any fast path:
// the environment variable MEXKIT_REFERENCE is set to something other than ""
// or "0", or the build was configured with MEXKIT_FORCE_REFERENCE. Decided once
// per process.
bool referenceForced();

// True when this processor can run AVX2 code at all, regardless of
// MEXKIT_REFERENCE (mexkit::pathRunsHere in paths.h asks it for the AVX2
// path).
bool cpuHasAvx2();

// True when the AVX2 fast paths should run: !referenceForced() && cpuHasAvx2().
bool useAvx2();

}  // namespace mexkit

// MEXKIT_HAVE_AVX2_PATH is 1 where AVX2 kernels are compiled in. Functions
// marked MEXKIT_TARGET_AVX2 are built for AVX2 inside an otherwise portable
// translation unit and must only be called when cpuHasAvx2() is true. FMA is
// deliberately not enabled: every product is rounded before it is added.
#if (defined(__x86_64__) || defined(_M_X64)) && !defined(MEXKIT_NO_AVX2)
#define MEXKIT_HAVE_AVX2_PATH 1
#if defined(__GNUC__) || defined(__clang__)
#define MEXKIT_TARGET_AVX2 __attribute__((target("avx2")))
#else
#define MEXKIT_TARGET_AVX2
#endif
#else
#define MEXKIT_HAVE_AVX2_PATH 0
#define MEXKIT_TARGET_AVX2
#endif

#endif
