// A natural logarithm of four doubles at a time that gives the bits of the C
// library's own log, for mode 3 of the pairwise weights. Host-free.
//
// Where it applies: Linux x86-64 with glibc 2.28 or later, on a processor
// with AVX2 and FMA. There glibc's log is a table-driven evaluation (128
// intervals and a separate polynomial near 1) that glibc runs in one of
// several builds chosen by processor; with AVX2 and FMA usable it runs the
// build with fused multiply-adds. The vector log repeats that build's
// operations in the same order, with the same fused operations and no
// others, and hands every lane that is zero, subnormal, negative, infinite
// or NaN to the scalar log. Everywhere else (another C library, an older
// glibc, a processor without FMA) it is not built or not used.
//
// Whether glibc really runs that build is decided by glibc at load time
// (a tunable such as GLIBC_TUNABLES=glibc.cpu.hwcaps=-FMA switches it to
// another, whose results differ in the last bit for some arguments), so
// before first use the vector log is compared with the scalar log on inputs
// that tell the builds apart; on any difference the scalar log is used for
// the rest of the process. vectorLogStatus() says what was decided.
#ifndef MEXKIT_PAIRWISE_VECTOR_LOG_H
#define MEXKIT_PAIRWISE_VECTOR_LOG_H

#include <stddef.h>
#if defined(__linux__)
#include <features.h>  // __GLIBC__
#endif

#if defined(__linux__) && defined(__x86_64__) && defined(__GLIBC__) && \
    (defined(__GNUC__) || defined(__clang__)) && !defined(MEXKIT_NO_AVX2)
#define MEXKIT_HAVE_VECTOR_LOG 1
#else
#define MEXKIT_HAVE_VECTOR_LOG 0
#endif

namespace mexkit::pairwise_weights::vector_log {

enum class VectorLogState {
    NotBuilt,     // not this platform: the scalar log always
    NoAvx2Fma,    // the processor lacks AVX2 or FMA
    OldLibrary,   // glibc before 2.28
    CheckFailed,  // the self-check found a difference: the scalar log
    Active        // the vector log is used
};

struct VectorLogStatus {
    VectorLogState state;
    int checked;    // inputs compared by the self-check (0 if it did not run)
    int differing;  // of those, inputs whose bits differed
};

// The decision, taken once per process on the first call (thread-safe) and
// the same from then on.
const VectorLogStatus& vectorLogStatus();

// "not built", "no AVX2+FMA", "glibc before 2.28", "check failed", "active".
const char* vectorLogStateName(VectorLogState state);

// True when mode 3 uses the vector log: vectorLogStatus().state == Active.
bool vectorLogActive();

// True when logOfArray can run here at all: built, and a processor with AVX2
// and FMA (regardless of the self-check).
bool vectorLogRunsHere();

// out[i] = log(in[i]) for i < n by the vector log; in and out may be the same
// array. Call only where vectorLogRunsHere(). Gives the scalar log's bits
// where vectorLogActive().
void logOfArray(const double* in, double* out, ptrdiff_t n);

// The self-check's inputs, written to out (capacity at least
// kSelfCheckInputs); returns their number.
constexpr int kSelfCheckInputs = 876;
int selfCheckInputs(double* out);

}  // namespace mexkit::pairwise_weights::vector_log

#endif
