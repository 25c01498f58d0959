// The host binding itself: the truncating conversion, the loader's export and
// version checks, and the stand-in host's bookkeeping of slots and memory.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <stdexcept>

#include <gtest/gtest-spi.h>

#include <string>
#include <vector>

#include "path_testing.h"
#include "paths.h"
#include "standin.h"
#include "trunc.h"

using standin::Array;
using standin::MemoryEvent;
using standin::Plugin;

namespace {

// Builds the path of one fixture plug-in: "good" gives FIXTURE_DIR, then "/fixture_good", then
// FIXTURE_SUFFIX. The tests below ask for the variants good, no_version and wrong_version.
std::string fixture(const char* variant) {
    return std::string(FIXTURE_DIR) + "/fixture_" + variant + FIXTURE_SUFFIX;
}

TEST(TruncToInt32, TruncatesTowardZeroAndMapsTheRestToInt32Min) {
    const double inf = std::numeric_limits<double>::infinity();
    // The fraction is dropped before the range matters: 2147483647.9 becomes 2147483647 and still
    // fits, while 2147483648.0 does not and gives INT32_MIN. At the lower end -2147483648.9 gives
    // INT32_MIN either way, by truncation or as the out-of-range result. 5e-324 is the smallest
    // positive double, so it must go to 0.
    const struct {
        double in;
        int32_t out;
    } cases[] = {
        {0.0, 0},           {-0.0, 0},          {2.9, 2},
        {-0.5, 0},          {-2.9, -2},         {1.0, 1},
        {4.9, 4},           {2147483647.0, INT32_MAX},
        {2147483647.9, INT32_MAX},              {2147483648.0, INT32_MIN},
        {-2147483648.0, INT32_MIN},             {-2147483648.9, INT32_MIN},
        {-2147483649.0, INT32_MIN},             {1e300, INT32_MIN},
        {-1e300, INT32_MIN}, {inf, INT32_MIN},  {-inf, INT32_MIN},
        {std::nan(""), INT32_MIN},              {5e-324, 0},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(mexkit::truncToInt32(c.in), c.out) << "input " << c.in;
    }
}

TEST(LowInt32, KeepsTheLowBitsAsTwosComplement) {
    EXPECT_EQ(mexkit::lowInt32(0), 0);
    EXPECT_EQ(mexkit::lowInt32(480), 480);
    EXPECT_EQ(mexkit::lowInt32(0x7fffffffu), INT32_MAX);
    EXPECT_EQ(mexkit::lowInt32(0x80000000u), INT32_MIN);
    EXPECT_EQ(mexkit::lowInt32(0xffffffffu), -1);
    // 0x100000005 is 2^32 + 5: the bit above the low 32 is dropped and 5 remains, with no clamping
    // to INT32_MAX.
    EXPECT_EQ(mexkit::lowInt32(size_t(0x100000005ull)), 5);
}

TEST(Loader, RejectsPluginsWithoutTheExportsOrWithAnotherVersion) {
    EXPECT_NO_THROW(Plugin{fixture("good")});
    EXPECT_THROW(Plugin{fixture("no_version")}, std::runtime_error);
    // The type of the exception is not enough here, since a missing file throws std::runtime_error
    // too. Catching it by hand lets the test look for the requested version in the message.
    try {
        Plugin p(fixture("wrong_version"));
        FAIL() << "a plug-in asking for another array API was accepted";
    } catch (const std::runtime_error& e) {
        EXPECT_NE(std::string(e.what()).find("0x8000000"), std::string::npos) << e.what();
    }
    EXPECT_THROW(Plugin{"/nonexistent/plugin.mexa64"}, std::runtime_error);
}

TEST(StandinHost, AnErrorReachesTheCallerAndLeavesNothingBehind) {
    Plugin p(fixture("good"));
    Array action = Array::scalar(1);
    // Counted after action is made, so that action is in both counts. The result r is still alive
    // at the second count, so an array it held would show up there.
    const size_t before = standin::liveArrays();
    auto r = p.call(1, {&action});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.id, "fixture:failed");
    EXPECT_EQ(r.message, "Failed on purpose after 2 allocations.");
    EXPECT_EQ(r.scratchLeft, 2u);  // the host reclaims them, as MATLAB does
    // A fatal check, because the next line indexes the slot. The one requested output has its slot
    // even after an error, but the slot is empty.
    ASSERT_EQ(r.outputs.size(), 1u);
    EXPECT_FALSE(r.outputs[0]);
    EXPECT_EQ(standin::liveArrays(), before);
}

TEST(StandinHost, AnErrorOfTheArrayLibraryReachesTheCallerLikeAGatewayError) {
    // Raised inside libmx, thrown by libmex, unwound through both and the
    // plug-in: the path a host error takes across the libraries.
    Plugin p(fixture("good"));
    // Action 4 makes the fixture ask the array library for a matrix with a negative dimension; the
    // id and message expected below are therefore the library's and not the fixture's own.
    Array action = Array::scalar(4);
    const size_t before = standin::liveArrays();
    auto r = p.call(1, {&action});
    EXPECT_FALSE(r.ok);
    EXPECT_EQ(r.id, "standin:negativeDimension");
    EXPECT_EQ(r.message, "mxCreateDoubleMatrix was asked for a -1 x 2 array.");
    EXPECT_EQ(r.scratchLeft, 1u);
    EXPECT_EQ(standin::liveArrays(), before);
}

TEST(StandinHost, OffersMaxOfNlhsAndOneSlotsAndLogsMemoryInOrder) {
    Plugin p(fixture("good"));
    Array action = Array::scalar(2);
    for (int nlhs : {0, 1, 2, 3}) {
        auto r = p.call(nlhs, {&action});
        ASSERT_TRUE(r.ok) << r.message;
        // With nlhs 0 there is still one slot, as MATLAB lets a gateway return a value for ans;
        // nlhs 0 and 1 give one slot, 3 gives three.
        const size_t slots = nlhs > 1 ? nlhs : 1;
        ASSERT_EQ(r.outputs.size(), slots);
        for (size_t i = 0; i < slots; ++i) {
            // Stops the test at an empty slot before values() is read from it.
            ASSERT_TRUE(r.outputs[i]);
            // Output i starts with the number i, so slots filled in the wrong order would show.
            EXPECT_EQ(r.outputs[i].values()[0], double(i));
        }
        // The expected log is an 8-byte block, a 24-byte block, then their release in the order
        // they were allocated. The releases are matched to the blocks by pointer.
        ASSERT_EQ(r.memory.size(), 4u);
        EXPECT_EQ(r.memory[0].kind, MemoryEvent::Malloc);
        EXPECT_EQ(r.memory[0].bytes, 8u);
        EXPECT_EQ(r.memory[1].bytes, 24u);
        EXPECT_EQ(r.memory[2].kind, MemoryEvent::Free);
        EXPECT_EQ(r.memory[2].pointer, r.memory[0].pointer);
        EXPECT_EQ(r.memory[3].pointer, r.memory[1].pointer);
        EXPECT_EQ(r.scratchLeft, 0u);
        EXPECT_EQ(r.invalidFrees, 0u);
    }
    // Action 3 ends with one block unfreed, the counterpart of the zero checked in the loop above.
    Array keep = Array::scalar(3);
    EXPECT_EQ(p.call(0, {&keep}).scratchLeft, 1u);
}

TEST(StandinHost, ArgumentChecksNameTheProblem) {
    Plugin p(fixture("good"));
    auto none = p.call(0, {});
    EXPECT_EQ(none.id, "fixture:notEnoughInputs");
    Array single = Array::ofClass(standin::ClassId::Single, {2, 3});
    auto bad = p.call(0, {&single});
    EXPECT_EQ(bad.id, "fixture:notRealDouble");
    EXPECT_EQ(bad.message,
              "Argument 1 (action) must be a real, full double array, but it is a 2x3 single "
              "array. Convert it with double(action).");
    // A 0 x 3 array has the right class, so it must be reported as empty and not as the wrong
    // type.
    Array empty = Array::doubles(0, 3);
    EXPECT_EQ(p.call(0, {&empty}).id, "fixture:emptyArgument");
}

TEST(Dispatch, ReferenceSettingIsHonoured) {
    // MEXKIT_REFERENCE is read once per process; the test suite runs once
    // with it set and once without.
    const char* value = std::getenv("MEXKIT_REFERENCE");
    // Unset, empty and exactly "0" mean off; any other text, "00" included, means on.
    const bool set = value != nullptr && value[0] != '\0' && std::string(value) != "0";
#if defined(MEXKIT_FORCE_REFERENCE)
    (void)set;
    // A build with the reference forced ignores the environment variable.
    EXPECT_TRUE(mexkit::referenceForced());
#else
    EXPECT_EQ(mexkit::referenceForced(), set);
#endif
    // Set by the platform runs where the machine has AVX2, so that an
    // emulator or loader that hid it could not pass for a run of the fast paths.
    if (const char* expect = std::getenv("MEXKIT_EXPECT_AVX2")) {
        // Only "1" expects AVX2; any other value, such as "0", expects it to be absent.
        EXPECT_EQ(mexkit::cpuHasAvx2(), std::string(expect) == "1")
            << "MEXKIT_EXPECT_AVX2=" << expect;
    }
}

// Functions for the tables of the path tests below: each returns its own
// number.
int first() { return 1; }
int second() { return 2; }
int third() { return 3; }
using Numbered = int (*)();

TEST(Paths, TheChosenPathFollowsTheReferenceSettingAndTheProcessor) {
    // The slots are in the order Reference, Portable, Avx2, so the number a function returns tells
    // which slot it came from.
    const mexkit::PathTable<Numbered> all = {{first, second, third}};
    const mexkit::PathTable<Numbered> noPortable = {{first, nullptr, third}};
    const mexkit::PathTable<Numbered> noAvx2 = {{first, second, nullptr}};
    const mexkit::PathTable<Numbered> referenceOnly = {{first, nullptr, nullptr}};
    const bool avx2 = mexkit::cpuHasAvx2();
    EXPECT_EQ(mexkit::pathRunsHere(mexkit::Path::Avx2), avx2);
    EXPECT_TRUE(mexkit::pathRunsHere(mexkit::Path::Reference));
    EXPECT_TRUE(mexkit::pathRunsHere(mexkit::Path::Portable));
    const struct {
        const mexkit::PathTable<Numbered>* table;
        // A missing entry falls back to the next slower one: noPortable without AVX2 ends at
        // Reference, and noAvx2 stays at Portable even on a processor that has AVX2.
        mexkit::Path fast;  // the choice when the reference is not forced
    } cases[] = {
        {&all, avx2 ? mexkit::Path::Avx2 : mexkit::Path::Portable},
        {&noPortable, avx2 ? mexkit::Path::Avx2 : mexkit::Path::Reference},
        {&noAvx2, mexkit::Path::Portable},
        {&referenceOnly, mexkit::Path::Reference},
    };
    for (const auto& c : cases) {
        const mexkit::Path expected =
            mexkit::referenceForced() ? mexkit::Path::Reference : c.fast;
        EXPECT_EQ(c.table->best(), expected) << mexkit::pathName(expected);
        EXPECT_EQ(c.table->bestFunction(), (*c.table)[expected]);
    }
}

TEST(Paths, TheHelperRunsEveryPathThatRunsHereOnce) {
    const mexkit::PathTable<Numbered> table = {{first, second, third}};
    std::vector<int> ran;
    mexkit_test::onEveryPath(table, [&](mexkit::Path, Numbered fn) { ran.push_back(fn()); });
    std::vector<int> expected = {1, 2};
    if (mexkit::cpuHasAvx2()) expected.push_back(3);
    // Comparing whole vectors checks the order as well as the set: reference, portable, then AVX2,
    // each once.
    EXPECT_EQ(ran, expected);
    ran.clear();
    mexkit_test::againstReference(table, [&](mexkit::Path, Numbered fast, Numbered reference) {
        EXPECT_EQ(reference(), 1);
        ran.push_back(fast());
    });
    // againstReference hands the reference over as the second function and not as a path of its
    // own, so its 1 leaves the list: {2, 3} with AVX2, {2} without.
    expected.erase(expected.begin());
    EXPECT_EQ(ran, expected);
}

// A named path runs that path's function and no other.
TEST(Paths, TheHelperRunsANamedPath) {
    const mexkit::PathTable<Numbered> table = {{first, second, nullptr}};
    std::vector<int> ran;
    mexkit_test::onPath(table, mexkit::Path::Portable, [&](Numbered fn) { ran.push_back(fn()); });
    // The braces make one element of value 2; parentheses would make two zeros.
    EXPECT_EQ(ran, std::vector<int>{2});
}

// A table whose fast slot holds the reference's function would compare the
// reference with itself: the helper fails the test and does not run it.
TEST(Paths, TheHelperRefusesToCompareAPathWithItself) {
    const mexkit::PathTable<Numbered> same = {{first, first, nullptr}};
    int runs = 0;
    // The macro captures the failure the helper reports and passes only if there is exactly one,
    // non-fatal, whose message contains the given text.
    EXPECT_NONFATAL_FAILURE(mexkit_test::againstReference(
                                same, [&](mexkit::Path, Numbered, Numbered) { ++runs; }),
                            "compared with itself");
    EXPECT_NONFATAL_FAILURE(
        mexkit_test::onEveryPath(same, [&](mexkit::Path, Numbered) { ++runs; }),
        "compared with itself");
    // runs adds up both calls: none from againstReference, one from onEveryPath.
    EXPECT_EQ(runs, 1) << "only the reference of onEveryPath may run";
}

}  // namespace
