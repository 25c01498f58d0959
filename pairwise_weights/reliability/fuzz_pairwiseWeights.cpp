// Fuzz target: pairwiseWeights(v, W, R, mode) through the built plug-in,
// arguments passed more than once included (R the same array as W, or as v).
// With no result asked for, a successful call creates none and leaves the
// arrays as the literal element-by-element loop leaves them: every input read
// from memory at the element that uses it, each result stored before the
// next; nothing written for N <= 0 or a mode other than 1 to 4; nothing past
// N*N. R = pairwiseWeights(v, W, R0, mode) gives what that loop leaves in a
// private copy of R0, reading v and W as passed, and changes no argument.
#include <cmath>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "trunc.h"

namespace {

using fuzzrel::Call;

// N is the row count of v; W, R and the mode are read up to N*N elements or
// at element 0, so only a v the module must reject (more than 46340 rows) or
// must not read (no rows) may be too large to allocate.
bool hugeRule(int position, const std::vector<size_t>& dims) {
    return position == 0 && (dims[0] > 46340 || dims[0] == 0);
}

double myabs(double x) { return 0 <= x ? x : -x; }

std::string check(const Call& call, const std::vector<std::vector<double>>& before,
                  const standin::CallResult& r) {
    if (call.args.size() < 4) return "accepted fewer than four arguments";
    if (call.args.size() > 4) return "accepted more than four arguments";
    if (call.nlhs > 1) return "accepted more than one result";
    const bool valueForm = call.nlhs == 1;
    if (!fuzzrel::slotsEmptyFrom(r, valueForm ? 1 : 0)) return "a result slot was filled";
    if (valueForm && !r.outputs[0]) return "no result for R = pairwiseWeights(v, W, R0, mode)";
    if (valueForm && r.outputs[0].dims() != call.args[2]->dims())
        return "R has another shape than R0";
    // One working copy per distinct array, so that repeated arguments alias;
    // the value form writes a copy of R0 of its own.
    std::map<const standin::Array*, std::vector<double>> memory;
    for (size_t i = 0; i < call.args.size(); ++i) memory[call.args[i]] = before[i];
    std::vector<double> result = before[2];
    const int64_t n = static_cast<int64_t>(call.args[0]->rows());
    if (n > 0) {
        std::vector<double>& v = memory[call.args[0]];
        std::vector<double>& W = memory[call.args[1]];
        std::vector<double>& R = valueForm ? result : memory[call.args[2]];
        const std::vector<double>& modeValue = memory[call.args[3]];
        if (static_cast<int64_t>(v.size()) < n) return "accepted a v with fewer than N values";
        if (static_cast<int64_t>(W.size()) < n * n || static_cast<int64_t>(R.size()) < n * n)
            return "accepted a W or R with fewer than N*N elements";
        if (modeValue.empty()) return "accepted an empty mode";
        const int32_t mode = mexkit::truncToInt32(modeValue[0]);
        if (mode >= 1 && mode <= 4) {
            for (int64_t c = 0; c < n; ++c) {
                for (int64_t row = 0; row < n; ++row) {
                    const int64_t k = row + c * n;
                    double x = 0;
                    switch (mode) {
                        case 1: x = fuzzrel::mulInOrder(W[k], v[row]); break;
                        case 2: x = fuzzrel::mulInOrder(W[k], myabs(v[row] - v[c])); break;
                        case 3: x = fuzzrel::mulInOrder(W[k], myabs(std::log(v[row] / v[c]))); break;
                        default: x = W[k] / fuzzrel::addInOrder(myabs(v[row] - v[c]), 1e-12); break;
                    }
                    R[k] = x;
                }
            }
        }
    }
    for (size_t i = 0; i < call.args.size(); ++i) {
        const std::string diff =
            fuzzrel::bitsDifference(memory[call.args[i]], call.args[i]->values());
        if (!diff.empty()) return "argument " + std::to_string(i + 1) + ": " + diff;
    }
    if (valueForm) {
        const std::string diff = fuzzrel::bitsDifference(result, r.outputs[0].values());
        if (!diff.empty()) return "R: " + diff;
    }
    return "";
}

const fuzzrel::ModuleRules kRules = {
    "pairwiseWeights", 4, hugeRule,
    {"tooManyOutputs", "tooManyInputs",
     "notEnoughInputs", "notRealDouble", "tooLarge", "tooShort", "emptyArgument"},
    {2}, nullptr, check};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzrel::runOne(data, size, kRules);
}
