// Test-side interface of the stand-in host: build argument arrays of any
// class and shape, load a built plug-in file, call its mexFunction the way
// MATLAB does, and inspect what the call did (results, error, host calls,
// scratch memory).
//
// The host is two shared libraries, split as MATLAB's are: libmx holds the
// array library (the mx* calls and the arrays below), libmex holds
// mexErrMsgIdAndTxt, mexWarnMsgIdAndTxt and the loader (Plugin). A plug-in imports each name from
// the library that has it.
#ifndef MEXKIT_STANDIN_H
#define MEXKIT_STANDIN_H

#include <cstddef>
#include <cstdint>
#include <initializer_list>
#include <stdexcept>
#include <string>
#include <vector>

#include "mex_api.h"

namespace standin {

enum class ClassId {
    Double, Single, Int8, UInt8, Int16, UInt16, Int32, UInt32, Int64, UInt64,
    Logical, Char, Cell, Struct, Function
};

// An array owned by the test. Move-only; destroys its mxArray.
class Array {
public:
    Array() = default;
    ~Array();
    Array(Array&& other) noexcept;
    Array& operator=(Array&& other) noexcept;
    Array(const Array&) = delete;
    Array& operator=(const Array&) = delete;

    // Real double rows x cols array; values column-major (empty: all zeros).
    static Array doubles(size_t rows, size_t cols, const std::vector<double>& values = {});
    // Real double array of any number of dimensions.
    static Array doublesNd(const std::vector<size_t>& dims, const std::vector<double>& values = {});
    static Array scalar(double value);
    static Array column(const std::vector<double>& values);
    // An array of another class, or complex, or sparse: for argument checks.
    static Array ofClass(ClassId id, const std::vector<size_t>& dims, bool complex = false,
                         bool sparse = false);
    // A real double array that reports dims but has no storage: mxGetPr gives
    // nullptr. Stands for arrays too large to allocate in a test.
    static Array unbacked(const std::vector<size_t>& dims);
    // Takes ownership of an array the host created.
    static Array adopt(mxArray* array);

    mxArray* get() const { return array_; }
    explicit operator bool() const { return array_ != nullptr; }
    std::vector<size_t> dims() const;
    size_t rows() const;
    size_t cols() const;
    size_t numel() const;
    double* data() const;
    std::vector<double> values() const;

private:
    explicit Array(mxArray* array) : array_(array) {}
    mxArray* array_ = nullptr;
};

struct MemoryEvent {
    enum Kind { Malloc, Free } kind;
    const void* pointer;
    size_t bytes;
};

// A warning a gateway raised (mexWarnMsgIdAndTxt).
struct Warning {
    std::string id;
    std::string message;
};

struct CallResult {
    bool ok = false;
    std::string id;       // error id when !ok
    std::string message;  // error message when !ok
    // One entry per result slot the host offered: max(nlhs, 1). Slots the
    // gateway left empty hold a null Array.
    std::vector<Array> outputs;
    // Host operations the gateway called, in order.
    std::vector<std::string> hostCalls;
    // mxMalloc and mxFree events, in order.
    std::vector<MemoryEvent> memory;
    // Scratch blocks still held when the gateway returned or failed; the host
    // frees them itself afterwards, as MATLAB does.
    size_t scratchLeft = 0;
    // mxFree calls on pointers that mxMalloc never returned (or freed twice).
    size_t invalidFrees = 0;
    // Warnings the gateway raised, in order. They are not host operations of
    // the array library and do not appear in hostCalls.
    std::vector<Warning> warnings;
};

// A built plug-in file, opened with dlopen (LoadLibrary on Windows). The
// constructor checks that the file exports mexFunction and
// mexfilerequiredapiversion and that the version pair is (0x2019b,
// 0x07000000); it throws std::runtime_error otherwise. It throws in the
// caller's own code: no exception but a gateway's error crosses from the host
// libraries into a program built against them.
class Plugin {
public:
    explicit Plugin(const std::string& path) : path_(path) {
        std::string error;
        if (!open(error)) throw std::runtime_error(error);
    }
    ~Plugin();
    Plugin(const Plugin&) = delete;
    Plugin& operator=(const Plugin&) = delete;

    CallResult call(int nlhs, const std::vector<const Array*>& args) const;
    CallResult call(int nlhs, std::initializer_list<const Array*> args) const {
        return call(nlhs, std::vector<const Array*>(args));
    }
    const std::string& path() const { return path_; }

private:
    using Entry = void (*)(int, mxArray**, int, const mxArray**);
    bool open(std::string& error);  // false, and why in error, when the file is unfit
    std::string path_;
    void* handle_ = nullptr;
    Entry entry_ = nullptr;
};

// Path of the stand-in build of a module, e.g. pluginPath("pyramidReduce"):
// $MEXKIT_STANDIN_DIR/pyramidReduce.mexa64, or the build's own folder.
std::string pluginPath(const std::string& module);

// Number of host arrays alive right now (all threads).
size_t liveArrays();

}  // namespace standin

#endif
