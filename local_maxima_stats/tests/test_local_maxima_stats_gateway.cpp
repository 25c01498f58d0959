// localMaximaStats through its built plug-in and the stand-in host.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gateway_test_support.h"
#include "standin.h"
#include "test_support.h"

using mexkit_test::bitsOf;
using mexkit_test::rejectedBeforeWork;
using mexkit_test::sameBits;
using standin::Array;
using standin::ClassId;

namespace {

// Runs the plug-in through plugin().call and compares the mean, count and sum it returns with
// values worked out by hand, mostly bit for bit. scanOrderArray supplies an input whose sum
// depends on the order of the additions, and stats turns a three-result call into a plain vector
// for the value tests. The remaining tests call the plug-in directly, because they look at the
// number of results, the recorded host calls, the error ids or the inputs afterwards. Live array
// counts taken before and after calls show whether any array was left behind.
const double kInf = std::numeric_limits<double>::infinity();
const double kNaN = std::numeric_limits<double>::quiet_NaN();

const standin::Plugin& plugin() { return mexkit_test::plugin("localMaximaStats"); }

// The 5 x 5 array whose four maxima sum to 1 row by row (2 down the columns).
Array scanOrderArray() {
    // The fill lies below the threshold of -2e16 that the tests pass with this array, so the flat
    // background adds nothing to the count. The smallest of the four maxima, -1e16, still lies
    // above it.
    std::vector<double> a(25, -1e17);
    // Indices are row + 5 * column. Row by row the sum is 1e16 + 1, which rounds back to 1e16,
    // then - 1e16 gives 0, then + 1 gives 1. Down the columns the large values cancel first and
    // both ones survive, giving 2.
    a[1 + 5 * 1] = 1e16;
    a[1 + 5 * 3] = 1;
    a[3 + 5 * 1] = -1e16;
    a[3 + 5 * 3] = 1;
    return Array::doubles(5, 5, a);
}

// Mean, count and sum of a call with three results.
std::vector<double> stats(const Array& a, const Array& t) {
    auto r = plugin().call(3, {&a, &t});
    EXPECT_TRUE(r.ok) << r.id << ": " << r.message;
    std::vector<double> out;
    for (const Array& slot : r.outputs) {
        EXPECT_TRUE(slot);
        // A missing result yields an empty vector, so a caller has to check the size before it
        // indexes. The EXPECT forms are used because a fatal ASSERT cannot appear in a function
        // that returns a value.
        if (!slot) return {};
        EXPECT_EQ(slot.dims(), (std::vector<size_t>{1, 1}));
        out.push_back(slot.values().at(0));
    }
    return out;
}

TEST(LocalMaximaStatsGateway, EachResultSlotOfferedIsFilledAndNoMore) {
    Array a = scanOrderArray();
    Array t = Array::scalar(-2e16);
    const std::vector<double> expected = {0.25, 4, 1};
    for (int nlhs = 0; nlhs <= 3; ++nlhs) {
        // Counted before the inner scope opens, so that the results held by r are destroyed before
        // the count is compared again.
        const size_t live = standin::liveArrays();
        {
            auto r = plugin().call(nlhs, {&a, &t});
            ASSERT_TRUE(r.ok) << r.message;
            // A call with nlhs 0 still offers one slot, as MATLAB does for ans, so nlhs 0 and 1
            // both expect just the mean.
            const size_t slots = nlhs < 1 ? 1 : nlhs;
            const size_t filled = slots < 3 ? slots : 3;
            ASSERT_EQ(r.outputs.size(), slots);
            for (size_t k = 0; k < slots; ++k) {
                if (k < filled) {
                    ASSERT_TRUE(r.outputs[k]) << "nlhs " << nlhs << ", slot " << k;
                    EXPECT_EQ(r.outputs[k].dims(), (std::vector<size_t>{1, 1}));
                    EXPECT_TRUE(sameBits({expected[k]}, r.outputs[k].values()))
                        << "nlhs " << nlhs << ", slot " << k;
                } else {
                    EXPECT_FALSE(r.outputs[k]) << "nlhs " << nlhs << ": slot " << k << " filled";
                }
            }
            // Host calls after the argument checks: the data pointer, the
            // threshold (read before any size), the sizes, then the results.
            std::vector<std::string> tail = {"mxGetPr", "mxGetPr", "mxGetN", "mxGetM"};
            // All results are created before the first of their data pointers is fetched. For nlhs
            // 3 the tail is 4 + 3 + 3 = 10 calls.
            for (size_t k = 0; k < filled; ++k) tail.push_back("mxCreateDoubleMatrix");
            for (size_t k = 0; k < filled; ++k) tail.push_back("mxGetPr");
            // Must be fatal: with fewer calls than the tail, the iterator arithmetic below would
            // step before the start of the list.
            ASSERT_GE(r.hostCalls.size(), tail.size());
            const std::vector<std::string> last(r.hostCalls.end() - tail.size(),
                                                r.hostCalls.end());
            EXPECT_EQ(last, tail) << "nlhs " << nlhs;
            // The tail says nothing about earlier calls. These totals do: one more data pointer
            // fetched during the argument checks would exceed 2 + filled.
            size_t creates = 0, dataPointers = 0;
            for (const std::string& call : r.hostCalls) {
                creates += call == "mxCreateDoubleMatrix";
                dataPointers += call == "mxGetPr";
            }
            EXPECT_EQ(creates, filled) << "nlhs " << nlhs;
            EXPECT_EQ(dataPointers, 2 + filled) << "nlhs " << nlhs;
            EXPECT_TRUE(r.memory.empty()) << "no scratch memory";
        }
        EXPECT_EQ(standin::liveArrays(), live);
    }
}

TEST(LocalMaximaStatsGateway, MeanCountAndSum) {
    std::vector<double> zeros(9, 0.0);
    std::vector<double> centre = zeros;
    centre[4] = 3.0;
    std::vector<double> infinities(25, -kInf);
    infinities[1 + 5 * 1] = kInf;
    double constantSum = 0.0;
    // Added up one at a time because the comparison is bitwise, and 12 * 0.1 need not round to the
    // same double. The 12 comes from (5 - 2) * (6 - 2) interior elements.
    for (int k = 0; k < 12; ++k) constantSum += 0.1;  // 5 x 6 interior
    const struct {
        const char* what;
        Array a;
        double t;
        std::vector<double> expected;  // mean, count, sum
    } cases[] = {
        {"empty A", Array::doubles(0, 0), 0, {0, 0, 0}},
        {"2 x 5", Array::doubles(2, 5, std::vector<double>(10, 1)), 0, {0, 0, 0}},
        {"5 x 2", Array::doubles(5, 2, std::vector<double>(10, 1)), 0, {0, 0, 0}},
        {"one maximum", Array::doubles(3, 3, centre), 1, {3, 1, 3}},
        {"constant: every interior element", Array::doubles(5, 6, std::vector<double>(30, 0.1)),
         0.1, {constantSum / 12, 12, constantSum}},
        {"negative sum: mean 0", Array::doubles(4, 4, std::vector<double>(16, -2.5)), -10,
         {0, 4, -10}},
        {"single maximum of 0: mean 0", Array::doubles(3, 3, zeros), 0, {0, 1, 0}},
        {"NaN threshold", Array::doubles(5, 6, std::vector<double>(30, 0.1)), kNaN, {0, 0, 0}},
        {"+Inf maximum", Array::doubles(3, 3, {0, 0, 0, 0, kInf, 0, 0, 0, 0}), 5,
         {kInf, 1, kInf}},
    };
    for (const auto& c : cases) {
        Array t = Array::scalar(c.t);
        EXPECT_TRUE(sameBits(c.expected, stats(c.a, t))) << c.what;
    }
    // +Inf and -Inf maxima together: NaN sum, mean 0.
    Array both = Array::doubles(5, 5, infinities);
    Array lowest = Array::scalar(-kInf);
    const std::vector<double> s = stats(both, lowest);
    ASSERT_EQ(s.size(), 3u);
    EXPECT_EQ(bitsOf(s[0]), bitsOf(0.0));
    // Of the nine interior elements only (1,2) and (2,1), which touch the +Inf at (1,1) along an
    // edge, drop out. The diagonal neighbour (2,2) still counts, so 9 - 2 = 7. The -Inf elements
    // equal both their neighbours and the threshold, so ties pass in both comparisons.
    EXPECT_EQ(s[1], 7);
    // Tested with isnan rather than by bits, so the sign and payload of the NaN are left open.
    EXPECT_TRUE(std::isnan(s[2]));

    Array a = scanOrderArray();
    Array t = Array::scalar(-2e16);
    EXPECT_TRUE(sameBits({0.25, 4, 1}, stats(a, t)));
}

TEST(LocalMaximaStatsGateway, OnlyTheFirstThresholdElementCountsAndArgumentCountsAreChecked) {
    Array a = scanOrderArray();
    // Any use of the 1e300 elements would shut out all four maxima, so the usual result appears
    // only if the first element alone is the threshold.
    Array several = Array::doubles(2, 2, {-2e16, 1e300, 1e300, 1e300});
    Array cube = Array::doublesNd({1, 2, 2}, {-2e16, 5, 5, 5});
    EXPECT_TRUE(sameBits({0.25, 4, 1}, stats(a, several)));
    EXPECT_TRUE(sameBits({0.25, 4, 1}, stats(a, cube)));
    // Two arguments, at most three results.
    mexkit_test::expectArgumentCountsChecked("localMaximaStats", {&a, &several}, 3);
}

TEST(LocalMaximaStatsGateway, InputsAreUnchanged) {
    const std::vector<double> values = mexkit_test::mixedDoubles(70 * 90, 11);
    Array a = Array::doubles(70, 90, values);
    // A threshold of -Inf shuts out no maximum that is a number, so the call does real work before
    // the inputs are compared.
    Array t = Array::doubles(1, 2, {-kInf, 3});
    auto r = plugin().call(3, {&a, &t});
    ASSERT_TRUE(r.ok);
    EXPECT_TRUE(sameBits(values, a.values()));
    EXPECT_TRUE(sameBits({-kInf, 3}, t.values()));
}

TEST(LocalMaximaStatsGateway, BadInputIsRejectedBeforeAnythingIsReadOrCreated) {
    Array good = Array::doubles(4, 4);
    Array t = Array::scalar(0);
    Array empty = Array::doubles(0, 0);
    Array emptyRow = Array::doubles(1, 0);
    Array emptyColumns = Array::doubles(0, 3);
    Array cube = Array::doublesNd({4, 4, 2});
    // 65536 * 32768 = 2^31, one more than the largest int32_t.
    Array huge = Array::unbacked({65536, 32768});
    // The element count is 0, so a check of the product alone would accept this array. The row
    // count has to be checked by itself, as 2^32 cut to 32 bits would become 0.
    Array hugeEmpty = Array::unbacked({size_t(1) << 32, 0});
    const mexkit_test::RejectedCall cases[] = {
        {"no argument", {}, "localMaximaStats:notEnoughInputs"},
        {"no threshold", {&good}, "localMaximaStats:notEnoughInputs"},
        {"0 x 0 t", {&good, &empty}, "localMaximaStats:emptyArgument"},
        {"1 x 0 t", {&good, &emptyRow}, "localMaximaStats:emptyArgument"},
        {"0 x 3 t", {&good, &emptyColumns}, "localMaximaStats:emptyArgument"},
        {"3-D A", {&cube, &t}, "localMaximaStats:notMatrix"},
        {"A of 2^31 elements", {&huge, &t}, "localMaximaStats:tooLarge"},
        {"A of 2^32 rows, no columns", {&hugeEmpty, &t}, "localMaximaStats:tooLarge"},
    };
    // Taken once the inputs exist, so a difference at the end can only come from the rejected
    // calls.
    const size_t live = standin::liveArrays();
    for (int nlhs : {0, 3}) {
        for (const auto& c : cases) {
            EXPECT_TRUE(rejectedBeforeWork(plugin().call(nlhs, c.args), c.id, c.readsData))
                << c.what << ", nlhs " << nlhs;
        }
        // Covers a wrong class in either argument position, with the other arguments coming from
        // the valid pair given here.
        mexkit_test::forEachWrongClassArgument(
            {&good, &t}, [nlhs](const std::string& what, int, const mexkit_test::Arguments& args) {
                EXPECT_TRUE(
                    rejectedBeforeWork(plugin().call(nlhs, args), "localMaximaStats:notRealDouble"))
                    << what << ", nlhs " << nlhs;
            });
    }
    EXPECT_EQ(standin::liveArrays(), live);
}

}  // namespace
