// Fuzz target: v = packMapStack(stack, sizes) through the built plug-in. A
// successful call must be one whose every copy stays inside the stack and the
// result, and must give the N x 1 vector of the literal definition: N the sum
// of the truncated products of the table's entries, then each map's valid
// region copied column by column from its block, zeros after.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "trunc.h"

namespace {

using fuzzrel::Call;
using mexkit::truncToInt32;

// Rows and the first two columns of the table, when it is a real double
// array holding both; the packed length then.
bool tableLength(const Call& call, int64_t* length) {
    if (call.args.size() < 2) return false;
    const standin::Array& t = *call.args[1];
    const double* e = t.data();
    const int64_t K = static_cast<int64_t>(t.rows());
    if (e == nullptr || K <= 0 || t.numel() < static_cast<size_t>(2 * K)) return false;
    int64_t n = 0;
    for (int64_t k = 0; k < K; ++k) n += truncToInt32(e[k] * e[K + k]);
    *length = n;
    return true;
}

// A valid table can ask for a huge result of zeros (fractional entries, or
// maps without columns): too large to create here.
bool tooBig(const Call& call) {
    int64_t n = 0;
    return tableLength(call, &n) && n > (int64_t(1) << 22);
}

std::string check(const Call& call, const std::vector<std::vector<double>>& before,
                  const standin::CallResult& r) {
    if (call.args.size() < 2) return "accepted fewer than two arguments";
    const standin::Array& out = r.outputs[0];
    if (!out) return "result slot 0 left empty";
    if (!fuzzrel::slotsEmptyFrom(r, 1)) return "a result slot past the first was filled";
    const std::vector<double>& stack = before[0];
    const std::vector<double>& table = before[1];
    const int64_t K = static_cast<int64_t>(call.args[1]->rows());
    int64_t n = 0;
    if (K > 0 && !tableLength(call, &n)) return "accepted a table without two columns";
    if (out.dims() != std::vector<size_t>{static_cast<size_t>(n), 1}) {
        return "result is " + fuzzrel::shapeText(out.dims()) + ", expected " +
               std::to_string(n) + "x1";
    }
    std::vector<double> expected(static_cast<size_t>(n), 0.0);
    if (K > 0) {
        const int64_t r0 = truncToInt32(table[0]);
        const int64_t c0 = truncToInt32(table[K]);
        const int64_t s = r0 * c0;
        int64_t p = 0;
        for (int64_t k = 0; k < K; ++k) {
            const int64_t rk = truncToInt32(table[k]);
            const int64_t ck = truncToInt32(table[K + k]);
            if (rk <= 0 || ck <= 0) continue;
            for (int64_t j = 0; j < ck; ++j) {
                for (int64_t i = 0; i < rk; ++i) {
                    const int64_t at = k * s + j * r0 + i;
                    if (at < 0 || at >= static_cast<int64_t>(stack.size()))
                        return "accepted map " + std::to_string(k + 1) +
                               " whose copy reads outside the stack";
                    if (p >= n) return "accepted a table whose copy runs past the result";
                    expected[static_cast<size_t>(p++)] = stack[static_cast<size_t>(at)];
                }
            }
        }
    }
    return fuzzrel::bitsDifference(expected, out.values());
}

const fuzzrel::ModuleRules kRules = {
    "packMapStack", 2, fuzzrel::anyHuge,
    {"tooManyOutputs", "tooManyInputs",
     "notEnoughInputs", "notRealDouble", "tableTooNarrow", "badTable", "tooLarge", "tooShort"},
    {}, tooBig, check};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzrel::runOne(data, size, kRules);
}
