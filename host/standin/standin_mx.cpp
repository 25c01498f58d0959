// The stand-in host's array library (libmx): the array calls that plug-ins
// import, and the test-side arrays. Plug-ins built for the stand-in host
// resolve mxGetPr, mxCreateDoubleMatrix_700 and the rest against this shared
// library at load time, as they would against MATLAB's own libmx.
#include <atomic>
#include <climits>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <mutex>
#include <stdexcept>
#include <string>
#include <unordered_map>
#include <vector>

#include "standin.h"
#include "standin_internal.h"

using standin::ClassId;

struct mxArray_tag {
    ClassId id = ClassId::Double;
    bool complex = false;
    bool sparse = false;
    bool backed = true;
    std::vector<size_t> dims;
    std::vector<int> dims32;   // dims as the 32-bit array API reports them (see wideShapes)
    std::vector<double> real;  // storage of real double arrays only
};

namespace {

std::atomic<size_t> g_liveArrays{0};

// The 32-bit array API reports dimensions as int, which cannot hold one of
// 2^31 or more (possible in an empty N-D array, e.g. 0 x 0 x 2^31). Such a
// dimension is reported as INT_MAX, never as a wrapped or negative number,
// and the array's full shape is kept here under the address of its reported
// dimensions: a plug-in that creates an array of an argument's shape hands
// that address back to mxCreateNumericArray (mxGetDimensions, then
// mxCreateNumericArray), which then gives the new array the argument's shape
// as it is, as Octave does. Only arrays with such a dimension are listed.
// Never destroyed: arrays of static duration may outlive any static object.
struct WideShapes {
    std::mutex mutex;
    std::unordered_map<const int*, std::vector<size_t>> shapes;
};
WideShapes& wideShapes() {
    static WideShapes* const wide = new WideShapes;
    return *wide;
}

thread_local standin::detail::CallContext* t_call = nullptr;
standin::detail::RaiseFn g_raise = nullptr;

using standin::detail::trace;

// An error of the array library itself, raised the way mexErrMsgIdAndTxt
// raises a gateway's.
#if defined(__GNUC__)
__attribute__((noreturn, format(MEXKIT_PRINTF_ARCHETYPE, 2, 3)))
#endif
void raiseHostError(const char* id, const char* format, ...) {
    char message[256];
    va_list args;
    va_start(args, format);
    std::vsnprintf(message, sizeof message, format, args);
    va_end(args);
    if (g_raise != nullptr) g_raise(id, message);
    std::fprintf(stderr, "stand-in host: %s: %s (libmex is not loaded)\n", id, message);
    std::abort();
}

size_t product(const std::vector<size_t>& dims) {
    size_t n = 1;
    for (size_t d : dims) n *= d;
    return n;
}

mxArray* newArray(ClassId id, std::vector<size_t> dims, bool complex, bool sparse, bool backed) {
    while (dims.size() > 2 && dims.back() == 1) dims.pop_back();
    while (dims.size() < 2) dims.push_back(dims.empty() ? 0 : 1);
    auto* array = new mxArray_tag;
    array->id = id;
    array->complex = complex;
    array->sparse = sparse;
    array->backed = backed;
    array->dims = std::move(dims);
    bool wide = false;
    for (size_t d : array->dims) {
        wide = wide || d > static_cast<size_t>(INT_MAX);
        array->dims32.push_back(d > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(d));
    }
    if (wide) {
        WideShapes& w = wideShapes();
        std::lock_guard<std::mutex> lock(w.mutex);
        w.shapes[array->dims32.data()] = array->dims;
    }
    if (id == ClassId::Double && !complex && !sparse && backed) {
        array->real.assign(product(array->dims), 0.0);
    }
    ++g_liveArrays;
    return array;
}

void destroyArray(mxArray* array) {
    if (array == nullptr) return;
    for (int d : array->dims32) {
        if (d == INT_MAX) {  // perhaps listed: a dimension of 2^31 - 1 or more
            WideShapes& w = wideShapes();
            std::lock_guard<std::mutex> lock(w.mutex);
            w.shapes.erase(array->dims32.data());
            break;
        }
    }
    delete array;
    --g_liveArrays;
}

const char* className(ClassId id) {
    switch (id) {
        case ClassId::Double: return "double";
        case ClassId::Single: return "single";
        case ClassId::Int8: return "int8";
        case ClassId::UInt8: return "uint8";
        case ClassId::Int16: return "int16";
        case ClassId::UInt16: return "uint16";
        case ClassId::Int32: return "int32";
        case ClassId::UInt32: return "uint32";
        case ClassId::Int64: return "int64";
        case ClassId::UInt64: return "uint64";
        case ClassId::Logical: return "logical";
        case ClassId::Char: return "char";
        case ClassId::Cell: return "cell";
        case ClassId::Struct: return "struct";
        case ClassId::Function: return "function_handle";
    }
    return "unknown";
}

}  // namespace

// ---------------------------------------------------------------------------
// The array library, as plug-ins import it.

extern "C" {

double* mxGetPr(const mxArray* array) {
    trace("mxGetPr");
    if (array->real.empty()) return nullptr;
    return const_cast<double*>(array->real.data());
}

size_t mxGetM(const mxArray* array) {
    trace("mxGetM");
    return array->dims[0];
}

size_t mxGetN(const mxArray* array) {
    trace("mxGetN");
    size_t n = 1;
    for (size_t i = 1; i < array->dims.size(); ++i) n *= array->dims[i];
    return n;
}

size_t mxGetNumberOfElements(const mxArray* array) {
    trace("mxGetNumberOfElements");
    return product(array->dims);
}

int mxGetNumberOfDimensions_700(const mxArray* array) {
    trace("mxGetNumberOfDimensions");
    return static_cast<int>(array->dims.size());
}

const int* mxGetDimensions_700(const mxArray* array) {
    trace("mxGetDimensions");
    return array->dims32.data();
}

bool mxIsDouble(const mxArray* array) {
    trace("mxIsDouble");
    return array->id == ClassId::Double;
}

bool mxIsComplex(const mxArray* array) {
    trace("mxIsComplex");
    return array->complex;
}

bool mxIsSparse(const mxArray* array) {
    trace("mxIsSparse");
    return array->sparse;
}

const char* mxGetClassName(const mxArray* array) {
    trace("mxGetClassName");
    return className(array->id);
}

mxArray* mxCreateDoubleMatrix_700(int rows, int columns, mxComplexity complexity) {
    trace("mxCreateDoubleMatrix");
    if (rows < 0 || columns < 0) {
        raiseHostError("standin:negativeDimension",
                       "mxCreateDoubleMatrix was asked for a %d x %d array.", rows, columns);
    }
    mxArray* array = newArray(ClassId::Double,
                              {static_cast<size_t>(rows), static_cast<size_t>(columns)},
                              complexity == mxCOMPLEX, false, true);
    if (t_call != nullptr) t_call->created.insert(array);
    return array;
}

mxArray* mxCreateNumericArray_700(int dimensions, const int* sizes, mxClassID classId,
                                  mxComplexity complexity) {
    trace("mxCreateNumericArray");
    if (classId != mxDOUBLE_CLASS) {
        raiseHostError("standin:unsupportedClass",
                       "mxCreateNumericArray was asked for class %d; the stand-in host creates "
                       "double arrays only.",
                       static_cast<int>(classId));
    }
    std::vector<size_t> dims;
    bool known = false;
    {
        WideShapes& w = wideShapes();
        std::lock_guard<std::mutex> lock(w.mutex);
        const auto found = w.shapes.find(sizes);
        if (found != w.shapes.end() && static_cast<size_t>(dimensions) == found->second.size()) {
            dims = found->second;  // an argument's own reported dimensions: its shape as it is
            known = true;
        }
    }
    for (int k = 0; !known && k < dimensions; ++k) {
        if (sizes[k] < 0) {
            raiseHostError("standin:negativeDimension",
                           "mxCreateNumericArray was asked for size %d in dimension %d.",
                           sizes[k], k + 1);
        }
        dims.push_back(static_cast<size_t>(sizes[k]));
    }
    mxArray* array = newArray(ClassId::Double, dims, complexity == mxCOMPLEX, false, true);
    if (t_call != nullptr) t_call->created.insert(array);
    return array;
}

void* mxMalloc(size_t bytes) {
    trace("mxMalloc");
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (block == nullptr) raiseHostError("standin:outOfMemory", "mxMalloc(%zu) failed.", bytes);
    if (t_call != nullptr) {
        t_call->scratch.emplace(block, bytes);
        t_call->memory.push_back({standin::MemoryEvent::Malloc, block, bytes});
    }
    return block;
}

void mxFree(void* pointer) {
    trace("mxFree");
    if (pointer == nullptr) return;
    if (t_call != nullptr) {
        auto it = t_call->scratch.find(pointer);
        if (it == t_call->scratch.end()) {
            ++t_call->invalidFrees;  // not ours: do not hand it to free()
            return;
        }
        t_call->memory.push_back({standin::MemoryEvent::Free, pointer, it->second});
        t_call->scratch.erase(it);
    }
    std::free(pointer);
}

}  // extern "C"

// ---------------------------------------------------------------------------
// Test-side arrays.

namespace standin {

Array::~Array() { destroyArray(array_); }

Array::Array(Array&& other) noexcept : array_(other.array_) { other.array_ = nullptr; }

Array& Array::operator=(Array&& other) noexcept {
    if (this != &other) {
        destroyArray(array_);
        array_ = other.array_;
        other.array_ = nullptr;
    }
    return *this;
}

Array Array::doublesNd(const std::vector<size_t>& dims, const std::vector<double>& values) {
    Array array(newArray(ClassId::Double, dims, false, false, true));
    if (!values.empty()) {
        if (values.size() != array.array_->real.size()) {
            throw std::invalid_argument("standin::Array: value count does not match the shape");
        }
        array.array_->real = values;
    }
    return array;
}

Array Array::doubles(size_t rows, size_t cols, const std::vector<double>& values) {
    return doublesNd({rows, cols}, values);
}

Array Array::scalar(double value) { return doubles(1, 1, {value}); }

Array Array::column(const std::vector<double>& values) {
    return doubles(values.size(), 1, values);
}

Array Array::ofClass(ClassId id, const std::vector<size_t>& dims, bool complex, bool sparse) {
    return Array(newArray(id, dims, complex, sparse, true));
}

Array Array::unbacked(const std::vector<size_t>& dims) {
    return Array(newArray(ClassId::Double, dims, false, false, false));
}

Array Array::adopt(mxArray* array) { return Array(array); }

std::vector<size_t> Array::dims() const { return array_->dims; }
size_t Array::rows() const { return array_->dims[0]; }
size_t Array::cols() const { return product(array_->dims) / (rows() == 0 ? 1 : rows()); }
size_t Array::numel() const { return product(array_->dims); }
double* Array::data() const { return array_->real.empty() ? nullptr : array_->real.data(); }
std::vector<double> Array::values() const { return array_->real; }

size_t liveArrays() { return g_liveArrays.load(); }

// ---------------------------------------------------------------------------
// The call record that libmex opens around each gateway call.

namespace detail {

CallContext* swapCallContext(CallContext* context) {
    CallContext* previous = t_call;
    t_call = context;
    return previous;
}

CallContext* currentCallContext() { return t_call; }

void trace(const char* name) {
    if (t_call != nullptr) t_call->hostCalls.emplace_back(name);
}

void setRaise(RaiseFn raise) { g_raise = raise; }

void releaseScratch(void* block) { std::free(block); }

}  // namespace detail

}  // namespace standin
