// Running a test body on every path of a module's PathTable (paths.h).
//
// onEveryPath runs the body once per path that the module has and this
// processor runs, each under a trace that names the path. Paths that cannot
// run here (not compiled in, or the processor lacks the instructions) are
// reported: a line on the output, once per test, and the test property
// "skipped_paths"; when no path at all ran, the test is skipped.
// Two paths that hold the same function fail the test: a path would be
// checked against itself.
//
// againstReference is the same over the fast paths alone, for comparisons
// with the reference: the body gets the path's function and the reference's,
// and a fast path whose function is the reference's fails the test instead
// of running.
//
// onPath runs the body on one named path, and skips the test where that path
// is missing or cannot run here: a test that names a path never runs another.
//
// A skip marks the test as skipped and returns from the helper, not from the
// test: put the whole of what depends on the paths inside the body.
#ifndef MEXKIT_PATH_TESTING_H
#define MEXKIT_PATH_TESTING_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "paths.h"

namespace mexkit_test {

using mexkit::Path;

namespace path_testing_detail {

// Why a path cannot run here: compiled is false when the table has no
// function for it (not in this build, or not in this module).
inline std::string whyNot(Path path, bool compiled) {
    return std::string("the ") + mexkit::pathName(path) + " path (" +
           (compiled ? "this processor cannot run it" : "not in this build") + ")";
}

// ran: paths run; refused: paths that failed the test instead of running.
inline void reportSkips(const std::string& skipped, int ran, int refused) {
    if (!skipped.empty()) {
        ::testing::Test::RecordProperty("skipped_paths", skipped);
        // Once per test, however often the test calls the helper.
        static std::string lastTest;
        const ::testing::TestInfo* test =
            ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string name =
            test == nullptr ? "" : std::string(test->test_suite_name()) + "." + test->name();
        if (name != lastTest) {
            lastTest = name;
            std::printf("[  PATHS   ] %s: skips %s\n", name.c_str(), skipped.c_str());
        }
    }
    if (ran == 0 && refused == 0) {
        GTEST_SKIP() << "no path of this table runs here"
                     << (skipped.empty() ? std::string() : "; skipped " + skipped);
    }
}

// Runs body(path, function) for the paths of table from `first` on that run
// here; fails where a function repeats one already run or equals `same`.
template <typename Fn, typename Body>
void runPaths(const mexkit::PathTable<Fn>& table, int first, Fn same, Body&& body) {
    std::string skipped;
    int ran = 0;
    int refused = 0;
    Fn done[mexkit::kPathCount] = {};
    for (int p = first; p < mexkit::kPathCount; ++p) {
        const Path path = mexkit::kPaths[p];
        const Fn fn = table[path];
        if (!mexkit::pathRunsHere(path)) {
            skipped += (skipped.empty() ? "" : ", ") + whyNot(path, fn != nullptr);
            continue;
        }
        if (fn == nullptr) continue;  // the module has no such path
        bool repeated = fn == same;
        for (int k = 0; k < ran; ++k) repeated = repeated || done[k] == fn;
        if (repeated) {
            ADD_FAILURE() << "the " << mexkit::pathName(path)
                          << " path holds the same function as a path already tested or as "
                             "the reference it is compared with: it would be compared with "
                             "itself";
            ++refused;
            continue;
        }
        done[ran++] = fn;
        SCOPED_TRACE(std::string("path: ") + mexkit::pathName(path));
        body(path, fn);
    }
    reportSkips(skipped, ran, refused);
}

}  // namespace path_testing_detail

// body(Path, Fn) on every path of table that runs here, the reference first.
template <typename Fn, typename Body>
void onEveryPath(const mexkit::PathTable<Fn>& table, Body&& body) {
    path_testing_detail::runPaths(table, 0, static_cast<Fn>(nullptr), body);
}

// body(Path, Fn fast, Fn reference) on every path but the reference that
// runs here.
template <typename Fn, typename Body>
void againstReference(const mexkit::PathTable<Fn>& table, Body&& body) {
    const Fn reference = table[Path::Reference];
    ASSERT_NE(reference, nullptr) << "the table has no reference path to compare with";
    path_testing_detail::runPaths(table, 1, reference,
                                  [&](Path path, Fn fast) { body(path, fast, reference); });
}

// body(Fn) on the named path; skips the test where it is missing or cannot
// run here.
template <typename Fn, typename Body>
void onPath(const mexkit::PathTable<Fn>& table, Path path, Body&& body) {
    const Fn fn = table[path];
    if (fn == nullptr) {
        GTEST_SKIP() << "skipped " << path_testing_detail::whyNot(path, false);
    }
    if (!mexkit::pathRunsHere(path)) {
        GTEST_SKIP() << "skipped " << path_testing_detail::whyNot(path, true);
    }
    SCOPED_TRACE(std::string("path: ") + mexkit::pathName(path));
    body(fn);
}

}  // namespace mexkit_test

#endif
