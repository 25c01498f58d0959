// Fuzz target: B = pyramidReduce(A) through the built plug-in. A successful
// call returns an exact copy when A has fewer than 11 rows or columns, and
// otherwise floor(M/2) x floor(N/2) with the bits of the literal reference
// filter passes.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "pyramid_reduce.h"

using namespace mexkit::pyramid_reduce;

namespace {

// Returns an empty string when the result is right, otherwise a text naming the first mismatch.
// The checks go from slots to shape to bits, because each later step reads what an earlier one has
// established.
std::string check(const fuzzrel::Call& call, const std::vector<std::vector<double>>& before,
                  const standin::CallResult& r) {
    using fuzzrel::shapeText;
    if (call.args.empty()) return "accepted a call without arguments";
    const standin::Array& a = *call.args[0];
    const standin::Array& b = r.outputs[0];
    if (!b) return "result slot 0 left empty";
    if (!fuzzrel::slotsEmptyFrom(r, 1)) return "a result slot past the first was filled";
    const std::vector<size_t> dims = a.dims();
    if (dims.size() != 2) return "accepted an N-D argument " + shapeText(dims);
    // Narrowing keeps the value only up to 2^31 - 1. Larger dimensions must already have been
    // refused as tooLarge, or a wrapped value could pick the wrong path below.
    const int32_t m = static_cast<int32_t>(dims[0]);
    const int32_t n = static_cast<int32_t>(dims[1]);
    // One short side is enough for a copy: 10 x 500 comes back as 10 x 500, while 11 x 11 goes on
    // and gives 5 x 5.
    if (m < 11 || n < 11) {
        if (b.dims() != dims) return "copy path gave " + shapeText(b.dims()) + " for " + shapeText(dims);
        const std::string diff = fuzzrel::bitsDifference(before[0], b.values());
        if (!diff.empty()) return "copy path changed bits: " + diff;
        return "";
    }
    const std::vector<size_t> want = {size_t(m / 2), size_t(n / 2)};
    if (b.dims() != want) return "reduce path gave " + shapeText(b.dims()) + " for " + shapeText(dims);
    std::vector<float> single(before[0].size());
    for (size_t i = 0; i < single.size(); ++i) single[i] = static_cast<float>(before[0][i]);
    std::vector<float> half(static_cast<size_t>(m) * (n / 2));
    std::vector<float> reduced(static_cast<size_t>(m / 2) * (n / 2));
    // Both passes take the column count before the row count. A 12 x 13 input becomes 12 x 6 here
    // and 6 x 6 in the next pass, which therefore gets n / 2 columns.
    reference::lowPass6xDecX(single.data(), half.data(), n, m);
    reference::lowPass6yDecY(half.data(), reduced.data(), n / 2, m);
    std::vector<double> expected(reduced.begin(), reduced.end());
    const std::string diff = fuzzrel::bitsDifference(expected, b.values());
    if (!diff.empty()) {
        return "reduce path of " + shapeText(dims) + " differs from the reference loops: " + diff;
    }
    return "";
}

const fuzzrel::ModuleRules kRules = {
    "pyramidReduce", 1, fuzzrel::anyHuge,
    {"tooManyOutputs", "tooManyInputs", "notEnoughInputs", "notRealDouble", "notMatrix",
     "tooLarge"},
    {}, nullptr, check};

}  // namespace

// C linkage gives the entry the unmangled name that libFuzzer links against.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzrel::runOne(data, size, kRules);
}
