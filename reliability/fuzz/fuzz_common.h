// Shared driver of the fuzz targets: turns the fuzzer's bytes into an
// argument list (classes, shapes, values, number of results), calls the
// module's built plug-in through the stand-in host, and checks what every
// call must satisfy whatever the input:
//   - an error carries the module's id with one of the module's reasons,
//     leaves no scratch memory and changes no argument;
//   - a successful call fills the result slots its definition names, changes
//     only the arguments the module writes in place, and its results lie
//     inside the bounds the module's definition allows (the target's check);
//   - no host array outlives the call (standin::liveArrays() back to its
//     start) and no mxFree of a foreign pointer.
// AddressSanitizer and UndefinedBehaviorSanitizer see every access on top.
// A violated rule prints what went wrong and aborts, so libFuzzer keeps the
// input.
#ifndef MEXKIT_RELIABILITY_FUZZ_COMMON_H
#define MEXKIT_RELIABILITY_FUZZ_COMMON_H

#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <string>
#include <vector>

#include "standin.h"

namespace fuzzrel {

using standin::Array;
using standin::CallResult;
using standin::ClassId;

// Reads the fuzzer's bytes front to back; zeros once they run out.
class Bytes {
public:
    Bytes(const uint8_t* data, size_t size) : data_(data), size_(size) {}
    uint8_t byte() { return at_ < size_ ? data_[at_++] : 0; }
    uint16_t u16() { return static_cast<uint16_t>(byte() | (byte() << 8)); }
    double rawDouble() {
        uint64_t bits = 0;
        for (int i = 0; i < 8; ++i) bits |= static_cast<uint64_t>(byte()) << (8 * i);
        double x;
        std::memcpy(&x, &bits, sizeof x);
        return x;
    }
    bool done() const { return at_ >= size_; }

private:
    const uint8_t* data_;
    size_t size_;
    size_t at_ = 0;
};

// Values that steer sizes, counts, modes and positions to their edges.
inline double specialValue(uint8_t k) {
    static const double table[] = {
        std::numeric_limits<double>::quiet_NaN(),
        std::numeric_limits<double>::infinity(),
        -std::numeric_limits<double>::infinity(),
        -0.0, 0.5, -0.5, 0.9, 1.5, 2.5, 2.7, 3.9, 4.9, -1.0, -2.0, 1e-12, 5e-324,
        2147483647.0, 2147483648.0, -2147483648.0, -2147483649.0, 2147483647.9,
        4294967296.0, 4294967301.0, 1e10, -1e10, 46340.0, 46341.0, 65536.0,
        1e16, -1e16, 1e40, -1e40, 1e300, -1e300, 2e38, 1.0 / 3.0,
    };
    return table[k % (sizeof table / sizeof table[0])];
}

// One element: mostly small whole numbers (they make valid sizes, counts
// and positions), then edge values, then any double at all.
inline double decodeValue(Bytes& in) {
    const uint8_t b = in.byte();
    if (b < 160) return static_cast<double>(static_cast<int>(b % 40) - 4);
    if (b < 224) return specialValue(b);
    return in.rawDouble();
}

// Shapes of arrays too large to allocate: at least 2^31 elements, or a row or
// column count of at least 2^31. They have no storage.
inline std::vector<size_t> hugeShape(uint8_t k) {
    const size_t g = size_t(1) << 31;
    static const std::vector<std::vector<size_t>> table = {
        {g, 1}, {1, g}, {65536, 32768}, {46341, 46341}, {g, 0}, {0, g},
        {size_t(1) << 32, 0}, {(size_t(1) << 32) + 5, 1}, {g + 3, 2}, {3, g, 2},
    };
    return table[k % table.size()];
}

struct Call {
    int nlhs = 1;
    std::vector<Array> owned;              // every argument array
    std::vector<const Array*> args;        // what the call passes (may repeat)
};

// Largest number of elements a decoded array gets: keeps calls fast.
constexpr size_t kMaxElements = 4096;

// Says whether argument position (from 0) may be an unbacked array of these
// dims. An unbacked array has no storage, so it may only go where the module
// must reject it or must not read it; where a real host array of that size
// would legitimately be read (a scalar's element 0, the first N*N elements),
// it would only crash the stand-in, not a real host.
using HugeRule = bool (*)(int position, const std::vector<size_t>& dims);

inline Call decodeCall(Bytes& in, int maxArgs, HugeRule mayBeHuge) {
    Call call;
    call.nlhs = in.byte() % 5;
    const int nrhs = in.byte() % (maxArgs + 2);
    call.owned.reserve(nrhs);
    for (int a = 0; a < nrhs; ++a) {
        const uint8_t kind = in.byte() % 32;
        if (kind == 31 && !call.args.empty()) {  // the same array passed again
            const Array* again = call.args[in.byte() % call.args.size()];
            // Arrays without double storage (unbacked ones, and with them those
            // of other classes) are repeated only where unbacked ones may go.
            const bool unbacked = again->data() == nullptr && again->numel() > 0 &&
                                  again->values().empty();
            if (!unbacked || (mayBeHuge != nullptr && mayBeHuge(a, again->dims()))) {
                call.args.push_back(again);
                continue;
            }
        }
        if (kind == 30) {
            const std::vector<size_t> dims = hugeShape(in.byte());
            if (mayBeHuge != nullptr && mayBeHuge(a, dims)) {
                call.owned.push_back(Array::unbacked(dims));
                call.args.push_back(&call.owned.back());
                continue;
            }
        }
        // Shape: mostly 2-D; sometimes 3-D with a short third dimension.
        std::vector<size_t> dims;
        const uint8_t shape = in.byte();
        dims.push_back(in.byte() % 41);
        dims.push_back(in.byte() % 41);
        if (shape % 8 == 7) dims.push_back(in.byte() % 4);
        size_t count = 1;
        for (size_t d : dims) count *= d;
        while (count > kMaxElements) {  // halve the longest side until it fits
            size_t* longest = &dims[0];
            for (size_t& d : dims)
                if (d > *longest) longest = &d;
            *longest /= 2;
            count = 1;
            for (size_t d : dims) count *= d;
        }
        if (kind < 20) {
            std::vector<double> values(count);
            for (double& v : values) v = decodeValue(in);
            call.owned.push_back(Array::doublesNd(dims, values));
        } else {
            static const ClassId others[] = {ClassId::Single, ClassId::Int32, ClassId::UInt8,
                                             ClassId::Logical, ClassId::Char, ClassId::Cell,
                                             ClassId::Struct, ClassId::Function};
            if (kind < 28) {
                call.owned.push_back(Array::ofClass(others[kind - 20], dims));
            } else {
                call.owned.push_back(Array::ofClass(ClassId::Double, dims, kind == 28, kind == 29));
            }
        }
        call.args.push_back(&call.owned.back());
    }
    return call;
}

inline std::string shapeText(const std::vector<size_t>& dims) {
    std::string s;
    for (size_t i = 0; i < dims.size(); ++i) s += (i ? "x" : "") + std::to_string(dims[i]);
    return s;
}

inline uint64_t bitsOf(double x) {
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    return b;
}

inline bool sameBits(const std::vector<double>& a, const std::vector<double>& b) {
    if (a.size() != b.size()) return false;
    for (size_t i = 0; i < a.size(); ++i)
        if (bitsOf(a[i]) != bitsOf(b[i])) return false;
    return true;
}

// The sum and the product of the written formulas, with the rule the modules
// follow where two NaNs meet: the left operand's NaN comes out (quieted),
// else the right one's, else the plain result. Spelled out so that the
// compiler cannot make another NaN win by swapping the operands.
inline double quieted(double x) {
    uint64_t b;
    std::memcpy(&b, &x, sizeof b);
    b |= uint64_t(1) << 51;
    std::memcpy(&x, &b, sizeof b);
    return x;
}

inline double addInOrder(double a, double b) {
    if (std::isnan(a)) return quieted(a);
    if (std::isnan(b)) return quieted(b);
    return a + b;
}

inline double mulInOrder(double a, double b) {
    if (std::isnan(a)) return quieted(a);
    if (std::isnan(b)) return quieted(b);
    return a * b;
}

// "" when both hold the same bits, signs of zeros and NaN payloads included;
// otherwise where and how they differ.
inline std::string bitsDifference(const std::vector<double>& expected,
                                  const std::vector<double>& actual) {
    if (expected.size() != actual.size()) {
        return std::to_string(actual.size()) + " values, expected " +
               std::to_string(expected.size());
    }
    for (size_t i = 0; i < expected.size(); ++i) {
        if (bitsOf(expected[i]) != bitsOf(actual[i])) {
            char text[160];
            std::snprintf(text, sizeof text, "element %zu is %.17g (0x%016llx), expected %.17g (0x%016llx)",
                          i, actual[i], static_cast<unsigned long long>(bitsOf(actual[i])),
                          expected[i], static_cast<unsigned long long>(bitsOf(expected[i])));
            return text;
        }
    }
    return "";
}

[[noreturn]] inline void fail(const char* module, const std::string& what) {
    std::fprintf(stderr, "\n*** %s fuzz check failed: %s\n", module, what.c_str());
    std::abort();
}

// What a target says about its module.
struct ModuleRules {
    const char* name;
    int maxArgs;                         // arguments the module reads
    HugeRule mayBeHuge;                  // where unbacked arrays may go
    std::vector<std::string> reasons;    // the reasons its errors may carry
    std::vector<int> inPlace;            // 0-based arguments written on success
    // Returns false to skip a call whose valid result would be too large to
    // create in a test (e.g. a 2^31 - 1 element result); may be null.
    bool (*tooBigToRun)(const Call& call);
    // "" when the successful call's results lie inside their bounds.
    std::string (*checkResult)(const Call& call, const std::vector<std::vector<double>>& before,
                               const CallResult& result);
};

inline const standin::Plugin& pluginFor(const char* name) {
    static standin::Plugin plugin(standin::pluginPath(name));
    return plugin;
}

// Calls that ran and calls that the module rejected, printed at exit so that
// a run shows how much of it reached the computations.
struct Tally {
    size_t accepted = 0;
    size_t rejected = 0;
    ~Tally() {
        std::fprintf(stderr, "fuzz tally: %zu calls accepted, %zu rejected\n", accepted, rejected);
    }
};

inline Tally& tally() {
    static Tally counts;
    return counts;
}

// With FUZZ_PRINT set, each call is printed before it runs (to read a finding).
inline void printCall(const Call& call) {
    std::fprintf(stderr, "call: nlhs %d, %zu arguments\n", call.nlhs, call.args.size());
    for (size_t i = 0; i < call.args.size(); ++i) {
        const Array& a = *call.args[i];
        std::fprintf(stderr, "  arg %zu: %s%s", i + 1, shapeText(a.dims()).c_str(),
                     a.data() == nullptr ? " (no double data)" : "");
        for (size_t j = 0; j < i; ++j)
            if (call.args[j] == call.args[i]) std::fprintf(stderr, " = arg %zu", j + 1);
        const std::vector<double> v = a.values();
        for (size_t k = 0; k < v.size() && k < 64; ++k) std::fprintf(stderr, " %.17g", v[k]);
        std::fprintf(stderr, v.size() > 64 ? " ...\n" : "\n");
    }
}

inline int runOne(const uint8_t* data, size_t size, const ModuleRules& rules) {
    const standin::Plugin& plugin = pluginFor(rules.name);
    Tally& counts = tally();
    const size_t liveBefore = standin::liveArrays();
    {
        Bytes in(data, size);
        Call call = decodeCall(in, rules.maxArgs, rules.mayBeHuge);
        if (rules.tooBigToRun != nullptr && rules.tooBigToRun(call)) return -1;
        static const bool print = std::getenv("FUZZ_PRINT") != nullptr;
        if (print) printCall(call);

        std::vector<std::vector<double>> before;
        for (const Array* a : call.args) before.push_back(a->values());

        CallResult r = plugin.call(call.nlhs, call.args);
        ++(r.ok ? counts.accepted : counts.rejected);

        if (r.invalidFrees != 0) fail(rules.name, "mxFree of a pointer mxMalloc did not give");
        if (r.scratchLeft != 0) fail(rules.name, "scratch memory still held after the call");
        const size_t slots = call.nlhs > 1 ? static_cast<size_t>(call.nlhs) : 1;
        if (r.outputs.size() != slots) fail(rules.name, "result slot count changed");

        for (size_t i = 0; i < call.args.size(); ++i) {
            bool mayWrite = false;
            if (r.ok) {
                for (int p : rules.inPlace)
                    if (p < static_cast<int>(call.args.size()) && call.args[p] == call.args[i])
                        mayWrite = true;
            }
            if (!mayWrite && !sameBits(before[i], call.args[i]->values())) {
                fail(rules.name, "argument " + std::to_string(i + 1) + " changed" +
                                     (r.ok ? " though it is only read" : " by a rejected call") +
                                     (r.ok ? "" : " (" + r.id + ")"));
            }
        }

        if (!r.ok) {
            const std::string prefix = std::string(rules.name) + ":";
            bool known = false;
            if (r.id.compare(0, prefix.size(), prefix) == 0) {
                for (const std::string& reason : rules.reasons)
                    if (r.id == prefix + reason) known = true;
            }
            if (!known) fail(rules.name, "unexpected error id " + r.id + ": " + r.message);
            if (r.message.empty()) fail(rules.name, "error " + r.id + " without a message");
        } else {
            const std::string problem = rules.checkResult(call, before, r);
            if (!problem.empty()) fail(rules.name, problem);
        }
    }
    if (standin::liveArrays() != liveBefore) {
        fail(rules.name, "host arrays leaked: " + std::to_string(standin::liveArrays()) +
                             " alive, " + std::to_string(liveBefore) + " before");
    }
    return 0;
}

// Helpers for the result checks.

// Every argument may be an unbacked array: the module rejects each one.
inline bool anyHuge(int, const std::vector<size_t>&) { return true; }

// Whether every result slot from `from` on was left empty.
inline bool slotsEmptyFrom(const CallResult& r, size_t from) {
    for (size_t i = from; i < r.outputs.size(); ++i)
        if (r.outputs[i]) return false;
    return true;
}

}  // namespace fuzzrel

#endif
