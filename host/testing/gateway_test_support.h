// Helpers for the tests that call a module's built plug-in through the
// stand-in host: the plug-in itself, the arrays of every class a gateway must
// turn away, and the check that a rejected call did no work first.
#ifndef MEXKIT_GATEWAY_TEST_SUPPORT_H
#define MEXKIT_GATEWAY_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "standin.h"

namespace mexkit_test {

// The stand-in build of a module, loaded once per test program.
const standin::Plugin& plugin(const std::string& module);

struct NamedArray {
    std::string name;
    standin::Array array;
};

// One array of dims for every kind of argument that is not a real, full
// double array: single, int32, uint8, logical, char, cell, struct, function
// handle, complex double and sparse double.
std::vector<NamedArray> notRealDoubleArrays(const std::vector<size_t>& dims);

// Succeeds when the call failed with this id and a message before it took
// scratch memory or created an array, and, unless readsData (errors about
// values in the arguments), before it asked for any argument's data.
::testing::AssertionResult rejectedBeforeWork(const standin::CallResult& result,
                                              const std::string& id, bool readsData = false);

}  // namespace mexkit_test

#endif
