// Fuzz target: normalizeColumns(A) and B = normalizeColumns(A) through the
// built plug-in. A successful call with no result asked for creates none and
// leaves in A what the literal loop gives: each column's sum from +0 in row
// order, then a true division of every element. With one result, B of A's
// shape holds that and A is unchanged.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_common.h"

namespace {

using fuzzrel::Call;

std::string check(const Call& call, const std::vector<std::vector<double>>& before,
                  const standin::CallResult& r) {
    if (call.args.empty()) return "accepted a call without arguments";
    if (call.args.size() > 1) return "accepted more than one argument";
    if (call.nlhs > 1) return "accepted more than one result";
    const bool valueForm = call.nlhs == 1;
    if (!fuzzrel::slotsEmptyFrom(r, valueForm ? 1 : 0)) return "a result slot was filled";
    if (valueForm && !r.outputs[0]) return "no result for B = normalizeColumns(A)";
    const standin::Array& a = *call.args[0];
    if (valueForm && r.outputs[0].dims() != a.dims()) return "B has another shape than A";
    std::vector<double> expected = before[0];
    const size_t m = a.rows();
    const size_t n = m == 0 ? 0 : expected.size() / m;
    for (size_t j = 0; j < n; ++j) {
        double s = 0.0;
        for (size_t i = 0; i < m; ++i) s = fuzzrel::addInOrder(s, expected[i + j * m]);
        for (size_t i = 0; i < m; ++i) expected[i + j * m] = expected[i + j * m] / s;
    }
    if (valueForm) {
        const std::string unchanged = fuzzrel::bitsDifference(before[0], a.values());
        if (!unchanged.empty()) return "A changed by the value form: " + unchanged;
        return fuzzrel::bitsDifference(expected, r.outputs[0].values());
    }
    return fuzzrel::bitsDifference(expected, a.values());
}

const fuzzrel::ModuleRules kRules = {
    "normalizeColumns", 1, fuzzrel::anyHuge,
    {"tooManyOutputs", "tooManyInputs",
     "notEnoughInputs", "notRealDouble", "tooLarge"}, {0}, nullptr, check};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzrel::runOne(data, size, kRules);
}
