// One job per module for the thread-safety test: build the input for a seed,
// call the module's plug-in, and return everything the call produced (each
// result and each argument the module writes in place, with its shape), so
// that two runs can be compared bit for bit.
#ifndef MEXKIT_RELIABILITY_JOBS_H
#define MEXKIT_RELIABILITY_JOBS_H

#include <cstdint>
#include <string>
#include <vector>

#include "standin.h"

namespace relthreads {

struct Outcome {
    bool ok = false;
    std::string id;             // error id when !ok
    std::vector<double> data;   // shapes and values, in a fixed order
};

using RunFn = Outcome (*)(const standin::Plugin& plugin, uint64_t seed);

struct Job {
    std::string module;
    RunFn run;
};

// Called from a static initializer in each jobs_<module>.cpp.
int registerJob(const char* module, RunFn run);
const std::vector<Job>& jobs();

// Appends an array's shape and values to an outcome.
void append(Outcome& outcome, const standin::Array& array);
// Turns a call result into an outcome holding its filled result slots.
Outcome fromCall(const standin::CallResult& result);

}  // namespace relthreads

#endif
