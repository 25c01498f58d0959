// spreadAccumulate through its built plug-in and the stand-in host.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gateway_test_support.h"
#include "spread_accumulate.h"
#include "standin.h"
#include "test_support.h"

using namespace mexkit::spread_accumulate;

using mexkit_test::rejectedBeforeWork;
using mexkit_test::sameBits;
using standin::Array;

namespace {

const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

const standin::Plugin& plugin() { return mexkit_test::plugin("spreadAccumulate"); }

// The worked example: row 0 spreads 6 over positions 0, 2, 2 and row 1
// spreads 4 over position 2; its further columns are not read.
Array exampleValues() { return Array::column({6, 4}); }
Array exampleTable() { return Array::doubles(2, 5, {kNaN, kNaN, 3, 1, 0, 2, 2, -9, 2, -9}); }

TEST(SpreadAccumulateGateway, WorkedExampleAndHostCalls) {
    Array v = exampleValues();
    Array T = exampleTable();
    Array L = Array::scalar(4);
    const size_t live = standin::liveArrays();
    auto r = plugin().call(0, {&v, &T, &L});  // slot 0 is filled even for nlhs = 0
    ASSERT_TRUE(r.ok) << r.message;
    ASSERT_EQ(r.outputs.size(), 1u);
    ASSERT_TRUE(r.outputs[0]);
    EXPECT_EQ(r.outputs[0].dims(), (std::vector<size_t>{4, 1}));
    EXPECT_TRUE(sameBits({2, 0, 8, 0}, r.outputs[0].values()));
    // After the checks, the host is called in the defined order, and nothing
    // but the result is allocated.
    ASSERT_GE(r.hostCalls.size(), 6u);
    const std::vector<std::string> last(r.hostCalls.end() - 6, r.hostCalls.end());
    EXPECT_EQ(last, (std::vector<std::string>{"mxGetPr", "mxGetM", "mxGetPr", "mxGetPr",
                                              "mxCreateDoubleMatrix", "mxGetPr"}));
    int creates = 0;
    for (const std::string& call : r.hostCalls) creates += call == "mxCreateDoubleMatrix";
    EXPECT_EQ(creates, 1);
    EXPECT_TRUE(r.memory.empty());
    r.outputs.clear();
    EXPECT_EQ(standin::liveArrays(), live);
}

// Shapes and scalars the gateway reads as defined.
TEST(SpreadAccumulateGateway, ShapesAndLengths) {
    Array v = exampleValues();
    Array L4 = Array::scalar(4);
    const std::vector<double> example = {2, 0, 8, 0};
    // The table is read with row stride 2 whatever its reported shape.
    Array flat = Array::doubles(1, 10, {kNaN, kNaN, 3, 1, 0, 2, 2, -9, 2, -9});
    Array cube = Array::doublesNd({2, 1, 5}, {kNaN, kNaN, 3, 1, 0, 2, 2, -9, 2, -9});
    // Exactly the elements read: row 0's last target is the last element.
    Array exact = Array::doubles(1, 9, {kNaN, kNaN, 3, 1, 0, 2, 2, -9, 2});
    for (const Array* T : {&flat, &cube, &exact}) {
        auto r = plugin().call(1, {&v, T, &L4});
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_TRUE(sameBits(example, r.outputs[0].values()));
    }
    // Lengths truncate; only element 0 of the third argument counts.
    Array T = exampleTable();
    Array fractional = Array::scalar(4.99);
    Array matrix = Array::doubles(2, 2, {4, kNaN, -1, 7});
    auto r = plugin().call(1, {&v, &T, &fractional});
    EXPECT_TRUE(r.ok && sameBits(example, r.outputs[0].values())) << r.message;
    r = plugin().call(1, {&v, &T, &matrix});
    EXPECT_TRUE(r.ok && sameBits(example, r.outputs[0].values())) << r.message;
    // Three arguments, at most one result.
    mexkit_test::expectArgumentCountsChecked("spreadAccumulate", {&v, &T, &L4}, 1);

    // A row vector of values has one row: only v(1) is used.
    Array row = Array::doubles(1, 3, {6, 100, 100});
    Array oneRow = Array::doubles(1, 4, {kNaN, 2, 1, 1});
    r = plugin().call(1, {&row, &oneRow, &L4});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_TRUE(sameBits({0, 6, 0, 0}, r.outputs[0].values()));

    // No rows: L zeros, the table is not read.
    Array none = Array::doubles(0, 1);
    Array emptyTable = Array::doubles(0, 0);
    Array L3 = Array::scalar(3);
    r = plugin().call(1, {&none, &emptyTable, &L3});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_TRUE(sameBits({0, 0, 0}, r.outputs[0].values()));

    // L = 0 (also from -0.5) with every count below 1: an empty 0 x 1 result.
    Array skipped = Array::doubles(3, 3, {0, 0, 0, 0, -2, kNaN, 5, 5, 5});
    Array three = Array::column({1, 2, 3});
    for (double length : {0.0, -0.5, 0.9}) {
        Array L = Array::scalar(length);
        r = plugin().call(1, {&three, &skipped, &L});
        ASSERT_TRUE(r.ok) << length << ": " << r.message;
        EXPECT_EQ(r.outputs[0].dims(), (std::vector<size_t>{0, 1})) << length;
    }
    // Values with rows but no elements are fine while no row is counted.
    Array rowsOnly = Array::doubles(3, 0);
    r = plugin().call(1, {&rowsOnly, &skipped, &L3});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_TRUE(sameBits({0, 0, 0}, r.outputs[0].values()));
}

// The plug-in against the literal loop on random valid tables large enough
// for the fast path.
TEST(SpreadAccumulateGateway, RandomTablesMatchTheReference) {
    mexkit_test::Rng rng(5);
    for (int32_t M : {7, 64, 1001}) {
        const int32_t L = 37;
        const int columns = 8;
        std::vector<double> v = mexkit_test::mixedDoubles(M, M);
        std::vector<double> table(static_cast<size_t>(M) * columns);
        for (int32_t i = 0; i < M; ++i) {
            table[i] = kNaN;
            const double counts[] = {0, 1, 2, 3, 4, 5.5, 6, kNaN, -1};
            table[i + M] = counts[rng.below(9)];
            for (int c = 2; c < columns; ++c) table[i + c * M] = rng.below(L) + 0.5;
        }
        std::vector<double> expected(L);
        reference::accumulateShares(v.data(), table.data(), M, expected.data(), L);
        Array va = Array::column(v);
        Array ta = Array::doubles(M, columns, table);
        Array la = Array::scalar(L);
        auto r = plugin().call(1, {&va, &ta, &la});
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_TRUE(sameBits(expected, r.outputs[0].values())) << "M = " << M;
    }
}

// Every bad input is rejected with its id before the result is created, and
// no array is left alive; only the errors that need the values of L and T
// may come after their data was read.
TEST(SpreadAccumulateGateway, BadInputIsRejectedBeforeTheResultIsCreated) {
    Array v = exampleValues();
    Array T = exampleTable();
    Array L4 = Array::scalar(4);
    Array empty = Array::doubles(0, 0);
    Array zero = Array::scalar(0);
    Array nan = Array::scalar(kNaN);
    Array inf = Array::scalar(kInf);
    Array minusOne = Array::scalar(-1);
    Array tooLong = Array::scalar(2147483648.0);
    Array hugeValues = Array::unbacked({size_t(1) << 31, 1});
    Array manyValues = Array::unbacked({(size_t(1) << 30) + 1, 1});
    Array countsOnly = Array::doubles(2, 1, {kNaN, kNaN});  // no count column
    Array shortRow = Array::doubles(2, 4, {kNaN, kNaN, 3, 1, 0, 2, 2, -9});  // row 1 ok, row 0 not
    Array reach = Array::doubles(2, 2, {0, 0, 1073741824.0, 1});  // row 1 reaches index 2^31
    Array noValues = Array::doubles(2, 0);
    Array bigPosition = Array::doubles(2, 5, {kNaN, kNaN, 3, 1, 0, 2, 2, -9, 4, -9});
    Array nanPosition = Array::doubles(2, 5, {kNaN, kNaN, 3, 1, 0, kNaN, 2, -9, 2, -9});
    Array negativePosition = Array::doubles(2, 5, {kNaN, kNaN, 3, 1, -1, 2, 2, -9, 2, -9});
    const mexkit_test::RejectedCall cases[] = {
        {"no argument", {}, "spreadAccumulate:notEnoughInputs"},
        {"two arguments", {&v, &T}, "spreadAccumulate:notEnoughInputs"},
        {"empty length", {&v, &T, &empty}, "spreadAccumulate:emptyArgument"},
        {"NaN length", {&v, &T, &nan}, "spreadAccumulate:badLength", true},
        {"infinite length", {&v, &T, &inf}, "spreadAccumulate:badLength", true},
        {"negative length", {&v, &T, &minusOne}, "spreadAccumulate:badLength", true},
        {"length 2^31", {&v, &T, &tooLong}, "spreadAccumulate:badLength", true},
        {"2^31 values", {&hugeValues, &T, &L4}, "spreadAccumulate:tooLarge"},
        {"counts reach index 2^31", {&manyValues, &empty, &L4}, "spreadAccumulate:tooLarge", true},
        {"targets reach index 2^31", {&v, &reach, &L4}, "spreadAccumulate:tooLarge", true},
        {"empty table", {&v, &empty, &L4}, "spreadAccumulate:tooShort", true},
        {"no count column", {&v, &countsOnly, &L4}, "spreadAccumulate:tooShort", true},
        {"targets beyond the table", {&v, &shortRow, &L4}, "spreadAccumulate:tooShort", true},
        {"no values for counted rows", {&noValues, &T, &L4}, "spreadAccumulate:tooShort", true},
        {"position L", {&v, &bigPosition, &L4}, "spreadAccumulate:badPosition", true},
        {"NaN position", {&v, &nanPosition, &L4}, "spreadAccumulate:badPosition", true},
        {"position -1", {&v, &negativePosition, &L4}, "spreadAccumulate:badPosition", true},
        {"length 0 with counted rows", {&v, &T, &zero}, "spreadAccumulate:badPosition", true},
    };
    const size_t live = standin::liveArrays();
    for (const auto& c : cases) {
        EXPECT_TRUE(rejectedBeforeWork(plugin().call(1, c.args), c.id, c.readsData)) << c.what;
    }
    mexkit_test::forEachWrongClassArgument({&v, &T, &L4}, [](const std::string& what, int,
                                                             const mexkit_test::Arguments& args) {
        EXPECT_TRUE(rejectedBeforeWork(plugin().call(1, args), "spreadAccumulate:notRealDouble"))
            << what;
    });
    EXPECT_EQ(standin::liveArrays(), live);
}

// The messages name the row and the target from 1, the entry, and the valid
// positions.
TEST(SpreadAccumulateGateway, MessagesSayWhereAndWhat) {
    Array v = Array::column({1, 1, 1});
    Array T = Array::doubles(3, 4, {0, 0, 0, 1, 1, 2, 0, 1, 3, 0, 0, 7});
    Array L4 = Array::scalar(4);
    auto r = plugin().call(1, {&v, &T, &L4});
    ASSERT_FALSE(r.ok);
    EXPECT_EQ(r.id, "spreadAccumulate:badPosition");
    EXPECT_NE(r.message.find("Row 3, target 2 is 7,"), std::string::npos) << r.message;
    EXPECT_NE(r.message.find("4 elements (positions 0 to 3)"), std::string::npos) << r.message;

    Array fractional = Array::doubles(1, 3, {0, 1, 4.5});
    Array one = Array::scalar(1);
    r = plugin().call(1, {&one, &fractional, &L4});
    EXPECT_NE(r.message.find("Row 1, target 1 is 4.5 (which truncates to 4)"), std::string::npos)
        << r.message;

    // NaN and Inf are written as MATLAB prints them.
    const struct {
        double position;
        const char* text;
    } specials[] = {{kNaN, "is NaN"}, {kInf, "is Inf"}, {-kInf, "is -Inf"}};
    for (const auto& c : specials) {
        Array bad = Array::doubles(1, 3, {0, 1, c.position});
        r = plugin().call(1, {&one, &bad, &L4});
        EXPECT_EQ(r.id, "spreadAccumulate:badPosition");
        EXPECT_NE(r.message.find(std::string("Row 1, target 1 ") + c.text + ","), std::string::npos)
            << r.message;
        Array length = Array::scalar(c.position);
        r = plugin().call(1, {&one, &fractional, &length});
        EXPECT_EQ(r.id, "spreadAccumulate:badLength");
        EXPECT_NE(r.message.find(std::string("(L) ") + c.text + ";"), std::string::npos)
            << r.message;
    }
}

// A table too small for what v's row count makes of it: the message says how
// many values v has, so how many rows T is read with, and T's own shape.
TEST(SpreadAccumulateGateway, TooSmallTablesAreDescribedInTheCallersTerms) {
    Array L4 = Array::scalar(4);
    Array three = Array::column({1, 1, 1});
    Array two = Array::column({6, 4});
    Array row = Array::doubles(1, 3, {6, 4, 2});
    Array t2x4 = Array::doubles(2, 4, {kNaN, kNaN, 3, 1, 0, 2, 2, -9});
    Array t3x1 = Array::doubles(3, 1, {0, 0, 0});
    Array t1x4 = Array::doubles(1, 4, {0, 3, 1, 2});
    const struct {
        const char* what;
        const Array* v;
        const Array* T;
        std::vector<std::string> mentions;
    } cases[] = {
        {"3 values, T 2 x 4: a row's targets", &three, &t2x4,
         {"v has 3 values, so T is read as 3 rows", "T has 2 rows x 4 columns", "Row 3",
          "count 2", "columns 3 to 4"}},
        {"2 values, T 2 x 4: row 1 needs one column more", &two, &t2x4,
         {"v has 2 values, so T is read as 2 rows", "T has 2 rows x 4 columns", "Row 1",
          "count 3", "columns 3 to 5"}},
        {"3 values, T 3 x 1: no count column", &three, &t3x1,
         {"v has 3 values, so T is read as 3 rows", "T has 3 rows x 1 column ", "column 2"}},
        {"1 x 3 v: one row", &row, &t1x4,
         {"v has 1 row (size(v, 1)), so T is read as 1 row,", "T has 1 row x 4 columns",
          "Row 1", "count 3", "columns 3 to 5"}},
    };
    for (const auto& c : cases) {
        const auto r = plugin().call(1, {c.v, c.T, &L4});
        EXPECT_TRUE(rejectedBeforeWork(r, "spreadAccumulate:tooShort", true)) << c.what;
        for (const std::string& words : c.mentions) {
            EXPECT_NE(r.message.find(words), std::string::npos) << c.what << ": " << r.message;
        }
        EXPECT_EQ(r.message.find("up to element"), std::string::npos) << r.message;
    }
}

}  // namespace
