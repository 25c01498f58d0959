// normalizeColumns through its built plug-in and the stand-in host: with no
// result asked for the argument's own storage receives the quotients; with
// one, a new array of the argument's shape does and the argument is kept.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gateway_test_support.h"
#include "normalize_columns.h"
#include "standin.h"
#include "test_support.h"

using namespace mexkit::normalize_columns;

using mexkit_test::rejectedBeforeWork;
using mexkit_test::sameBits;
using standin::Array;

namespace {

const standin::Plugin& plugin() { return mexkit_test::plugin("normalizeColumns"); }

std::vector<double> expectedOf(std::vector<double> values, int32_t rows, int32_t columns) {
    reference::normalizeByColumnSum(values.data(), rows, columns);
    return values;
}

bool called(const standin::CallResult& r, const std::string& name) {
    for (const std::string& call : r.hostCalls) {
        if (call == name) return true;
    }
    return false;
}

TEST(NormalizeColumnsGateway, WritesTheQuotientsIntoTheArgumentAndCreatesNoResult) {
    const std::vector<double> values = mexkit_test::mixedDoubles(37 * 21, 5);
    Array a = Array::doubles(37, 21, values);
    const double* storage = a.data();
    const size_t live = standin::liveArrays();
    auto r = plugin().call(0, {&a});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(a.data(), storage);
    EXPECT_TRUE(sameBits(expectedOf(values, 37, 21), a.values()));
    ASSERT_EQ(r.outputs.size(), 1u);
    EXPECT_FALSE(r.outputs[0]) << "a result slot was filled";
    EXPECT_EQ(standin::liveArrays(), live) << "the call created an array";
    EXPECT_TRUE(r.memory.empty()) << "the call took scratch memory";
    // After the argument checks: the data pointer, then the two counts.
    ASSERT_GE(r.hostCalls.size(), 3u);
    EXPECT_EQ(std::vector<std::string>(r.hostCalls.end() - 3, r.hostCalls.end()),
              (std::vector<std::string>{"mxGetPr", "mxGetM", "mxGetN"}));
    EXPECT_FALSE(called(r, "mxCreateDoubleMatrix"));
    EXPECT_FALSE(called(r, "mxCreateNumericArray"));
}

TEST(NormalizeColumnsGateway, TheFirstInPlaceCallOfALoadWarnsOnce) {
    const Array single = Array::ofClass(standin::ClassId::Single, {2, 2});
    mexkit_test::expectInPlaceWarnedOncePerLoad(
        "normalizeColumns",
        [] {
            std::vector<Array> args;
            args.push_back(Array::doubles(3, 2, {1, -1, 0, 5, -2, 0}));
            return args;
        },
        {&single},
        {"argument 1 (A)", "every variable that shares that storage",
         "B = normalizeColumns(A)", "warning('off', 'normalizeColumns:inPlace')"});
}

// One result asked for: B holds exactly what the in-place call writes, in
// A's full shape, and A keeps every bit. Shapes cover vectors, the vector
// widths, N-D arrays (kept N-D) and empty arrays.
TEST(NormalizeColumnsGateway, ValueFormReturnsTheInPlaceResultAndKeepsTheArgument) {
    for (const std::vector<size_t>& dims :
         {std::vector<size_t>{37, 21}, {1, 9}, {9, 1}, {4, 8}, {5, 3, 4}, {2, 1, 3, 2},
          {0, 0}, {0, 7}, {7, 0}, {3, 0, 2}}) {
        size_t count = 1;
        for (size_t d : dims) count *= d;
        const std::vector<double> values = mexkit_test::mixedDoubles(count, 11);
        Array a = Array::doublesNd(dims, values);
        Array inPlace = Array::doublesNd(dims, values);
        ASSERT_TRUE(plugin().call(0, {&inPlace}).ok);
        const size_t live = standin::liveArrays();
        auto r = plugin().call(1, {&a});
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_TRUE(sameBits(values, a.values()))
            << "A changed, " << ::testing::PrintToString(dims);
        ASSERT_EQ(r.outputs.size(), 1u);
        ASSERT_TRUE(r.outputs[0]);
        EXPECT_EQ(r.outputs[0].dims(), a.dims());
        EXPECT_TRUE(sameBits(inPlace.values(), r.outputs[0].values()))
            << ::testing::PrintToString(dims);
        EXPECT_EQ(standin::liveArrays(), live + 1) << "one array, the result, is created";
        EXPECT_TRUE(r.memory.empty()) << "the call took scratch memory";
        // After the argument checks: B of A's shape, the two data pointers,
        // then the two counts.
        const std::vector<std::string> order = {"mxGetNumberOfDimensions", "mxGetDimensions",
                                                "mxCreateNumericArray",    "mxGetPr",
                                                "mxGetPr",                 "mxGetM",
                                                "mxGetN"};
        ASSERT_GE(r.hostCalls.size(), order.size());
        EXPECT_EQ(std::vector<std::string>(r.hostCalls.end() - order.size(), r.hostCalls.end()),
                  order);
    }
}

TEST(NormalizeColumnsGateway, DefinedColumnsArriveInTheCallersArray) {
    const double inf = std::numeric_limits<double>::infinity();
    // Columns (1, -1, 0, 0), (1e16, 1, -1e16, 1) and (5, -2, 0, 0).
    Array a = Array::doubles(4, 3, {1, -1, 0, 0, 1e16, 1, -1e16, 1, 5, -2, 0, 0});
    ASSERT_TRUE(plugin().call(0, {&a}).ok);
    const std::vector<double> out = a.values();
    EXPECT_EQ(out[0], inf);
    EXPECT_EQ(out[1], -inf);
    EXPECT_TRUE(std::isnan(out[2]) && std::isnan(out[3]));
    EXPECT_TRUE(sameBits({1e16, 1, -1e16, 1, 5.0 / 3.0, -2.0 / 3.0, 0.0, 0.0},
                         std::vector<double>(out.begin() + 4, out.end())));
}

TEST(NormalizeColumnsGateway, NdArraysAndArgumentCounts) {
    // An N-D array is normalised as its M x (N*K) matrix of columns.
    const std::vector<double> values = mexkit_test::mixedDoubles(5 * 3 * 4, 9);
    Array cube = Array::doublesNd({5, 3, 4}, values);
    ASSERT_TRUE(plugin().call(0, {&cube}).ok);
    EXPECT_TRUE(sameBits(expectedOf(values, 5, 12), cube.values()));

    // One argument, at most one result.
    Array a = Array::doubles(2, 2, {1, 3, 2, 2});
    mexkit_test::expectArgumentCountsChecked("normalizeColumns", {&a}, 1);
}

TEST(NormalizeColumnsGateway, EmptyArraysAreAccepted) {
    for (const std::vector<size_t>& dims :
         {std::vector<size_t>{0, 0}, {0, 7}, {7, 0}, {3, 0, 2}, {0, 3, 2}}) {
        Array a = Array::doublesNd(dims);
        auto r = plugin().call(0, {&a});
        EXPECT_TRUE(r.ok) << r.message;
        EXPECT_EQ(a.dims(), dims);
    }
}

// A dimension of 2^31 or more past the second (possible only when empty) is
// carried as it is, as Octave gives it: the 32-bit array API's int
// dimensions cannot hold it, but the new array gets the argument's shape.
TEST(NormalizeColumnsGateway, EmptyArraysKeepDimensionsOf2To31AndMore) {
    const size_t big = size_t(1) << 31;
    for (const std::vector<size_t>& dims :
         {std::vector<size_t>{0, 0, big}, {0, 0, big * 2}, {0, 0, big + 5, 2}, {0, 0, 1, big},
          {0, 0, 3, big * 4}}) {
        Array a = Array::doublesNd(dims);
        auto r = plugin().call(1, {&a});
        ASSERT_TRUE(r.ok) << r.id << ": " << r.message;
        EXPECT_EQ(r.outputs[0].dims(), dims);
        EXPECT_TRUE(plugin().call(0, {&a}).ok);
        EXPECT_EQ(a.dims(), dims);
    }
}

// normalizeColumns reads any N-D array, so a colour image needs converting
// only, not reducing to one channel.
TEST(NormalizeColumnsGateway, AnImageGetsTheConversionHint) {
    Array rgb = Array::ofClass(standin::ClassId::UInt8, {4, 5, 3});
    const auto r = plugin().call(1, {&rgb});
    EXPECT_TRUE(rejectedBeforeWork(r, "normalizeColumns:notRealDouble"));
    EXPECT_NE(r.message.find("convert it with double(A)"), std::string::npos) << r.message;
    EXPECT_EQ(r.message.find("one channel"), std::string::npos) << r.message;
}

// Every class that holds numbers or truth values gets the conversion hint;
// the image classes say so, and classes that do not convert get none.
TEST(NormalizeColumnsGateway, EveryNumericOrLogicalClassGetsTheDoubleHint) {
    using standin::ClassId;
    const struct {
        ClassId id;
        bool complex;
        const char* ending;
    } cases[] = {
        {ClassId::Int8, false, "a 2x3 int8 array. Convert it with double(A)."},
        {ClassId::Int16, false, "a 2x3 int16 array. Convert it with double(A)."},
        {ClassId::Int32, false, "a 2x3 int32 array. Convert it with double(A)."},
        {ClassId::UInt32, false, "a 2x3 uint32 array. Convert it with double(A)."},
        {ClassId::Int64, false, "a 2x3 int64 array. Convert it with double(A)."},
        {ClassId::UInt64, false, "a 2x3 uint64 array. Convert it with double(A)."},
        {ClassId::Single, false, "a 2x3 single array. Convert it with double(A)."},
        {ClassId::Logical, false, "a 2x3 logical array. Convert it with double(A)."},
        {ClassId::UInt8, false, "a 2x3 uint8 array. For an image, convert it with double(A)."},
        {ClassId::UInt16, false, "a 2x3 uint16 array. For an image, convert it with double(A)."},
        {ClassId::Char, false, "a 2x3 char array."},
        {ClassId::Cell, false, "a 2x3 cell array."},
        {ClassId::Double, true, "a 2x3 complex double array."},
    };
    for (const auto& c : cases) {
        Array a = Array::ofClass(c.id, {2, 3}, c.complex);
        const auto r = plugin().call(1, {&a});
        EXPECT_TRUE(rejectedBeforeWork(r, "normalizeColumns:notRealDouble")) << c.ending;
        const std::string ending = c.ending;
        ASSERT_GE(r.message.size(), ending.size()) << r.message;
        EXPECT_EQ(r.message.substr(r.message.size() - ending.size()), ending) << r.message;
        EXPECT_EQ(r.message.rfind("Argument 1 (A) must be a real, full double array, but it is ", 0),
                  0u) << r.message;
    }
}

// Without the data pointer nothing can have been written.
TEST(NormalizeColumnsGateway, BadInputIsRejectedBeforeAnythingIsWritten) {
    Array valid = Array::doubles(4, 4);
    Array huge = Array::unbacked({65536, 32768});
    Array hugeNd = Array::unbacked({1024, 1024, 2048});
    Array hugeEmpty = Array::unbacked({size_t(1) << 32, 0});
    const mexkit_test::RejectedCall cases[] = {
        {"no argument", {}, "normalizeColumns:notEnoughInputs"},
        {"2^31 elements", {&huge}, "normalizeColumns:tooLarge"},
        {"2^31 elements, 3-D", {&hugeNd}, "normalizeColumns:tooLarge"},
        {"2^32 rows, no columns", {&hugeEmpty}, "normalizeColumns:tooLarge"},
    };
    const size_t live = standin::liveArrays();
    for (const auto& c : cases) {
        for (int nlhs : {0, 1}) {
            const auto r = plugin().call(nlhs, c.args);
            EXPECT_TRUE(rejectedBeforeWork(r, c.id, c.readsData)) << c.what << ", nlhs " << nlhs;
            EXPECT_FALSE(called(r, "mxCreateNumericArray")) << c.what;
        }
    }
    mexkit_test::forEachWrongClassArgument({&valid}, [](const std::string& what, int,
                                                        const mexkit_test::Arguments& args) {
        EXPECT_TRUE(rejectedBeforeWork(plugin().call(0, args), "normalizeColumns:notRealDouble"))
            << what;
    });
    EXPECT_EQ(standin::liveArrays(), live);
}

}  // namespace
