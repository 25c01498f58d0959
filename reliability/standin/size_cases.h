// Arrays too large to allocate in a test (2^31 elements and more, or a row or
// column count of 2^31 and more) stand in as unbacked arrays: they report
// their dimensions but have no storage, so a module that reads one instead of
// rejecting it dies on the spot. Each case must end in the module's error id,
// before any result or scratch memory exists and without changing an
// argument. The ids seen are written to $MEXKIT_RELIABILITY_IDS (one a line)
// for the check against the README's list.
#ifndef MEXKIT_RELIABILITY_SIZE_CASES_H
#define MEXKIT_RELIABILITY_SIZE_CASES_H

#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "standin.h"

namespace relsize {

constexpr size_t k2p31 = size_t(1) << 31;
constexpr size_t k2p32 = size_t(1) << 32;

struct Case {
    std::string what;
    std::vector<const standin::Array*> args;
    std::string id;
    int nlhs = 1;
};

const standin::Plugin& plugin(const std::string& module);

// Runs every case and checks it as described above.
void expectRejected(const std::string& module, const std::vector<Case>& cases);

// Records an id for the README check (expectRejected does it for its cases).
void recordId(const std::string& id);

}  // namespace relsize

#endif
