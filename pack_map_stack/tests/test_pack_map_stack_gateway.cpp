// packMapStack through its built plug-in and the stand-in host.
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "gateway_test_support.h"
#include "pack_cases.h"
#include "standin.h"
#include "test_support.h"

using mexkit_test::rejectedBeforeWork;
using mexkit_test::sameBits;
using standin::Array;

namespace {

const standin::Plugin& plugin() { return mexkit_test::plugin("packMapStack"); }

// Starting at 1, the value at offset p is p + 1, so expected results read as one-based element
// numbers of the stack.
std::vector<double> iota(size_t count, double first) {
    std::vector<double> v(count);
    for (size_t i = 0; i < count; ++i) v[i] = first + static_cast<double>(i);
    return v;
}

// Runs the shared tables through the plug-in. The result is N x 1 even when N is 0, so a table
// without maps must give 0 x 1 and not some other empty shape.
TEST(PackMapStackGateway, KnownTablesGiveAZeroFilledColumn) {
    for (const pack_cases::Case& c : pack_cases::cases()) {
        const std::vector<double> values = mexkit_test::mixedDoubles(c.stackElements, 23);
        Array stack = Array::column(values);
        Array table = Array::doubles(c.rows, c.columns, c.table);
        std::vector<double> expected;
        for (int offset : c.expected) {
            // The computation tests look for a sentinel here because they supply the buffer. The
            // plug-in creates its own result, so positions the copy skips must read zero: one 1.5
            // x 1.5 map has length trunc(2.25) = 2 but copies a single element, leaving one zero.
            expected.push_back(offset == pack_cases::kUnwritten ? 0.0 : values[offset]);
        }
        auto r = plugin().call(1, {&stack, &table});
        ASSERT_TRUE(r.ok) << c.name << ": " << r.message;
        ASSERT_TRUE(r.outputs[0]) << c.name;
        EXPECT_EQ(r.outputs[0].dims(), (std::vector<size_t>{expected.size(), 1})) << c.name;
        EXPECT_TRUE(sameBits(expected, r.outputs[0].values())) << c.name;
    }
}

TEST(PackMapStackGateway, OnlyTheStackElementsCountNotItsShape) {
    // Maps 4 x 3 and 2 x 2 in 4 x 3 blocks, as a cube, side by side, a column.
    const std::vector<double> values = iota(24, 1);
    Array cube = Array::doublesNd({4, 3, 2}, values);
    Array wide = Array::doubles(4, 6, values);
    Array column = Array::column(values);
    Array row = Array::doubles(1, 24, values);
    Array table = Array::doubles(2, 2, {4, 2, 3, 2});
    // Map 1 takes offsets 0 to 11, values 1 to 12. Map 2's block starts at 4 * 3 = 12 and its
    // columns are 4 apart, the first map's row count, so its two rows come from offsets 12, 13 and
    // 16, 17: values 13, 14, 17, 18.
    const std::vector<double> expected = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 17, 18};
    for (const Array* stack : {&cube, &wide, &column, &row}) {
        auto r = plugin().call(1, {stack, &table});
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.outputs[0].values(), expected);
    }
    // A K x 1 x 2 table has the layout of a K x 2 one.
    Array table3d = Array::doublesNd({2, 1, 2}, {4, 2, 3, 2});
    // K comes from the row count, 2 here, and the column counts still start at entry K, so the
    // extra dimension changes nothing.
    auto r = plugin().call(1, {&cube, &table3d});
    ASSERT_TRUE(r.ok) << r.message;
    EXPECT_EQ(r.outputs[0].values(), expected);
}

TEST(PackMapStackGateway, HostCallsFollowTheDefinedOrder) {
    const std::vector<std::string> order = {"mxGetPr", "mxGetPr", "mxGetM",
                                            "mxCreateDoubleMatrix", "mxGetPr"};
    Array stack = Array::column(iota(24, 1));
    Array table = Array::doubles(2, 2, {4, 2, 3, 2});
    Array noMaps = Array::doubles(0, 2);
    const size_t live = standin::liveArrays();
    // nlhs = 0 still fills slot 0; no maps still asks for the stack's data.
    for (int nlhs : {0, 1}) {
        for (const Array* sizes : {&table, &noMaps}) {
            auto r = plugin().call(nlhs, {&stack, sizes});
            ASSERT_TRUE(r.ok) << r.message;
            ASSERT_GE(r.hostCalls.size(), order.size());
            // Only the tail is compared, because the argument checks make host calls of their own
            // before it. The tail fixes that both data pointers and K are fetched before the
            // result is created, and its data pointer last.
            EXPECT_EQ(std::vector<std::string>(r.hostCalls.end() - order.size(),
                                               r.hostCalls.end()),
                      order);
            size_t creates = 0;
            for (const std::string& call : r.hostCalls) creates += call == "mxCreateDoubleMatrix";
            // Counted over the whole call list, since the comparison of the tail would miss an
            // extra creation made earlier.
            EXPECT_EQ(creates, 1u);
            EXPECT_TRUE(r.memory.empty()) << "no scratch memory";
            ASSERT_EQ(r.outputs.size(), 1u);
            ASSERT_TRUE(r.outputs[0]);
            // 4 * 3 + 2 * 2 = 16 elements for the two maps, none for the table with zero rows.
            EXPECT_EQ(r.outputs[0].numel(), sizes == &table ? 16u : 0u);
        }
    }
    // Each call's outputs are gone once its loop body ends, so a higher count here would mean an
    // array was left behind.
    EXPECT_EQ(standin::liveArrays(), live);
    // Two arguments, at most one result.
    mexkit_test::expectArgumentCountsChecked("packMapStack", {&stack, &table}, 1);
}

TEST(PackMapStackGateway, BadInputIsRejectedBeforeAnythingIsCreated) {
    const double inf = std::numeric_limits<double>::infinity();
    const double nan = std::numeric_limits<double>::quiet_NaN();
    Array stack = Array::column(iota(24, 1));
    Array table = Array::doubles(2, 2, {4, 2, 3, 2});
    Array oneColumn = Array::doubles(2, 1, {4, 2});
    Array noColumns = Array::doubles(2, 0);
    Array oneEntry = Array::doubles(1, 1, {4});
    // Entries are column-major and messages name them one-based as (row, column): index 3 of a
    // two-row table is (2, 2), index 1 is (2, 1).
    Array negative = Array::doubles(2, 2, {4, 2, 3, -1});
    // Truncates to 0, yet must still be refused: the sign is judged on the stored value. Only -0
    // passes as zero, as the known tables show.
    Array smallNegative = Array::doubles(2, 2, {4, -0.5, 3, 2});
    Array notANumber = Array::doubles(2, 2, {4, nan, 3, 2});
    Array infinite = Array::doubles(2, 2, {4, 2, inf, 2});
    Array minusInfinite = Array::doubles(2, 2, {-inf, 2, 3, 2});
    // Map 2 alone has 50000 * 50000 = 2.5e9 elements, beyond 2^31 - 1 = 2147483647.
    Array bigMap = Array::doubles(2, 2, {1, 50000, 1, 50000});
    // Each map has 1.6e9 elements, which fits in 32 bits; only their sum, 3.2e9, does not.
    Array bigTotal = Array::doubles(2, 2, {40000, 40000, 40000, 40000});
    // The second map is empty, so the packed length stays at 1.6e9 and fits. The two blocks of the
    // stack together span 3.2e9, which does not.
    Array bigStack = Array::doubles(2, 2, {40000, 0, 40000, 0});
    // Map 1 is 3e9 x 0 and therefore empty, but its row count is also the step between columns.
    // Map 2 has a second column and needs that step, so the error names map 2; the known tables
    // accept a single column there.
    Array hugeStride = Array::doubles(2, 2, {3e9, 2, 0, 2});
    Array hugeStack = Array::unbacked({size_t(1) << 31, 1});
    Array hugeTable = Array::unbacked({size_t(1) << 31, 2});
    // Blocks are 2 * 3 = 6 long. Map 2 starts at offset 6, its second column at 8, and three rows
    // end at offset 10, the eleventh element.
    Array taller = Array::doubles(2, 2, {2, 3, 3, 2});  // reads up to element 11
    // Blocks are 2 * 2 = 4 long. Map 2's third column starts at 4 + 2 * 2 = 8 and ends at offset
    // 9, the tenth element.
    Array wider = Array::doubles(2, 2, {2, 2, 2, 3});   // reads up to element 10
    Array first = Array::doubles(1, 2, {3, 2});
    Array stack17 = Array::column(iota(17, 1));
    Array stack10 = Array::column(iota(10, 1));
    Array stack9 = Array::column(iota(9, 1));
    Array stack5 = Array::column(iota(5, 1));
    const struct {
        const char* what;
        std::vector<const Array*> args;
        const char* id;
        const char* mentions;  // part of the message that names the culprit
        bool readsData;        // the error is about values the gateway had to read
    } cases[] = {
        {"no argument", {}, "packMapStack:notEnoughInputs", "", false},
        {"one argument", {&stack}, "packMapStack:notEnoughInputs", "", false},
        {"one column", {&stack, &oneColumn}, "packMapStack:tableTooNarrow",
         "Argument 2 (sizes) has 2 rows but 2 elements;", false},
        {"no columns", {&stack, &noColumns}, "packMapStack:tableTooNarrow",
         "has 2 rows but 0 elements;", false},
        {"one entry", {&stack, &oneEntry}, "packMapStack:tableTooNarrow",
         "has 1 row but 1 element;", false},
        {"negative", {&stack, &negative}, "packMapStack:badTable", "(2, 2)", true},
        {"-0.5", {&stack, &smallNegative}, "packMapStack:badTable", "(2, 1)", true},
        {"NaN", {&stack, &notANumber}, "packMapStack:badTable", "(2, 1) is NaN;", true},
        {"Inf", {&stack, &infinite}, "packMapStack:badTable", "(1, 2) is Inf;", true},
        {"-Inf", {&stack, &minusInfinite}, "packMapStack:badTable", "(1, 1) is -Inf;", true},
        {"a map of 2^31 or more", {&stack, &bigMap}, "packMapStack:tooLarge", "Map 2", true},
        {"a total of 2^31 or more", {&stack, &bigTotal}, "packMapStack:tooLarge", "Maps 1 to 2",
         true},
        {"K*S of 2^31 or more", {&stack, &bigStack}, "packMapStack:tooLarge", "2 blocks", true},
        {"stride beyond 32 bits", {&stack, &hugeStride}, "packMapStack:tooLarge", "Map 2", true},
        {"stack of 2^31", {&hugeStack, &table}, "packMapStack:tooLarge", "Argument 1", false},
        {"table of 2^31 rows", {&stack, &hugeTable}, "packMapStack:tooLarge", "Argument 2", false},
        {"map 2 short by one", {&stack17, &table}, "packMapStack:tooShort", "map 2", true},
        {"taller map short by one", {&stack10, &taller}, "packMapStack:tooShort", "map 2", true},
        {"wider map short by one", {&stack9, &wider}, "packMapStack:tooShort", "map 2", true},
        {"first map short", {&stack5, &first}, "packMapStack:tooShort", "map 1", true},
    };
    const size_t live = standin::liveArrays();
    for (const auto& c : cases) {
        auto r = plugin().call(1, c.args);
        EXPECT_TRUE(rejectedBeforeWork(r, c.id, c.readsData)) << c.what;
        // An empty mentions string is found in every message, so those cases check the identifier
        // alone.
        EXPECT_NE(r.message.find(c.mentions), std::string::npos) << c.what << ": " << r.message;
    }
    mexkit_test::forEachWrongClassArgument(
        {&stack, &table},
        [](const std::string& what, int position, const mexkit_test::Arguments& args) {
            auto r = plugin().call(1, args);
            EXPECT_TRUE(rejectedBeforeWork(r, "packMapStack:notRealDouble")) << what;
            const std::string mentions = "Argument " + std::to_string(position);
            EXPECT_NE(r.message.find(mentions), std::string::npos) << what << ": " << r.message;
        });
    EXPECT_EQ(standin::liveArrays(), live);

    // One element more is enough in each of the short cases above.
    Array stack18 = Array::column(iota(18, 1));
    Array stack11 = Array::column(iota(11, 1));
    Array stack6 = Array::column(iota(6, 1));
    // Together with the short cases this pins the limit exactly: a check that is too strict by one
    // element fails here, one too lax by one fails above.
    EXPECT_TRUE(plugin().call(1, {&stack18, &table}).ok);
    EXPECT_TRUE(plugin().call(1, {&stack11, &taller}).ok);
    EXPECT_TRUE(plugin().call(1, {&stack10, &wider}).ok);
    EXPECT_TRUE(plugin().call(1, {&stack6, &first}).ok);
}

}  // namespace
