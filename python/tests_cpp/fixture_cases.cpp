/*
 * Builds a fixed list of test cases for six numeric modules, runs a case on a chosen code path,
 * and turns cases with their outputs into a flat list of named matrices and back. A case goes to
 * run, which selects a runner by module name; the runner unpacks the inputs, takes its function
 * through pick, and returns new matrices, leaving the case's inputs as they were. An empty result
 * list means the module has no function for that path. Matrices are stored column by column
 * throughout. toRecords and fromRecords rely on the module/label/role names and on the order of
 * the records.
 */
#include "fixture_cases.h"

#include <cmath>
#include <cstdint>
#include <cstring>
#include <limits>

#include "paths.h"
#include "local_maxima_stats.h"
#include "normalize_columns.h"
#include "pack_map_stack.h"
#include "pairwise_weights.h"
#include "pyramid_reduce.h"
#include "spread_accumulate.h"
#include "test_support.h"
#include "trunc.h"

using namespace mexkit::pyramid_reduce;
using namespace mexkit::pack_map_stack;
using namespace mexkit::local_maxima_stats;
using namespace mexkit::normalize_columns;
using namespace mexkit::pairwise_weights;
using namespace mexkit::spread_accumulate;

namespace mexkit_fixtures {

namespace {

const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

NamedMatrix matrix(size_t rows, size_t cols, std::vector<double> values) {
    NamedMatrix m;
    m.rows = rows;
    m.cols = cols;
    m.values = std::move(values);
    // An empty list asks for a zero-filled matrix, which is how the runners get their output
    // buffers. A list that is not empty is taken as it is: its length is not compared with rows *
    // cols, so the caller must match them.
    if (m.values.empty()) m.values.assign(rows * cols, 0.0);
    return m;
}

NamedMatrix scalar(double x) { return matrix(1, 1, {x}); }

// Values of mixed sign and magnitude (2^-20 to 2^20) with a share of the
// special ones: NaN, +-Inf, +-0, subnormals, huge values and repeats (ties).
// Built from integer random bits and exact scalings only, so that every
// platform builds the same bits.
std::vector<double> withSpecials(size_t count, uint64_t seed, double share) {
    // The order of this table matters: a drawn number indexes it, so moving or adding an entry
    // changes the values every seed gives.
    static const double specials[] = {kNaN, kInf, -kInf, 0.0, -0.0, 5e-324, -2.5e-310,
                                      2.2250738585072014e-308, 1e308, -1.7e308};
    // Ten specials and one repeat make 11 kinds: 0 to 9 index the table and 10 means the previous
    // value again.
    const int kinds = int(sizeof specials / sizeof specials[0]) + 1;  // + a repeat
    mexkit_test::Rng rng(seed);
    std::vector<double> values(count);
    for (size_t i = 0; i < count; ++i) {
        // The order and number of draws are part of the result. A value that becomes special takes
        // one draw more than an ordinary one, so an added or moved draw shifts everything after
        // it.
        const double fraction = double(rng.next() >> 12) * 0x1p-52;  // [0, 1), exact
        double x = std::ldexp(1.0 + fraction, rng.below(41) - 20);
        if (rng.below(2) == 1) x = -x;
        // Compares integers below 2^20 with the scaled share: for 0.1 the limit is 104857.6, so
        // draws 0 to 104857 pass, about one in ten.
        if (double(rng.below(1 << 20)) < share * double(1 << 20)) {
            const int kind = rng.below(kinds);
            // A repeat copies the previous value even if that one was special, which puts equal
            // neighbours into the data. The first value has no predecessor and stays as drawn.
            x = kind < kinds - 1 ? specials[kind] : (i > 0 ? values[i - 1] : x);
        }
        values[i] = x;
    }
    return values;
}

int32_t i32(size_t n) { return static_cast<int32_t>(n); }

// The function of a path: the module's table for the reference and fast
// paths (null where the module has no such path: the case is not run on
// it), its dispatching entry for Dispatch.
template <typename Fn>
Fn pick(const mexkit::PathTable<Fn>& table, const Route& route, Fn entry) {
    return route ? table[*route] : entry;
}

std::vector<NamedMatrix> runPyramid(const Case& c, const Route& path) {
    const NamedMatrix& a = c.inputs[0];
    const int32_t m = i32(a.rows), n = i32(a.cols);
    const ReduceFn f = pick(reduceArrayPaths, path, static_cast<ReduceFn>(reduceArray));
    // This test stands before the small-size copy, so a path the module lacks gives no output for
    // small inputs either.
    if (f == nullptr) return {};
    // One dimension below 11 is enough: a 10 x 13 input comes back at its full size, not halved,
    // and the function is never called.
    if (m < 11 || n < 11) return {a};  // an exact copy
    // Work buffers for the three stages, with halves rounded down. For 23 x 17 they hold 23 * 17 =
    // 391, 23 * 8 = 184 and 11 * 8 = 88 floats.
    std::vector<float> single(a.values.size()), half(size_t(m) * (n / 2)),
        reduced(size_t(m / 2) * (n / 2));
    NamedMatrix out = matrix(size_t(m / 2), size_t(n / 2), {});
    f(a.values.data(), m, n, single.data(), half.data(), reduced.data(), out.values.data());
    return {out};
}

std::vector<NamedMatrix> runPack(const Case& c, const Route& path) {
    const PackFn f = pick(packMapsPaths, path, static_cast<PackFn>(packMaps));
    if (f == nullptr) return {};
    const NamedMatrix& table = c.inputs[1];
    const int32_t K = i32(table.rows);
    // The output length follows from the values in the size table, not from the stack's
    // dimensions, so it has to be worked out before the buffer can be made.
    NamedMatrix out = matrix(size_t(packedLength(table.values.data(), K)), 1, {});
    f(c.inputs[0].values.data(), table.values.data(), K, out.values.data());
    return {out};
}

std::vector<NamedMatrix> runMaxima(const Case& c, const Route& path) {
    const ScanFn f = pick(getLocalMaximaPaths, path, static_cast<ScanFn>(getLocalMaxima));
    if (f == nullptr) return {};
    const NamedMatrix& a = c.inputs[0];
    // Only the first element of the threshold counts; the "flat" case passes {2.5, 99} to cover
    // this.
    const double t = c.inputs[1].values[0];
    int32_t count = 0;
    double sum = 0;
    // This function takes the columns before the rows, the reverse of the other runners' calls.
    // Swapping them would still compile.
    f(a.values.data(), t, &count, &sum, i32(a.cols), i32(a.rows));
    // The mean is formed here from the function's sum and count. A sum that is zero, negative or
    // NaN fails the test and gives 0, which also avoids dividing by a zero count.
    const double mean = sum > 0 ? sum / static_cast<double>(count) : 0.0;
    return {scalar(mean), scalar(double(count)), scalar(sum)};
}

// Gives the in-place entry the two-pointer form of NormalizeFn, so that pick can return it. It
// reads b only, so b must already hold the input.
void normalizeInPlace(const double* a, double* b, int32_t rows, int32_t columns) {
    (void)a;  // the same array as b
    normalizeByColumnSum(b, rows, columns);
}

std::vector<NamedMatrix> runNormalize(const Case& c, const Route& path) {
    const NormalizeFn f = pick(normalizeByColumnSumPaths, path, static_cast<NormalizeFn>(normalizeInPlace));
    if (f == nullptr) return {};
    // Works on a copy, passed as both source and destination, because the dispatching entry
    // normalizes in place; the case's own input must survive for toRecords.
    NamedMatrix out = c.inputs[0];
    f(out.values.data(), out.values.data(), i32(out.rows), i32(out.cols));
    return {out};
}

std::vector<NamedMatrix> runPairwise(const Case& c, const Route& path) {
    const PairwiseFn f =
        pick(computePairwiseWeightsPaths, path, static_cast<PairwiseFn>(computePairwiseWeights));
    if (f == nullptr) return {};
    const NamedMatrix& v = c.inputs[0];
    // Starts from the case's third input rather than zeros, so a mode that writes nothing returns
    // that matrix unchanged.
    NamedMatrix out = c.inputs[2];
    const int32_t mode = mexkit::truncToInt32(c.inputs[3].values[0]);
    f(v.values.data(), c.inputs[1].values.data(), out.values.data(), i32(v.rows), mode);
    return {out};
}

std::vector<NamedMatrix> runSpread(const Case& c, const Route& path) {
    const SpreadFn f = pick(accumulateSharesPaths, path, static_cast<SpreadFn>(accumulateShares));
    if (f == nullptr) return {};
    // The length is cut to an integer first: 11.9 gives 11 elements and 0 an empty result. It must
    // not be negative, since size_t(L) would then wrap to a huge size.
    const int32_t L = mexkit::truncToInt32(c.inputs[2].values[0]);
    NamedMatrix out = matrix(size_t(L), 1, {});
    f(c.inputs[0].values.data(), c.inputs[1].values.data(), i32(c.inputs[0].rows),
      out.values.data(), L);
    return {out};
}

void add(std::vector<Case>& cases, const char* module, const char* label,
         std::vector<NamedMatrix> inputs) {
    cases.push_back(Case{module, label, std::move(inputs)});
}

}  // namespace

const char* routeName(const Route& route) {
    return route ? mexkit::pathName(*route) : "dispatch";
}

std::vector<Route> availableRoutes() {
    // The empty route, meaning dispatch, comes first and is always present; the explicit paths
    // follow only if this machine can run them.
    std::vector<Route> routes = {std::nullopt};
    for (mexkit::Path path : mexkit::kPaths) {
        if (mexkit::pathRunsHere(path)) routes.push_back(path);
    }
    return routes;
}

// Everything here comes from literals and fixed seeds, so each call builds the same cases in the
// same order.
std::vector<Case> buildCases() {
    std::vector<Case> cases;

    // pyramidReduce: the help's ramp; odd and even sizes with specials,
    // float subnormals and values beyond float's range; the copy below 11.
    {
        std::vector<double> ramp(11 * 12);
        for (size_t c = 0; c < 12; ++c)
            for (size_t r = 0; r < 11; ++r) ramp[c * 11 + r] = double(c);
        add(cases, "pyramidReduce", "ramp11x12", {matrix(11, 12, ramp)});
        std::vector<double> tiny = withSpecials(23 * 17, 11, 0.08);
        // Every seventh element becomes a multiple of 1e-40 with alternating sign: 0, -7e-40,
        // 1.4e-39 and so on. Up to index 112 (1.12e-38) they are subnormal as floats; from 119 on
        // they are small normal ones.
        for (size_t i = 0; i < tiny.size(); i += 7) tiny[i] = (i % 2 ? -1 : 1) * 1e-40 * double(i);
        // Just above the largest float, about 3.4e38. Indices 5 and 9 are not multiples of 7, so
        // they do not undo the values set above.
        tiny[5] = 3.5e38;
        tiny[9] = -3.5e38;
        add(cases, "pyramidReduce", "specials23x17", {matrix(23, 17, tiny)});
        add(cases, "pyramidReduce", "specials40x34", {matrix(40, 34, withSpecials(40 * 34, 12, 0.03))});
        add(cases, "pyramidReduce", "copy10x13", {matrix(10, 13, withSpecials(130, 13, 0.2))});
    }

    // packMapStack: the help's example, fractional sizes, an empty map that
    // keeps its block, and a stack of specials.
    {
        std::vector<double> stack(4 * 3 * 2, 0.0);
        for (int i = 0; i < 12; ++i) stack[i] = i + 1;
        // The second map's block starts at 12 and keeps the stride of 4 rows, so its 2 x 2 values
        // lie at 12, 13 and 16, 17.
        stack[12] = 13, stack[13] = 14, stack[16] = 15, stack[17] = 16;
        add(cases, "packMapStack", "help", {matrix(24, 1, stack), matrix(2, 2, {4, 2, 3, 2})});
        add(cases, "packMapStack", "fractional",
            {matrix(2, 2, {7, 8, 9, 10}), matrix(1, 2, {1.5, 1.5})});
        add(cases, "packMapStack", "specialsWithEmptyMap",
            {matrix(6, 15, withSpecials(90, 21, 0.2)), matrix(3, 3, {6, 0, 3, 5, 4, 2, 9, 9, 9})});
    }

    // localMaximaStats: the help's row order, specials with an ordinary and a
    // NaN threshold, ties on a flat region, no interior.
    {
        std::vector<double> a(25, -1e17);
        // Four isolated peaks whose sum shows the scan order. Row by row, 1e16 + 1 rounds back to
        // 1e16, then -1e16 gives 0 and the last 1 gives 1. Column by column, the two large values
        // cancel first and the sum is 2.
        a[6] = 1e16, a[16] = 1, a[8] = -1e16, a[18] = 1;
        add(cases, "localMaximaStats", "rowOrder", {matrix(5, 5, a), scalar(-2e16)});
        const std::vector<double> mixed = withSpecials(41 * 37, 31, 0.1);
        add(cases, "localMaximaStats", "specials", {matrix(41, 37, mixed), scalar(0.0)});
        add(cases, "localMaximaStats", "negativeZeroThreshold", {matrix(41, 37, mixed), scalar(-0.0)});
        add(cases, "localMaximaStats", "nanThreshold", {matrix(41, 37, mixed), scalar(kNaN)});
        add(cases, "localMaximaStats", "flat", {matrix(6, 7, std::vector<double>(42, 2.5)),
                                                matrix(1, 2, {2.5, 99})});
        add(cases, "localMaximaStats", "noInterior", {matrix(2, 9, withSpecials(18, 32, 0.1)),
                                                      scalar(-kInf)});
    }

    // normalizeColumns: the help's example, zero, infinite and NaN sums,
    // a single row, and enough columns for the grouped fast paths.
    {
        // The third column also fixes the order of addition: from top to bottom it sums to 1,
        // while adding it as two pairs would give 0.
        add(cases, "normalizeColumns", "help",
            {matrix(4, 3, {1, 3, 0, 0, 5, -2, 0, 0, 1e16, 1, -1e16, 1})});
        // The column sums are 0, Inf, NaN, NaN (from Inf - Inf) and the smallest subnormal.
        add(cases, "normalizeColumns", "unguardedSums",
            {matrix(3, 5, {1, -1, 0, 2, kInf, 3, kNaN, 1, 1, kInf, -kInf, 1, -0.0, 5e-324, 0})});
        add(cases, "normalizeColumns", "singleRow",
            {matrix(1, 7, {3, 0, -0.0, kInf, -kInf, kNaN, 5e-324})});
        add(cases, "normalizeColumns", "specials37x29", {matrix(37, 29, withSpecials(37 * 29, 41, 0.05))});
    }

    // pairwiseWeights: every mode on values with specials, zeros and
    // negatives; a mode that leaves R as it is; a fractional mode.
    {
        const size_t n = 13;
        std::vector<double> v = withSpecials(n, 51, 0.3);
        // Set after the random fill, so that both zeros, a negative and a subnormal are present
        // whatever the seed gave.
        v[0] = 0.0, v[1] = -0.0, v[2] = -3, v[3] = 5e-324;
        const NamedMatrix W = matrix(n, n, withSpecials(n * n, 52, 0.1));
        const NamedMatrix R0 = matrix(n, n, withSpecials(n * n, 53, 0.1));
        std::vector<double> positive(n);
        for (size_t i = 0; i < n; ++i) positive[i] = std::fabs(v[i]);
        const char* labels[] = {"mode1", "mode2", "mode3", "mode4"};
        for (int mode = 1; mode <= 4; ++mode) {
            add(cases, "pairwiseWeights", labels[mode - 1],
                {matrix(n, 1, v), W, R0, scalar(mode)});
        }
        // The label has to contain "mode3", because platformLogMayDiffer recognises the cases that
        // depend on log by that text.
        add(cases, "pairwiseWeights", "mode3Positive", {matrix(n, 1, positive), W, R0, scalar(3)});
        add(cases, "pairwiseWeights", "mode4.9", {matrix(n, 1, v), W, R0, scalar(4.9)});
        add(cases, "pairwiseWeights", "mode0Unchanged", {matrix(n, 1, v), W, R0, scalar(0)});
        add(cases, "pairwiseWeights", "mode2NanMode", {matrix(n, 1, v), W, R0, scalar(kNaN)});
    }

    // spreadAccumulate: the help's example; counts that are skipped (0,
    // negative, fractional below 1, NaN, Inf), fractional counts and
    // positions, repeated positions and special values.
    {
        // Read by rows, the table says: count 3 with positions 0, 2, 2, then count 1 with position
        // 2. The first column is NaN and the second row's spare positions are 0.
        add(cases, "spreadAccumulate", "help",
            {matrix(2, 1, {6, 4}), matrix(2, 5, {kNaN, kNaN, 3, 1, 0, 2, 2, 0, 2, 0}), scalar(4)});
        const size_t M = 40, width = 7;
        const int L = 11;
        mexkit_test::Rng rng(61);
        // The first column keeps this NaN, so a function that used it would show it in the result.
        std::vector<double> T(M * width, kNaN);
        const double counts[] = {0, -2, 0.5, kNaN, kInf, 1, 2, 2.7, 3, 4, 5, 5.99};
        for (size_t i = 0; i < M; ++i) {
            // Cycles through the 12 counts over 40 rows. The finite ones stay below 6, since a row
            // has only width - 2 = 5 position columns.
            const double d = counts[i % (sizeof counts / sizeof counts[0])];
            T[M + i] = d;
            for (size_t k = 2; k < width; ++k) {
                // Positions count from 0. The largest is 10.75, which truncates to 10, the last
                // element for L = 11.
                double p = double(rng.below(L)) + (k % 2 ? 0.75 : 0.0);
                if (p >= L) p = L - 1;
                if (i % 5 == 0 && k == 2) p = -0.5;  // truncates to 0
                T[k * M + i] = p;
            }
        }
        add(cases, "spreadAccumulate", "specials",
            {matrix(M, 1, withSpecials(M, 62, 0.15)), matrix(M, width, T), scalar(L + 0.9)});
        add(cases, "spreadAccumulate", "emptyResult",
            {matrix(1, 1, {5}), matrix(1, 3, {0, 0, 0}), scalar(0)});
    }
    return cases;
}

// The names must match those in buildCases exactly; an unknown module gives the same empty list as
// a path that does not exist.
std::vector<NamedMatrix> run(const Case& c, const Route& path) {
    const std::string& m = c.module;
    if (m == "pyramidReduce") return runPyramid(c, path);
    if (m == "packMapStack") return runPack(c, path);
    if (m == "localMaximaStats") return runMaxima(c, path);
    if (m == "normalizeColumns") return runNormalize(c, path);
    if (m == "pairwiseWeights") return runPairwise(c, path);
    if (m == "spreadAccumulate") return runSpread(c, path);
    return {};
}

// outputs runs parallel to cases and needs an entry for each, empty if the case was not run. Names
// count from 1, as in packMapStack/help/in2, and replace any name the matrix had.
std::vector<NamedMatrix> toRecords(const std::vector<Case>& cases,
                                   const std::vector<std::vector<NamedMatrix>>& outputs) {
    std::vector<NamedMatrix> records;
    for (size_t i = 0; i < cases.size(); ++i) {
        const std::string prefix = cases[i].module + "/" + cases[i].label + "/";
        for (size_t k = 0; k < cases[i].inputs.size(); ++k) {
            records.push_back(cases[i].inputs[k]);
            records.back().name = prefix + "in" + std::to_string(k + 1);
        }
        for (size_t k = 0; k < outputs[i].size(); ++k) {
            records.push_back(outputs[i][k]);
            records.back().name = prefix + "out" + std::to_string(k + 1);
        }
    }
    return records;
}

// On failure it returns false with error set, and cases and outputs keep what was read up to the
// bad record.
bool fromRecords(const std::vector<NamedMatrix>& records, std::vector<Case>& cases,
                 std::vector<std::vector<NamedMatrix>>& outputs, std::string& error) {
    cases.clear();
    outputs.clear();
    for (const NamedMatrix& r : records) {
        const size_t a = r.name.find('/');
        const size_t b = r.name.rfind('/');
        // Two separate slashes are required: "m/in1" is refused, while "m/a/b/in1" gives the label
        // "a/b".
        if (a == std::string::npos || b == a) {
            error = "record name '" + r.name + "' is not module/label/role";
            return false;
        }
        const std::string module = r.name.substr(0, a);
        const std::string label = r.name.substr(a + 1, b - a - 1);
        const std::string role = r.name.substr(b + 1);
        // A case is a run of neighbouring records with the same module and label. Adjacent cases
        // must therefore differ in name or they merge, and records of one case must stay together
        // or it splits. Both lists grow together, so their indices keep matching.
        if (cases.empty() || cases.back().module != module || cases.back().label != label) {
            cases.push_back(Case{module, label, {}});
            outputs.emplace_back();
        }
        // Only the prefix of the role is tested; its number is not read, so inputs and outputs
        // take the order of the records.
        if (role.rfind("in", 0) == 0) {
            cases.back().inputs.push_back(r);
        } else if (role.rfind("out", 0) == 0) {
            outputs.back().push_back(r);
        } else {
            error = "record '" + r.name + "' is neither an input nor an output";
            return false;
        }
    }
    return true;
}

bool platformLogMayDiffer(const Case& c) {
    // Matches "mode3" anywhere in the label, so mode3Positive is included.
    if (c.module != "pairwiseWeights" || c.label.find("mode3") == std::string::npos) return false;
    // The file was written with glibc's log, which gives the same bits on
    // x86-64 with FMA and on arm64; other C libraries may differ.
#if defined(__GLIBC__) && (defined(__x86_64__) || defined(__aarch64__))
    return false;
#else
    return true;
#endif
}

}  // namespace mexkit_fixtures
