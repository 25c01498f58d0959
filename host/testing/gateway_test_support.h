// Helpers for the tests that call a module's built plug-in through the
// stand-in host: the plug-in itself, the arrays of every class a gateway must
// turn away, and the check that a rejected call did no work first.
#ifndef MEXKIT_GATEWAY_TEST_SUPPORT_H
#define MEXKIT_GATEWAY_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "standin.h"

namespace mexkit_test {

// The stand-in build of a module, loaded once per test program.
const standin::Plugin& plugin(const std::string& module);

// A load of a module's plug-in that shares nothing with plugin(module) or
// with another fresh load: a copy of the file under a name of its own, so its
// state starts as when the host first loads it. The copy is closed and
// removed with this object.
class FreshPlugin {
public:
    explicit FreshPlugin(const std::string& module);
    ~FreshPlugin();
    FreshPlugin(const FreshPlugin&) = delete;
    FreshPlugin& operator=(const FreshPlugin&) = delete;
    const standin::Plugin& operator*() const { return *plugin_; }
    const standin::Plugin* operator->() const { return plugin_.get(); }

private:
    std::string path_;
    std::unique_ptr<standin::Plugin> plugin_;
};

// The in-place warning of a module that writes into an argument, checked on
// fresh loads of its plug-in. makeArgs gives a new set of valid arguments at
// every call. A rejected call (rejected, no result) and the value form (one
// result) raise no warning and leave it to come. The first in-place call (no
// result) raises exactly one, "<module>:inPlace", whose message holds each
// text of mentions, and leaves every argument with the bits the same call
// leaves through plugin(module). Later in-place calls raise none; a new load
// raises it again.
void expectInPlaceWarnedOncePerLoad(const std::string& module,
                                    const std::function<std::vector<standin::Array>()>& makeArgs,
                                    const std::vector<const standin::Array*>& rejected,
                                    const std::vector<std::string>& mentions);

struct NamedArray {
    std::string name;
    standin::Array array;
};

// One array of dims for every kind of argument that is not a real, full
// double array: single, int32, uint8, logical, char, cell, struct, function
// handle, complex double and sparse double.
std::vector<NamedArray> notRealDoubleArrays(const std::vector<size_t>& dims);

using Arguments = std::vector<const standin::Array*>;

// Calls check once for every argument of valid replaced in turn by each of
// notRealDoubleArrays(that argument's dims), the other arguments left as they
// are. position counts from 1; what names it and the class, e.g.
// "argument 2: int32".
void forEachWrongClassArgument(
    const Arguments& valid,
    const std::function<void(const std::string& what, int position, const Arguments& args)>& check);

// A call a gateway must turn away and the error it must raise; readsData as
// for rejectedBeforeWork.
struct RejectedCall {
    std::string what;
    Arguments args;
    std::string id;
    bool readsData = false;
};

// Succeeds when the call failed with this id and a message before it took
// scratch memory or created an array, and, unless readsData (errors about
// values in the arguments), before it asked for any argument's data.
::testing::AssertionResult rejectedBeforeWork(const standin::CallResult& result,
                                              const std::string& id, bool readsData = false);

// Checks the count rule of a module's gateway on a valid call: maxOutputs + 1
// results (and more), or one argument more than valid holds (with 0 and 1
// results asked for), each raise <module>:tooManyOutputs or
// <module>:tooManyInputs before the host is asked anything else, create
// nothing and leave every argument's values as they were.
void expectArgumentCountsChecked(const std::string& module, const Arguments& valid,
                                 int maxOutputs);

}  // namespace mexkit_test

#endif
