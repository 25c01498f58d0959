// pairwiseWeights through its built plug-in and the stand-in host.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gateway_test_support.h"
#include "pairwise_weights.h"
#include "standin.h"
#include "test_support.h"

using namespace mexkit::pairwise_weights;

using mexkit_test::rejectedBeforeWork;
using mexkit_test::sameBits;
using standin::Array;

namespace {

const standin::Plugin& plugin() { return mexkit_test::plugin("pairwiseWeights"); }

const std::vector<std::string> kDefinedCalls = {"mxGetPr", "mxGetM", "mxGetPr", "mxGetPr",
                                                "mxGetPr"};

// The host calls after the argument checks.
std::vector<std::string> lastCalls(const standin::CallResult& r, size_t count) {
    if (r.hostCalls.size() < count) return r.hostCalls;
    return std::vector<std::string>(r.hostCalls.end() - count, r.hostCalls.end());
}

std::vector<double> reference(const std::vector<double>& v, const std::vector<double>& W,
                              int32_t N, int32_t mode, double fill) {
    std::vector<double> R(W.size(), fill);
    reference::computePairwiseWeights(v.data(), W.data(), R.data(), N, mode);
    return R;
}

TEST(PairwiseWeightsGateway, WritesTheCallersArrayInPlaceAndNothingElse) {
    const int32_t N = 7;
    const std::vector<double> v = mexkit_test::mixedDoubles(N, 5);
    const std::vector<double> w = mexkit_test::mixedDoubles(N * N, 6);
    for (int32_t mode = 1; mode <= 4; ++mode) {
        Array va = Array::column(v);
        Array Wa = Array::doubles(N, N, w);
        Array Ra = Array::doubles(N, N, std::vector<double>(N * N, -3.5));
        Array ma = Array::scalar(mode);
        const size_t live = standin::liveArrays();
        auto r = plugin().call(0, {&va, &Wa, &Ra, &ma});
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_TRUE(sameBits(reference(v, w, N, mode, -3.5), Ra.values())) << "mode " << mode;
        EXPECT_TRUE(sameBits(w, Wa.values()));
        EXPECT_TRUE(sameBits(v, va.values()));
        ASSERT_EQ(r.outputs.size(), 1u);
        EXPECT_FALSE(r.outputs[0]) << "no result slot is filled";
        EXPECT_TRUE(r.memory.empty());
        EXPECT_EQ(lastCalls(r, 5), kDefinedCalls);
        for (const std::string& call : r.hostCalls) {
            EXPECT_NE(call, "mxCreateDoubleMatrix");
            EXPECT_NE(call, "mxCreateNumericArray");
        }
        EXPECT_EQ(standin::liveArrays(), live);
    }
}

// R = pairwiseWeights(v, W, R0, mode): R is what the in-place call leaves
// in a private copy of R0, in R0's full shape (tail past N*N included, all of
// it for a mode that writes nothing), and no argument changes.
TEST(PairwiseWeightsGateway, TheFirstInPlaceCallOfALoadWarnsOnce) {
    const Array v = Array::column({2, 3});
    const Array W = Array::doubles(2, 2, {1, 5, 7, 11});
    const Array tooShort = Array::doubles(1, 3);
    const Array mode = Array::scalar(3);
    mexkit_test::expectInPlaceWarnedOncePerLoad(
        "pairwiseWeights",
        [] {
            std::vector<Array> args;
            args.push_back(Array::column({2, 3}));
            args.push_back(Array::doubles(2, 2, {1, 5, 7, 11}));
            args.push_back(Array::doubles(1, 6, {-1, -1, -1, -1, -1, -1}));
            args.push_back(Array::scalar(3));
            return args;
        },
        {&v, &W, &tooShort, &mode},
        {"argument 3 (R)", "every variable that shares that storage",
         "R = pairwiseWeights(v, W, R0, mode)", "warning('off', 'pairwiseWeights:inPlace')"});
}

TEST(PairwiseWeightsGateway, ValueFormReturnsWhatTheInPlaceCallLeaves) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        size_t N;
        std::vector<size_t> rDims;
        double mode;
    } cases[] = {
        {"mode 1", 7, {7, 7}, 1},       {"mode 2", 7, {7, 7}, 2},
        {"mode 3", 7, {7, 7}, 3},       {"mode 4", 7, {7, 7}, 4},
        {"mode 4.9", 5, {5, 5}, 4.9},   {"mode 0", 5, {5, 5}, 0},
        {"mode 5", 5, {5, 5}, 5},       {"mode -1", 5, {5, 5}, -1},
        {"mode 0.5", 5, {5, 5}, 0.5},   {"mode NaN", 5, {5, 5}, nan},
        {"mode Inf", 5, {5, 5}, inf},   {"mode 2^32 + 1", 5, {5, 5}, 4294967297.0},
        {"R0 longer than N*N, N-D", 3, {2, 3, 2}, 2},
        {"R0 longer than N*N, invalid mode", 3, {2, 3, 2}, 7},
        {"R0 a row of N*N + 3", 4, {1, 19}, 4},
        {"N = 1", 1, {1, 1}, 1},
    };
    for (const auto& c : cases) {
        size_t rCount = 1;
        for (size_t d : c.rDims) rCount *= d;
        const std::vector<double> v = mexkit_test::mixedDoubles(c.N, 31);
        const std::vector<double> w = mexkit_test::mixedDoubles(c.N * c.N, 32);
        const std::vector<double> r0 = mexkit_test::mixedDoubles(rCount, 33);
        Array va = Array::column(v);
        Array Wa = Array::doubles(c.N, c.N, w);
        Array Ra = Array::doublesNd(c.rDims, r0);
        Array ma = Array::scalar(c.mode);
        Array inPlace = Array::doublesNd(c.rDims, r0);
        ASSERT_TRUE(plugin().call(0, {&va, &Wa, &inPlace, &ma}).ok) << c.what;
        const size_t live = standin::liveArrays();
        auto r = plugin().call(1, {&va, &Wa, &Ra, &ma});
        ASSERT_TRUE(r.ok) << c.what << ": " << r.message;
        ASSERT_TRUE(r.outputs[0]) << c.what;
        EXPECT_EQ(r.outputs[0].dims(), Ra.dims()) << c.what;
        EXPECT_TRUE(sameBits(inPlace.values(), r.outputs[0].values())) << c.what;
        EXPECT_TRUE(sameBits(r0, Ra.values())) << c.what << ": R0 changed";
        EXPECT_TRUE(sameBits(w, Wa.values())) << c.what;
        EXPECT_TRUE(sameBits(v, va.values())) << c.what;
        EXPECT_EQ(standin::liveArrays(), live + 1) << c.what;
        EXPECT_TRUE(r.memory.empty()) << c.what;
        // After the checks: R of R0's shape, the copy, then the in-place order
        // on R.
        const std::vector<std::string> order = {
            "mxGetNumberOfDimensions", "mxGetDimensions", "mxCreateNumericArray",
            "mxGetNumberOfElements",   "mxGetPr",         "mxGetPr",
            "mxGetPr",                 "mxGetM",          "mxGetPr",
            "mxGetPr",                 "mxGetPr"};
        EXPECT_EQ(lastCalls(r, order.size()), order) << c.what;
    }
    // Mode 1 by hand: row r of W scaled by v(r); the tail of R0 kept.
    Array va = Array::column({2, 3});
    Array Wa = Array::doubles(2, 2, {1, 7, 5, 11});
    Array Ra = Array::column({-1, -2, -3, -4, 8, -0.0});
    Array ma = Array::scalar(1);
    auto r = plugin().call(1, {&va, &Wa, &Ra, &ma});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_TRUE(sameBits({2, 21, 10, 33, 8, -0.0}, r.outputs[0].values()));
    EXPECT_TRUE(sameBits({-1, -2, -3, -4, 8, -0.0}, Ra.values()));
}

TEST(PairwiseWeightsGateway, ModeValuesAreTruncated) {
    const std::vector<double> v = {2, 3};
    const std::vector<double> ones(4, 1.0);
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    const struct {
        double value;
        int32_t mode;  // 0: nothing written
    } cases[] = {{1.0, 1}, {1.99, 1}, {2.9, 2}, {3.5, 3}, {4.9, 4}, {0.0, 0}, {0.5, 0},
                 {-0.5, 0}, {5.0, 0}, {-1.0, 0}, {nan, 0}, {inf, 0}, {-inf, 0},
                 {4294967297.0, 0}, {-4294967295.0, 0}};
    for (const auto& c : cases) {
        Array va = Array::column(v);
        Array Wa = Array::doubles(2, 2, ones);
        Array Ra = Array::doubles(2, 2, {9, 9, 9, 9});
        Array ma = Array::doubles(1, 2, {c.value, 1.0});  // only element 0 counts
        auto r = plugin().call(0, {&va, &Wa, &Ra, &ma});
        ASSERT_TRUE(r.ok) << r.message;
        const std::vector<double> expected =
            c.mode == 0 ? std::vector<double>{9, 9, 9, 9} : reference(v, ones, 2, c.mode, 9);
        EXPECT_TRUE(sameBits(expected, Ra.values())) << "mode value " << c.value;
    }
}

TEST(PairwiseWeightsGateway, ShapesOfTheArguments) {
    // A row vector gives N = 1: only v[0] and W[0] are used.
    {
        Array va = Array::doubles(1, 3, {5, 6, 7});
        Array Wa = Array::scalar(2);
        Array Ra = Array::scalar(0);
        Array ma = Array::scalar(1);
        ASSERT_TRUE(plugin().call(0, {&va, &Wa, &Ra, &ma}).ok);
        EXPECT_EQ(Ra.values(), std::vector<double>{10});
    }
    // W and R of any shape with enough elements, addressed as N x N; elements
    // from N*N on are untouched. Extra arguments are ignored.
    {
        const std::vector<double> w = mexkit_test::mixedDoubles(9 + 4, 8);
        Array va = Array::column({1.5, -2, 0.25});
        Array Wa = Array::doubles(1, 13, w);
        Array Ra = Array::doublesNd({2, 3, 2}, std::vector<double>(12, 4.0));
        Array ma = Array::scalar(2);
        ASSERT_TRUE(plugin().call(0, {&va, &Wa, &Ra, &ma}).ok);
        std::vector<double> expected = reference({1.5, -2, 0.25}, w, 3, 2, 4.0);
        expected.resize(12);
        EXPECT_TRUE(sameBits(expected, Ra.values()));
        // Four arguments, at most one result.
        mexkit_test::expectArgumentCountsChecked("pairwiseWeights", {&va, &Wa, &Ra, &ma}, 1);
    }
    // No rows: nothing is read or written, and the mode may be empty.
    for (const std::vector<size_t>& dims :
         {std::vector<size_t>{0, 0}, std::vector<size_t>{0, 5}}) {
        Array va = Array::doublesNd(dims);
        Array Wa = Array::doubles(0, 0);
        Array Ra = Array::doubles(2, 2, {1, 2, 3, 4});
        Array empty = Array::doubles(0, 0);
        auto r = plugin().call(0, {&va, &Wa, &Ra, &empty});
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(Ra.values(), (std::vector<double>{1, 2, 3, 4}));
        EXPECT_EQ(lastCalls(r, 5), kDefinedCalls);
        // The value form gives a copy of R0.
        r = plugin().call(1, {&va, &Wa, &Ra, &empty});
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.outputs[0].values(), (std::vector<double>{1, 2, 3, 4}));
        EXPECT_EQ(r.outputs[0].dims(), (std::vector<size_t>{2, 2}));
        Array noR = Array::doubles(0, 3);
        r = plugin().call(1, {&va, &Wa, &noR, &empty});
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.outputs[0].dims(), (std::vector<size_t>{0, 3}));
    }
}

// An array passed twice: in place, R is written while W or v are still read
// from it; the value form reads v and W as passed, so its R is what separate
// arrays give, and nothing changes. Modes 0 and 5 write nothing.
// N = 0: the result is R0 as it is, even with a dimension of 2^31 or more
// that the 32-bit array API's int dimensions cannot hold.
TEST(PairwiseWeightsGateway, AnEmptyR0KeepsDimensionsOf2To31AndMore) {
    const size_t big = size_t(1) << 31;
    Array v = Array::doubles(0, 1);
    Array W = Array::doubles(0, 0);
    Array mode = Array::scalar(1);
    for (const std::vector<size_t>& dims :
         {std::vector<size_t>{0, 0, big}, {0, 0, big * 2}, {1, 0, 3, big}}) {
        Array R0 = Array::doublesNd(dims);
        auto r = plugin().call(1, {&v, &W, &R0, &mode});
        ASSERT_TRUE(r.ok) << r.id << ": " << r.message;
        EXPECT_EQ(r.outputs[0].dims(), dims);
    }
}

TEST(PairwiseWeightsGateway, ArgumentsPassedTwice) {
    const int32_t N = 6;
    const std::vector<double> v = mexkit_test::mixedDoubles(N, 21);
    const std::vector<double> w = mexkit_test::mixedDoubles(N * N, 22);
    const std::vector<double> w2 = mexkit_test::mixedDoubles(N * N, 23);
    for (int32_t mode = 0; mode <= 5; ++mode) {
        Array ma = Array::scalar(mode);
        // The same array as W and R: in place, R is what two arrays give and
        // replaces W.
        std::vector<double> separate = w;
        reference::computePairwiseWeights(v.data(), w.data(), separate.data(), N, mode);
        {
            Array va = Array::column(v);
            Array both = Array::doubles(N, N, w);
            auto r = plugin().call(1, {&va, &both, &both, &ma});
            ASSERT_TRUE(r.ok) << r.message;
            EXPECT_TRUE(sameBits(separate, r.outputs[0].values())) << "value, W = R, mode " << mode;
            EXPECT_TRUE(sameBits(w, both.values())) << "value, W = R, mode " << mode;
            ASSERT_TRUE(plugin().call(0, {&va, &both, &both, &ma}).ok);
            EXPECT_TRUE(sameBits(separate, both.values())) << "in place, W = R, mode " << mode;
        }
        // The same N x N array as v and R: in place, column 0 of R replaces v
        // while the later columns still read it, element by element.
        std::vector<double> aliased = w;
        reference::computePairwiseWeights(aliased.data(), w2.data(), aliased.data(), N,
                                                   mode);
        separate = w;
        reference::computePairwiseWeights(w.data(), w2.data(), separate.data(), N, mode);
        {
            Array a = Array::doubles(N, N, w);
            Array Wa = Array::doubles(N, N, w2);
            auto r = plugin().call(1, {&a, &Wa, &a, &ma});
            ASSERT_TRUE(r.ok) << r.message;
            EXPECT_TRUE(sameBits(separate, r.outputs[0].values())) << "value, v = R, mode " << mode;
            EXPECT_TRUE(sameBits(w, a.values())) << "value, v = R, mode " << mode;
            ASSERT_TRUE(plugin().call(0, {&a, &Wa, &a, &ma}).ok);
            EXPECT_TRUE(sameBits(aliased, a.values())) << "in place, v = R, mode " << mode;
        }
    }
}

// No data pointer is fetched before the checks, so R cannot have been written.
TEST(PairwiseWeightsGateway, BadInputIsRejectedBeforeAnythingIsWritten) {
    const std::vector<double> start = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    Array v3 = Array::column({1, 2, 3});
    Array W3 = Array::doubles(3, 3, start);
    Array R3 = Array::doubles(3, 3, start);
    Array mode1 = Array::scalar(1);
    Array empty = Array::doubles(0, 0);
    Array noElements = Array::doubles(3, 0);  // three rows, no values
    Array short8 = Array::doubles(2, 4, std::vector<double>(8, 1.0));
    Array big = Array::unbacked({46341, 1});      // N*N = 2147488281 >= 2^31
    Array huge = Array::unbacked({size_t(1) << 32, 1});
    Array largestOk = Array::unbacked({46340, 0});  // N*N < 2^31, but no elements
    Array noRows = Array::doubles(0, 1);
    Array hugeR = Array::unbacked({65536, 32768});  // 2^31 elements
    const mexkit_test::RejectedCall cases[] = {
        {"no argument", {}, "pairwiseWeights:notEnoughInputs"},
        {"three arguments", {&v3, &W3, &R3}, "pairwiseWeights:notEnoughInputs"},
        {"v with rows but no elements", {&noElements, &W3, &R3, &mode1},
         "pairwiseWeights:tooShort"},
        {"W with N*N - 1 elements", {&v3, &short8, &R3, &mode1}, "pairwiseWeights:tooShort"},
        {"R with N*N - 1 elements", {&v3, &W3, &short8, &mode1}, "pairwiseWeights:tooShort"},
        {"empty mode", {&v3, &W3, &R3, &empty}, "pairwiseWeights:emptyArgument"},
        {"46341 rows", {&big, &W3, &R3, &mode1}, "pairwiseWeights:tooLarge"},
        {"2^32 rows", {&huge, &W3, &R3, &mode1}, "pairwiseWeights:tooLarge"},
        {"46340 rows, no elements", {&largestOk, &W3, &R3, &mode1}, "pairwiseWeights:tooShort"},
    };
    const size_t live = standin::liveArrays();
    for (const auto& c : cases) {
        for (int nlhs : {0, 1}) {
            const auto r = plugin().call(nlhs, c.args);
            EXPECT_TRUE(rejectedBeforeWork(r, c.id, c.readsData)) << c.what << ", nlhs " << nlhs;
            for (const std::string& call : r.hostCalls) EXPECT_NE(call, "mxCreateNumericArray");
            EXPECT_EQ(R3.values(), start) << c.what << ": R changed by a rejected call";
        }
    }
    // The value form copies all of R0, so R0 itself must be addressable, even
    // when N is 0; the in-place form never reads it then.
    EXPECT_TRUE(rejectedBeforeWork(plugin().call(1, {&noRows, &W3, &hugeR, &mode1}),
                                   "pairwiseWeights:tooLarge"));
    EXPECT_TRUE(plugin().call(0, {&noRows, &W3, &hugeR, &mode1}).ok);
    mexkit_test::forEachWrongClassArgument(
        {&v3, &W3, &R3, &mode1},
        [&](const std::string& what, int, const mexkit_test::Arguments& args) {
            EXPECT_TRUE(rejectedBeforeWork(plugin().call(0, args), "pairwiseWeights:notRealDouble"))
                << what;
            EXPECT_EQ(R3.values(), start) << what << ": R changed by a rejected call";
        });
    EXPECT_EQ(standin::liveArrays(), live);
}

}  // namespace
