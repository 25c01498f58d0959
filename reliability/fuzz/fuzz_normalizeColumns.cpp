// Fuzz target: normalizeColumns(A) through the built plug-in. A successful
// call creates no result and leaves in A what the literal loop gives: each
// column's sum from +0 in row order, then a true division of every element.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_common.h"

namespace {

using fuzzrel::Call;

std::string check(const Call& call, const std::vector<std::vector<double>>& before,
                  const standin::CallResult& r) {
    if (call.args.empty()) return "accepted a call without arguments";
    if (!fuzzrel::slotsEmptyFrom(r, 0)) return "a result was created";
    const standin::Array& a = *call.args[0];
    std::vector<double> expected = before[0];
    const size_t m = a.rows();
    const size_t n = m == 0 ? 0 : expected.size() / m;
    for (size_t j = 0; j < n; ++j) {
        double s = 0.0;
        for (size_t i = 0; i < m; ++i) s = fuzzrel::addInOrder(s, expected[i + j * m]);
        for (size_t i = 0; i < m; ++i) expected[i + j * m] = expected[i + j * m] / s;
    }
    return fuzzrel::bitsDifference(expected, a.values());
}

const fuzzrel::ModuleRules kRules = {
    "normalizeColumns", 1, fuzzrel::anyHuge,
    {"notEnoughInputs", "notRealDouble", "tooLarge"}, {0}, nullptr, check};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzrel::runOne(data, size, kRules);
}
