// The ways a computation can be carried out, and a table that names one
// function per way, and the run-time questions that choose between them
// (paths.cpp). Host-free; linked into every plug-in.
//
// Every computation has the reference path, the literal loop that defines
// its results. A module may add a portable fast path (plain C++, any
// processor) and an AVX2 path; every path gives the reference's bits. A
// module publishes, for each entry the gateways call, one PathTable: the
// function of each path it has, nullptr for the paths it lacks. The entry
// itself runs table.best(); tests run every entry of the table.
//
// A new instruction set is one more Path here (with its question in
// pathRunsHere), and one more slot in each module's tables.
#ifndef MEXKIT_HOST_PATHS_H
#define MEXKIT_HOST_PATHS_H

namespace mexkit {

// True when the literal reference loops must run instead of any fast path:
// the environment variable MEXKIT_REFERENCE is set to something other than ""
// or "0", or the build was configured with MEXKIT_FORCE_REFERENCE. Decided once
// per process.
bool referenceForced();

// True when this processor can run AVX2 code at all, regardless of
// MEXKIT_REFERENCE (pathRunsHere asks it for the AVX2 path).
bool cpuHasAvx2();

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

namespace mexkit {

// In order of preference, the last the fastest.
enum class Path { Reference = 0, Portable = 1, Avx2 = 2 };
constexpr int kPathCount = 3;
constexpr Path kPaths[kPathCount] = {Path::Reference, Path::Portable, Path::Avx2};

// "reference", "portable", "avx2".
const char* pathName(Path path);

// True when this build and this processor can run code of that path at all,
// regardless of MEXKIT_REFERENCE: the reference and portable paths always,
// the AVX2 path where it is compiled in and the processor has AVX2.
bool pathRunsHere(Path path);

// One function per path; Fn is a function pointer type.
template <typename Fn>
struct PathTable {
    Fn on[kPathCount];

    // The function of that path, nullptr where the module has none. Call it
    // only where runs(path): an AVX2 function faults on a processor without
    // AVX2.
    Fn operator[](Path path) const { return on[static_cast<int>(path)]; }

    // True when the module has this path and it runs here.
    bool runs(Path path) const { return (*this)[path] != nullptr && pathRunsHere(path); }

    // The path the dispatching entry takes: the reference when it is forced
    // (MEXKIT_REFERENCE, MEXKIT_FORCE_REFERENCE), otherwise the most
    // preferred path that the module has and that runs here.
    Path best() const {
        if (referenceForced()) return Path::Reference;
        for (int p = kPathCount - 1; p > 0; --p) {
            if (runs(kPaths[p])) return kPaths[p];
        }
        return Path::Reference;
    }

    Fn bestFunction() const { return (*this)[best()]; }
};

}  // namespace mexkit

// The AVX2 slot of a table: fn where AVX2 code is compiled in, otherwise
// nullptr (and fn need not exist).
#if MEXKIT_HAVE_AVX2_PATH
#define MEXKIT_AVX2_ENTRY(fn) fn
#else
#define MEXKIT_AVX2_ENTRY(fn) nullptr
#endif

#endif
