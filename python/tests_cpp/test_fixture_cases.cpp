// The shared cases of tests/fixtures/cases.bin against the computations: the
// file's inputs are the ones buildCases makes, and every path (reference
// loops, dispatch, portable, AVX2) gives the file's results bit for bit.
#include <gtest/gtest.h>

#include <cmath>

#include "fixture_cases.h"
#include "test_support.h"

using namespace mexkit_fixtures;

namespace {

struct FileCases {
    std::vector<Case> cases;
    std::vector<std::vector<NamedMatrix>> outputs;
};

const FileCases& fileCases() {
    static const FileCases loaded = [] {
        FileCases f;
        std::vector<NamedMatrix> records;
        std::string error;
        if (!readMatrices(MEXKIT_FIXTURES_FILE, records, error) ||
            !fromRecords(records, f.cases, f.outputs, error)) {
            ADD_FAILURE() << error;
        }
        return f;
    }();
    return loaded;
}

// The same shape and the same bits, except that any NaN matches any NaN: the
// sign and payload of a NaN that arithmetic makes are the processor's (x86-64
// gives the negative default NaN, arm64 the positive one).
::testing::AssertionResult sameMatrix(const NamedMatrix& expected, const NamedMatrix& actual) {
    if (expected.rows != actual.rows || expected.cols != actual.cols) {
        return ::testing::AssertionFailure() << "shape " << actual.rows << "x" << actual.cols
                                             << ", expected " << expected.rows << "x"
                                             << expected.cols;
    }
    std::vector<double> e = expected.values, a = actual.values;
    for (size_t i = 0; i < e.size() && i < a.size(); ++i) {
        if (std::isnan(e[i]) && std::isnan(a[i])) e[i] = a[i];
    }
    return mexkit_test::sameBits(e, a);
}

}  // namespace

TEST(FixtureCases, FileHoldsTheCasesBuiltHere) {
    const FileCases& file = fileCases();
    const std::vector<Case> built = buildCases();
    ASSERT_EQ(file.cases.size(), built.size()) << "run make_fixtures to rewrite the file";
    for (size_t i = 0; i < built.size(); ++i) {
        SCOPED_TRACE(built[i].module + "/" + built[i].label);
        EXPECT_EQ(file.cases[i].module, built[i].module);
        EXPECT_EQ(file.cases[i].label, built[i].label);
        ASSERT_EQ(file.cases[i].inputs.size(), built[i].inputs.size());
        for (size_t k = 0; k < built[i].inputs.size(); ++k) {
            EXPECT_TRUE(sameMatrix(built[i].inputs[k], file.cases[i].inputs[k])) << "input " << k + 1;
        }
    }
}

TEST(FixtureCases, EveryPathGivesTheFileResults) {
    const FileCases& file = fileCases();
    ASSERT_FALSE(file.cases.empty());
    for (size_t i = 0; i < file.cases.size(); ++i) {
        const Case& c = file.cases[i];
        if (platformLogMayDiffer(c)) continue;
        for (const Route& route : availableRoutes()) {
            SCOPED_TRACE(c.module + "/" + c.label + " by " + routeName(route));
            const std::vector<NamedMatrix> got = run(c, route);
            if (got.empty()) continue;  // the module has no such path
            ASSERT_EQ(got.size(), file.outputs[i].size());
            for (size_t k = 0; k < got.size(); ++k) {
                EXPECT_TRUE(sameMatrix(file.outputs[i][k], got[k])) << "output " << k + 1;
            }
        }
    }
}
