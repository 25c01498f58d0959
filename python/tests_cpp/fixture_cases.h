// The cases the C++ and the Python tests share: inputs of every module with
// NaN, infinities, signed zeros and subnormals, and what each path of the
// computations makes of them. tests/fixtures/cases.bin holds the inputs and
// the reference loops' results (written by make_fixtures).
#ifndef MEXKIT_FIXTURE_CASES_H
#define MEXKIT_FIXTURE_CASES_H

#include <optional>
#include <string>
#include <vector>

#include "paths.h"
#include "results_file.h"

namespace mexkit_fixtures {

struct Case {
    std::string module;  // the function name, e.g. pyramidReduce
    std::string label;
    std::vector<NamedMatrix> inputs;  // the arguments, in order
};

// How a case runs: by one path of the module's table (mexkit::Path, the one
// list of paths), or, when none is given, by the module's dispatching entry.
using Route = std::optional<mexkit::Path>;
// The path's name (mexkit::pathName), or "dispatch".
const char* routeName(const Route& route);
// The dispatching entry and every path that runs on this processor.
std::vector<Route> availableRoutes();

// Every case, built deterministically.
std::vector<Case> buildCases();

// The results of a case by one path, as the module returns them (the
// in-place modules: the array they write); nothing (an empty list) for a
// path the module has not got, which is then not run at all.
std::vector<NamedMatrix> run(const Case& c, const Route& route);

// The file's records: per case "<module>/<label>/in<k>" then ".../out<k>".
std::vector<NamedMatrix> toRecords(const std::vector<Case>& cases,
                                   const std::vector<std::vector<NamedMatrix>>& outputs);
// Splits records back into cases and their expected outputs; false on a
// malformed file.
bool fromRecords(const std::vector<NamedMatrix>& records, std::vector<Case>& cases,
                 std::vector<std::vector<NamedMatrix>>& outputs, std::string& error);

// True where mode 3's platform log may give other bits than the file's.
bool platformLogMayDiffer(const Case& c);

}  // namespace mexkit_fixtures

#endif
