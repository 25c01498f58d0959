// make_fixtures FILE: writes the shared test cases with the results of the
// computations' reference loops (tests/fixtures/cases.bin).
#include <cstdio>
#include <cstring>

#include "fixture_cases.h"

// Builds all cases in memory, runs each by the reference path alone and writes inputs and results
// together at the end, returning 0 on success or a help request, 1 when writing fails and 2 on a
// wrong argument count.
int main(int argc, char** argv) {
    // The count is tested first, so argv[1] is read only when it exists.
    if (argc != 2 || std::strcmp(argv[1], "--help") == 0 || std::strcmp(argv[1], "-h") == 0) {
        // Here argc == 2 can only mean help was asked for; two file names give argc 3, hence
        // stderr and status 2.
        std::fprintf(argc == 2 ? stdout : stderr,
                     "usage: make_fixtures FILE\n"
                     "Writes every shared test case (inputs with NaN, +-Inf, +-0 and subnormals)\n"
                     "and the results of the reference loops to FILE, e.g.\n"
                     "tests/fixtures/cases.bin. The C++ test fixture_cases and the Python tests\n"
                     "read it.\n");
        return argc == 2 ? 0 : 2;
    }
    using namespace mexkit_fixtures;
    const std::vector<Case> cases = buildCases();
    std::vector<std::vector<NamedMatrix>> outputs;
    // Pushing in case order keeps outputs[i] the results of cases[i]; the two lists are matched by
    // position alone.
    for (const Case& c : cases) outputs.push_back(run(c, mexkit::Path::Reference));
    if (!writeMatrices(argv[1], toRecords(cases, outputs))) {
        std::fprintf(stderr, "make_fixtures: cannot write %s\n", argv[1]);
        return 1;
    }
    std::printf("make_fixtures: wrote %zu cases to %s\n", cases.size(), argv[1]);
    return 0;
}
