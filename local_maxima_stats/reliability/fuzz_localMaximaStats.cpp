// Fuzz target: [mean, count, sum] = localMaximaStats(A, t) through the built
// plug-in. A successful call fills the first max(nlhs, 1) slots, at most
// three, with 1 x 1 arrays holding what the literal row-by-row scan gives:
// count at most (M-2)(N-2), the sum in scan order, mean = sum / count only
// when the sum is above 0.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_common.h"

namespace {

using fuzzrel::Call;

// t is read at element 0, so only A may be an array too large to allocate.
bool hugeRule(int position, const std::vector<size_t>&) { return position == 0; }

std::string check(const Call& call, const std::vector<std::vector<double>>& before,
                  const standin::CallResult& r) {
    if (call.args.size() < 2) return "accepted fewer than two arguments";
    const std::vector<size_t> dims = call.args[0]->dims();
    if (dims.size() != 2) return "accepted an N-D array";
    if (before[1].empty()) return "accepted an empty or non-double threshold";
    const int64_t m = static_cast<int64_t>(dims[0]);
    const int64_t n = static_cast<int64_t>(dims[1]);
    const std::vector<double>& a = before[0];
    const double t = before[1][0];
    int64_t count = 0;
    double sum = 0.0;
    for (int64_t i = 1; i + 1 < m; ++i) {
        for (int64_t j = 1; j + 1 < n; ++j) {
            const double v = a[i + j * m];
            if (v >= t && v >= a[i + (j - 1) * m] && v >= a[i + (j + 1) * m] &&
                v >= a[i + 1 + j * m] && v >= a[i - 1 + j * m]) {
                sum = fuzzrel::addInOrder(sum, v);
                ++count;
            }
        }
    }
    const int64_t interior = (m > 2 && n > 2) ? (m - 2) * (n - 2) : 0;
    if (count > interior) return "the reference scan itself is wrong";
    const double mean = sum > 0 ? sum / static_cast<double>(count) : 0.0;
    const std::vector<double> expected = {mean, static_cast<double>(count), sum};
    const size_t filled = call.nlhs < 1 ? 1 : (call.nlhs > 3 ? 3 : call.nlhs);
    for (size_t k = 0; k < filled; ++k) {
        const standin::Array& out = r.outputs[k];
        if (!out) return "result slot " + std::to_string(k) + " left empty";
        if (out.dims() != std::vector<size_t>{1, 1}) return "a result that is not 1 x 1";
        const std::string diff = fuzzrel::bitsDifference({expected[k]}, out.values());
        if (!diff.empty()) return "result " + std::to_string(k + 1) + ": " + diff;
    }
    if (!fuzzrel::slotsEmptyFrom(r, filled)) return "a slot past the third result was filled";
    return "";
}

const fuzzrel::ModuleRules kRules = {
    "localMaximaStats", 2, hugeRule,
    {"tooManyOutputs", "tooManyInputs",
     "notEnoughInputs", "notRealDouble", "emptyArgument", "notMatrix", "tooLarge"},
    {}, nullptr, check};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzrel::runOne(data, size, kRules);
}
