// The host calls a gateway imports, implemented over plain memory. The
// bookkeeping of one call (the arrays it created, its mxMalloc blocks) is
// per thread, so any number of threads may call gateways at once.
#include "python_host.h"

#include <cstdarg>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <unordered_set>
#include <vector>

#if defined(__linux__)
#include <sys/mman.h>
#endif

namespace {

struct CallContext {
    std::unordered_set<mxArray*> created;
    std::unordered_set<void*> scratch;
    const std::vector<const mxArray*>* args = nullptr;
};

thread_local CallContext* t_call = nullptr;

[[noreturn]] void raise(const char* id, const char* message) {
    throw mexkit_python::GatewayError{id, message};
}

// Zeroed memory for a result of count doubles, released with std::free. Large
// blocks are aligned to 2 MiB and asked to live on transparent huge pages,
// as NumPy asks for its own arrays: a fresh 32 MiB result then costs 16 page
// faults instead of 8192.
// Memory for count doubles, released with std::free; zeroed when asked.
double* newDoubles(size_t count, bool zeroed) {
    if (count > SIZE_MAX / sizeof(double)) return nullptr;
    const size_t bytes = (count == 0 ? 1 : count) * sizeof(double);
#if defined(__linux__) && defined(MADV_HUGEPAGE)
    constexpr size_t kHuge = size_t(1) << 21;
    if (bytes >= 2 * kHuge) {
        void* block = nullptr;
        if (posix_memalign(&block, kHuge, bytes) != 0) return nullptr;
        madvise(block, bytes & ~(kHuge - 1), MADV_HUGEPAGE);  // a hint: failure is harmless
        if (zeroed) std::memset(block, 0, bytes);
        return static_cast<double*>(block);
    }
#endif
    return static_cast<double*>(zeroed ? std::calloc(bytes / sizeof(double), sizeof(double))
                                       : std::malloc(bytes));
}

double* zeroedDoubles(size_t count) { return newDoubles(count, true); }

void destroy(mxArray* array) {
    if (array == nullptr) return;
    std::free(array->data);
    delete array;
}

size_t elements(const mxArray* array) {
    size_t n = 1;
    for (size_t d : array->dims) n *= d;
    return n;
}

}  // namespace

extern "C" {

double* mxGetPr(const mxArray* array) {
    // As in the other hosts, an empty array has no data.
    const size_t count = elements(array);
    if (count == 0) return nullptr;
    if (array->pending != nullptr && array->data == nullptr) {
        // The first look at the data: the gateway's checks are behind it.
        const size_t converted = count < array->pending->reads ? count : array->pending->reads;
        double* block = newDoubles(converted, false);
        if (block == nullptr) {
            char text[160];
            std::snprintf(text, sizeof text,
                          "out of memory for a float64 copy of %zu elements of an argument.",
                          converted);
            raise("mexkit:outOfMemory", text);
        }
        const bool exact = mexkit_python::convertToFortran(*array->pending, block);
        array->data = block;
        array->converted = true;
        if (!exact) {
            // Which argument: the caller names it in the message.
            size_t position = 0;
            while (t_call != nullptr && t_call->args != nullptr &&
                   position < t_call->args->size() && (*t_call->args)[position] != array) {
                ++position;
            }
            char text[64];
            std::snprintf(text, sizeof text, "%zu", position);
            raise("mexkit:inexactInteger", text);
        }
    }
    return array->data;
}

size_t mxGetM(const mxArray* array) { return array->dims[0]; }

size_t mxGetN(const mxArray* array) {
    size_t n = 1;
    for (size_t i = 1; i < array->dims.size(); ++i) n *= array->dims[i];
    return n;
}

size_t mxGetNumberOfElements(const mxArray* array) { return elements(array); }

int mxGetNumberOfDimensions_700(const mxArray* array) {
    return static_cast<int>(array->dims.size());
}

bool mxIsDouble(const mxArray* array) { return array->isDouble; }
bool mxIsComplex(const mxArray* array) { return array->complex; }
bool mxIsSparse(const mxArray* array) { return array->sparse; }
const char* mxGetClassName(const mxArray* array) { return array->className; }

const int* mxGetDimensions_700(const mxArray* array) {
    // Kept beside the array, as the host's own copy in the 32-bit form; a
    // size of 2**31 or more reads as INT_MAX there, and mxCreateNumericArray
    // given this very copy makes the argument's real shape.
    array->dims32.clear();
    for (size_t d : array->dims) {
        array->dims32.push_back(d > static_cast<size_t>(INT_MAX) ? INT_MAX : static_cast<int>(d));
    }
    return array->dims32.data();
}

mxArray* mxCreateDoubleMatrix_700(int rows, int columns, mxComplexity complexity) {
    const int sizes[2] = {rows, columns};
    return mxCreateNumericArray_700(2, sizes, mxDOUBLE_CLASS, complexity);
}

mxArray* mxCreateNumericArray_700(int dimensions, const int* sizes, mxClassID classId,
                                  mxComplexity complexity) {
    if (classId != mxDOUBLE_CLASS) raise("mexkit:unsupportedClass", "only double results are supported.");
    if (complexity != mxREAL) raise("mexkit:complexResult", "complex results are not supported.");
    auto array = std::make_unique<mxArray_tag>();
    // Sizes handed out by mxGetDimensions for an argument stand for that
    // argument's own dimensions, 2**31 and more included, which the 32-bit
    // form cannot hold.
    const mxArray* shapeOf = nullptr;
    if (t_call != nullptr && t_call->args != nullptr && dimensions > 0) {
        for (const mxArray* source : *t_call->args) {
            if (!source->dims32.empty() && sizes == source->dims32.data() &&
                static_cast<size_t>(dimensions) == source->dims.size()) {
                shapeOf = source;
                break;
            }
        }
    }
    if (shapeOf != nullptr) {
        array->dims = shapeOf->dims;
    } else {
        for (int k = 0; k < dimensions; ++k) {
            if (sizes[k] < 0) {
                char text[128];
                std::snprintf(text, sizeof text, "size %d was asked for in dimension %d.",
                              sizes[k], k + 1);
                raise("mexkit:negativeDimension", text);
            }
            array->dims.push_back(static_cast<size_t>(sizes[k]));
        }
    }
    size_t count = 1;
    for (size_t d : array->dims) {
        if (d != 0 && count > SIZE_MAX / d) raise("mexkit:outOfMemory", "the result's size overflows.");
        count *= d;
    }
    // At least two dimensions, no trailing ones beyond the second, as MATLAB keeps them.
    while (array->dims.size() < 2) array->dims.push_back(array->dims.empty() ? 0 : 1);
    while (array->dims.size() > 2 && array->dims.back() == 1) array->dims.pop_back();
    // Zeroed, as every host gives it; at least one element so that NumPy
    // always receives a block to own.
    array->data = zeroedDoubles(count);
    if (array->data == nullptr) {
        char text[128];
        std::snprintf(text, sizeof text, "out of memory for a result of %zu elements.", count);
        raise("mexkit:outOfMemory", text);
    }
    if (t_call != nullptr) t_call->created.insert(array.get());
    return array.release();
}

const double* mexkitRowMajorData(const mxArray* array) { return array->rowMajor; }

mxArray* mexkitCreateRowMajorMatrix(size_t rows, size_t columns) {
    if (rows > static_cast<size_t>(INT_MAX) || columns > static_cast<size_t>(INT_MAX)) {
        raise("mexkit:outOfMemory", "the result's size overflows.");
    }
    mxArray* array = mxCreateDoubleMatrix_700(static_cast<int>(rows), static_cast<int>(columns), mxREAL);
    array->rowMajorResult = true;
    return array;
}

mxArray* mexkitCreateRowMajorSameShape(const mxArray* source) {
    // The argument's own dimensions (2**31 and more included), through the
    // copy mxGetDimensions keeps.
    mxArray* array = mxCreateNumericArray_700(mxGetNumberOfDimensions_700(source),
                                              mxGetDimensions_700(source), mxDOUBLE_CLASS, mxREAL);
    array->rowMajorResult = true;
    return array;
}

void* mxMalloc(size_t bytes) {
    void* block = std::malloc(bytes == 0 ? 1 : bytes);
    if (block == nullptr) {
        char text[128];
        std::snprintf(text, sizeof text, "out of memory for %zu bytes of scratch.", bytes);
        raise("mexkit:outOfMemory", text);
    }
    if (t_call != nullptr) t_call->scratch.insert(block);
    return block;
}

void mxFree(void* pointer) {
    if (pointer == nullptr) return;
    // Only blocks of this call's mxMalloc are freed; anything else is left alone.
    if (t_call != nullptr && t_call->scratch.erase(pointer) == 0) return;
    std::free(pointer);
}

void mexErrMsgIdAndTxt(const char* id, const char* format, ...) {
    // The whole message, however long: measured first, then written.
    va_list args, again;
    va_start(args, format);
    va_copy(again, args);
    const int length = std::vsnprintf(nullptr, 0, format, again);
    va_end(again);
    std::vector<char> message(length > 0 ? static_cast<size_t>(length) + 1 : 1, '\0');
    if (length > 0) std::vsnprintf(message.data(), message.size(), format, args);
    va_end(args);
    raise(id, message.data());
}

// The in-place warning of the MATLAB and Octave prompt has no place here: the
// package writes in place only for out=, which the caller asked for by name.
void mexWarnMsgIdAndTxt(const char* /*id*/, const char* /*format*/, ...) {}

}  // extern "C"

namespace mexkit_python {

std::vector<Result> callGateway(Entry entry, int nlhs, const std::vector<const mxArray*>& args) {
    if (nlhs < 0 || nlhs > kMaxResults) {
        char text[128];
        std::snprintf(text, sizeof text, "%d results were asked for; a call gives 0 .. %d.", nlhs,
                      kMaxResults);
        raise("mexkit:tooManyOutputs", text);
    }
    const size_t slots = nlhs > 1 ? static_cast<size_t>(nlhs) : 1;
    std::vector<mxArray*> plhs(slots, nullptr);
    CallContext context;
    context.args = &args;
    CallContext* outer = t_call;
    t_call = &context;
    auto cleanUp = [&]() {
        t_call = outer;
        for (void* block : context.scratch) std::free(block);
        for (mxArray* array : context.created) destroy(array);
    };
    try {
        entry(nlhs, plhs.data(), static_cast<int>(args.size()),
              const_cast<const mxArray**>(args.data()));
    } catch (...) {
        cleanUp();  // a failed call hands back nothing
        throw;
    }
    std::vector<Result> results(slots);
    for (size_t i = 0; i < slots; ++i) {
        mxArray* out = plhs[i];
        if (out == nullptr || context.created.erase(out) == 0) continue;
        results[i].dims = out->dims;
        results[i].data = out->data;
        results[i].rowMajor = out->rowMajorResult;
        out->data = nullptr;
        delete out;
    }
    cleanUp();
    return results;
}

void releaseConversion(const mxArray* array) {
    if (!array->converted) return;
    std::free(array->data);
    array->data = nullptr;
    array->converted = false;
}

}  // namespace mexkit_python
