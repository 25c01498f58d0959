// Fuzz target: S = spreadAccumulate(v, T, L) through the built plug-in. A
// successful call must be one whose every table read and every target lies
// inside its array, and gives the L x 1 vector of the literal loop: rows in
// order, counted rows' shares v(i) / d added one at a time to their targets.
#include <cstdint>
#include <string>
#include <vector>

#include "fuzz_common.h"
#include "trunc.h"

namespace {

using fuzzrel::Call;
using mexkit::truncToInt32;

// L is read at element 0; v must be rejected when huge, and the stand-in's
// table without storage counts as no elements.
bool hugeRule(int position, const std::vector<size_t>&) { return position < 2; }

// A valid call can ask for up to 2^31 - 1 zeros: too large to create here.
bool tooBig(const Call& call) {
    if (call.args.size() < 3) return false;
    const std::vector<double> l = call.args[2]->values();
    return !l.empty() && truncToInt32(l[0]) > (1 << 22);
}

std::string check(const Call& call, const std::vector<std::vector<double>>& before,
                  const standin::CallResult& r) {
    if (call.args.size() < 3) return "accepted fewer than three arguments";
    const standin::Array& out = r.outputs[0];
    if (!out) return "result slot 0 left empty";
    if (!fuzzrel::slotsEmptyFrom(r, 1)) return "a result slot past the first was filled";
    if (before[2].empty()) return "accepted an empty or non-double length";
    const int64_t L = truncToInt32(before[2][0]);
    if (L < 0) return "accepted a length that truncates below 0";
    if (out.dims() != std::vector<size_t>{static_cast<size_t>(L), 1})
        return "result is " + fuzzrel::shapeText(out.dims());
    const std::vector<double>& v = before[0];
    const std::vector<double>& T = before[1];
    const int64_t M = static_cast<int64_t>(call.args[0]->rows());
    std::vector<double> S(static_cast<size_t>(L), 0.0);
    for (int64_t i = 0; i < M; ++i) {
        if (M + i >= static_cast<int64_t>(T.size())) return "accepted a table without counts";
        const int32_t d = truncToInt32(T[M + i]);
        if (d < 1) continue;
        if (i >= static_cast<int64_t>(v.size())) return "accepted a counted row without value";
        const double share = v[i] / static_cast<double>(d);
        for (int64_t k = 0; k < d; ++k) {
            const int64_t at = i + (2 + k) * M;
            if (at >= static_cast<int64_t>(T.size())) return "accepted targets beyond the table";
            const int32_t t = truncToInt32(T[at]);
            if (t < 0 || t >= L) return "accepted a target outside the result";
            S[t] = fuzzrel::addInOrder(S[t], share);
        }
    }
    return fuzzrel::bitsDifference(S, out.values());
}

const fuzzrel::ModuleRules kRules = {
    "spreadAccumulate", 3, hugeRule,
    {"tooManyOutputs", "tooManyInputs",
     "notEnoughInputs", "notRealDouble", "emptyArgument", "badLength", "tooShort", "tooLarge",
     "badPosition"},
    {}, tooBig, check};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    return fuzzrel::runOne(data, size, kRules);
}
