// pyramidReduce through its built plug-in and the stand-in host.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "gateway_test_support.h"
#include "standin.h"
#include "test_support.h"

using mexkit_test::rejectedBeforeWork;
using mexkit_test::sameBits;
using standin::Array;
using standin::MemoryEvent;

namespace {

const standin::Plugin& plugin() { return mexkit_test::plugin("pyramidReduce"); }

// Narrows each value to single and widens it again, giving the doubles a single-precision
// computation can return. 23.0 / 26 has no exact single, so a bitwise comparison with the plain
// double would fail; 2.5 passes through unchanged.
std::vector<double> singleRounded(const std::vector<double>& values) {
    std::vector<double> out;
    for (double v : values) out.push_back(static_cast<double>(static_cast<float>(v)));
    return out;
}

TEST(PyramidReduceGateway, SmallArraysComeBackAsExactCopies) {
    // One dimension of 10 or less is enough for the copy path, however long the other is. The
    // empty shapes must keep their exact dimensions too: 0 x 15 may not come back as 0 x 0.
    const struct {
        size_t rows, cols;
    } shapes[] = {{10, 100}, {100, 10}, {0, 0}, {0, 15}, {15, 0}, {10, 10}, {1, 1}};
    for (const auto& s : shapes) {
        Array a = Array::doubles(s.rows, s.cols,
                                 mexkit_test::mixedDoubles(s.rows * s.cols, s.rows + 7 * s.cols));
        auto r = plugin().call(1, {&a});
        ASSERT_TRUE(r.ok) << r.message;
        ASSERT_TRUE(r.outputs[0]);
        EXPECT_EQ(r.outputs[0].dims(), a.dims()) << s.rows << " x " << s.cols;
        EXPECT_TRUE(sameBits(a.values(), r.outputs[0].values()));
        EXPECT_TRUE(r.memory.empty()) << "the copy path takes no scratch memory";
    }
    // 0.1 is not rounded to single on the copy path.
    Array tenth = Array::doubles(10, 10, std::vector<double>(100, 0.1));
    // Called with nlhs 0, yet one output is still expected, as MATLAB does for an expression whose
    // result goes to ans.
    EXPECT_EQ(plugin().call(0, {&tenth}).outputs[0].values(), std::vector<double>(100, 0.1));
}

TEST(PyramidReduceGateway, ReducedShapes) {
    // Each dimension is halved rounding down: 11 gives 5, 12 gives 6, 13 gives 6. 11 is the
    // smallest size that is reduced, one above the longest short side in the copy test.
    const struct {
        size_t rows, cols, outRows, outCols;
    } cases[] = {{11, 11, 5, 5}, {11, 12, 5, 6}, {12, 13, 6, 6}, {480, 640, 240, 320}};
    for (const auto& c : cases) {
        Array a = Array::doubles(c.rows, c.cols);
        auto r = plugin().call(1, {&a});
        ASSERT_TRUE(r.ok) << r.message;
        EXPECT_EQ(r.outputs[0].dims(), (std::vector<size_t>{c.outRows, c.outCols}));
    }
}

TEST(PyramidReduceGateway, ConstantAndRampArrays) {
    Array tenth = Array::doubles(11, 11, std::vector<double>(121, 0.1));
    // The input is narrowed to 0.1f, and a constant must survive the weighting bit for bit, in the
    // border outputs as well as the interior.
    EXPECT_TRUE(sameBits(std::vector<double>(25, double(0.1f)),
                         plugin().call(1, {&tenth}).outputs[0].values()));

    std::vector<double> byColumn(11 * 12), byRow(11 * 12);
    for (int c = 0; c < 12; ++c)
        for (int r = 0; r < 11; ++r) {
            // Storage is column-major, so element (r, c) of an array with 11 rows lies at r + 11 *
            // c.
            byColumn[r + 11 * c] = c;
            byRow[r + 11 * c] = r;
        }
    Array a = Array::doubles(11, 12, byColumn);
    Array b = Array::doubles(11, 12, byRow);
    // The values agree with weights 1 5 10 10 5 1 over inputs 2k-2 to 2k+3 for output k, divided
    // by the sum of the weights that fall inside the array. Output 0 keeps inputs 0 to 3: (10*0 +
    // 10*1 + 5*2 + 1*3) / 26 = 23/26. Output 5 keeps 8 to 11: (8 + 45 + 100 + 110) / 26 = 263/26.
    const std::vector<double> rowValues =
        singleRounded({23.0 / 26, 2.5, 4.5, 6.5, 8.5, 263.0 / 26});
    // With 11 rows the last window, 6 to 11, loses only row 11: (6 + 35 + 80 + 90 + 50) / 31 =
    // 261/31. An odd length therefore ends differently from an even one.
    const std::vector<double> colValues = singleRounded({23.0 / 26, 2.5, 4.5, 6.5, 261.0 / 31});
    std::vector<double> expectA, expectB;
    for (int c = 0; c < 6; ++c)
        for (int r = 0; r < 5; ++r) {
            // Pushed with rows innermost, to match the column-major order of the outputs.
            expectA.push_back(rowValues[c]);
            expectB.push_back(colValues[r]);
        }
    EXPECT_TRUE(sameBits(expectA, plugin().call(1, {&a}).outputs[0].values()));
    EXPECT_TRUE(sameBits(expectB, plugin().call(1, {&b}).outputs[0].values()));
}

TEST(PyramidReduceGateway, ValuesBeyondSingleRangeEnterAsInfinity) {
    std::vector<double> v(12 * 12, 1.0);
    // The largest finite single is about 3.4e38, so 1e40 turns into infinity when narrowed.
    v[5 + 12 * 5] = 1e40;
    Array a = Array::doubles(12, 12, v);
    auto r = plugin().call(1, {&a});
    ASSERT_TRUE(r.ok);
    const std::vector<double> out = r.outputs[0].values();
    // Input (5, 5) feeds outputs (1..3, 1..3); they are +Inf, the rest are 1.
    for (int c = 0; c < 6; ++c)
        for (int rr = 0; rr < 6; ++rr) {
            // Index 5 lies in the windows of outputs 1 (0 to 5), 2 (2 to 7) and 3 (4 to 9), but
            // not in those of 0 (up to 3) or 4 (from 6). An infinity multiplied by a zero weight
            // would give NaN and fail the comparison.
            const bool hit = rr >= 1 && rr <= 3 && c >= 1 && c <= 3;
            EXPECT_EQ(out[rr + 6 * c], hit ? std::numeric_limits<double>::infinity() : 1.0)
                << "(" << rr << ", " << c << ")";
        }
}

TEST(PyramidReduceGateway, HostCallsAndScratchFollowTheDefinedOrder) {
    Array a = Array::doubles(13, 17, mexkit_test::mixedDoubles(13 * 17, 3));
    auto r = plugin().call(1, {&a});
    ASSERT_TRUE(r.ok);
    // After the argument checks: sizes, three allocations, input, result, frees.
    std::vector<std::string> calls(r.hostCalls.end() - 11, r.hostCalls.end());
    // Only the last 11 calls are compared, so the number of argument checks before them may change
    // without touching this list.
    EXPECT_EQ(calls, (std::vector<std::string>{"mxGetN", "mxGetM", "mxMalloc", "mxMalloc",
                                               "mxMalloc", "mxGetPr", "mxCreateDoubleMatrix",
                                               "mxGetPr", "mxFree", "mxFree", "mxFree"}));
    // Must stop the test on a mismatch, because the loop below indexes entries 0 to 5.
    ASSERT_EQ(r.memory.size(), 6u);
    // Single-precision buffers at 4 bytes an element: the whole 13 x 17 input, then 13 x 8 with
    // the columns halved, then 6 x 8 with the rows halved too. Unequal odd sizes keep the three
    // byte counts distinct (884, 416, 192).
    const size_t bytes[] = {13 * 17 * 4, 13 * 8 * 4, 6 * 8 * 4};
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(r.memory[i].kind, MemoryEvent::Malloc);
        EXPECT_EQ(r.memory[i].bytes, bytes[i]);
        EXPECT_EQ(r.memory[3 + i].kind, MemoryEvent::Free);
        // Buffers are released in the order they were allocated, not in reverse.
        EXPECT_EQ(r.memory[3 + i].pointer, r.memory[i].pointer) << "freed out of order";
    }
    EXPECT_EQ(r.scratchLeft, 0u);
    EXPECT_EQ(r.invalidFrees, 0u);

    // One argument, at most one result.
    mexkit_test::expectArgumentCountsChecked("pyramidReduce", {&a}, 1);
}

// An image as imread gives it (uint8, M x N x 3 for colour) is turned away
// with a hint in the user's terms: convert it, and pass one channel.
TEST(PyramidReduceGateway, ImagesGetAHint) {
    using standin::ClassId;
    // Wrong in both class and dimensions; the expected identifier shows that the class error is
    // the one reported.
    Array rgb = Array::ofClass(ClassId::UInt8, {12, 16, 3});
    Array grey = Array::ofClass(ClassId::UInt8, {12, 16});
    Array deep = Array::ofClass(ClassId::UInt16, {12, 16});
    Array doubleRgb = Array::doublesNd({12, 16, 3});
    // Two pages are not a colour image, so the message must stay general; only the three-page
    // array earns the channel hint.
    Array cube = Array::doublesNd({12, 16, 2});
    Array int32 = Array::ofClass(ClassId::Int32, {12, 16});
    const struct {
        const char* what;
        const Array* arg;
        const char* id;
        std::vector<std::string> mentions;
        std::vector<std::string> absent;
    } cases[] = {
        {"uint8 colour image", &rgb, "pyramidReduce:notRealDouble",
         {"uint8", "double(A)", "A(:, :, 1)", "grey image"}, {}},
        {"uint8 grey image", &grey, "pyramidReduce:notRealDouble", {"double(A)"},
         {"A(:, :, 1)"}},
        {"uint16 image", &deep, "pyramidReduce:notRealDouble", {"double(A)"}, {}},
        {"double colour image", &doubleRgb, "pyramidReduce:notMatrix",
         {"A(:, :, 1)", "grey image"}, {"double(A)"}},
        {"two pages", &cube, "pyramidReduce:notMatrix", {"2-D matrix"}, {"image"}},
        {"int32 array", &int32, "pyramidReduce:notRealDouble", {"int32"}, {"image"}},
    };
    for (const auto& c : cases) {
        const auto r = plugin().call(1, {c.arg});
        EXPECT_TRUE(rejectedBeforeWork(r, c.id)) << c.what;
        for (const std::string& word : c.mentions) {
            EXPECT_NE(r.message.find(word), std::string::npos) << c.what << ": " << r.message;
        }
        // Advice that does not apply must not appear: a grey image needs no page index, and a
        // double array needs no conversion.
        for (const std::string& word : c.absent) {
            EXPECT_EQ(r.message.find(word), std::string::npos) << c.what << ": " << r.message;
        }
    }
}

TEST(PyramidReduceGateway, BadInputIsRejectedBeforeAnythingIsAllocated) {
    Array cube = Array::doublesNd({12, 12, 3});
    Array valid = Array::doubles(12, 12);
    // 2^16 * 2^15 = 2^31, one more than a signed 32-bit int holds, although each dimension fits by
    // itself.
    Array huge = Array::unbacked({65536, 32768});
    // The element count is 0, so a check on the product alone would let this through; the row
    // count has to be tested as well.
    Array hugeEmpty = Array::unbacked({size_t(1) << 32, 0});
    const mexkit_test::RejectedCall cases[] = {
        {"no argument", {}, "pyramidReduce:notEnoughInputs"},
        {"3-D", {&cube}, "pyramidReduce:notMatrix"},
        {"2^31 elements", {&huge}, "pyramidReduce:tooLarge"},
        {"2^32 rows, no columns", {&hugeEmpty}, "pyramidReduce:tooLarge"},
    };
    // Taken once the test's own arrays exist, so the final comparison detects only arrays left
    // behind by the rejected calls.
    const size_t live = standin::liveArrays();
    for (const auto& c : cases) {
        EXPECT_TRUE(rejectedBeforeWork(plugin().call(1, c.args), c.id, c.readsData)) << c.what;
    }
    mexkit_test::forEachWrongClassArgument(
        {&valid}, [](const std::string& what, int, const mexkit_test::Arguments& args) {
            EXPECT_TRUE(rejectedBeforeWork(plugin().call(1, args), "pyramidReduce:notRealDouble"))
                << what;
        });
    EXPECT_EQ(standin::liveArrays(), live);
}

}  // namespace
