// mexkit._core: calls a module's own gateway on NumPy arrays.
//
// Arguments are wrapped without a copy when the gateway can read them as
// they are; any other layout or element type is converted by the host when
// the gateway first asks for the data, after its checks. The gateway runs
// (conversions included) with the GIL released; its results become Fortran-ordered NumPy arrays that own the
// memory the gateway created. A gateway's error leaves as
// _core.GatewayError(identifier, message).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "python_host.h"

namespace py = pybind11;

// The gateways, renamed one per module by the generated sources.
#define MEXKIT_PY_MODULE(name) \
    extern "C" void mexkit_py_##name(int, mxArray**, int, const mxArray**);
#include "mexkit_modules.inc"
#undef MEXKIT_PY_MODULE

namespace {

struct Module {
    const char* name;
    mexkit_python::Entry entry;
};

const Module kModules[] = {
#define MEXKIT_PY_MODULE(name) {#name, &mexkit_py_##name},
#include "mexkit_modules.inc"
#undef MEXKIT_PY_MODULE
};
constexpr size_t kModuleCount = sizeof kModules / sizeof kModules[0];

PyObject* g_gatewayError = nullptr;

#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_BIG_ENDIAN__
constexpr bool kLittleEndian = false;
#else
constexpr bool kLittleEndian = true;
#endif

// The NumPy name of the element type (float64, complex128, int32, bool, ...),
// which the gateways, compiled with their messages in Python's terms, print
// where MATLAB's class name would be; isDouble and complex as mxIsDouble and
// mxIsComplex answer (complex128 is double, like MATLAB's complex double).
const char* className(const py::dtype& dtype, bool& isDouble, bool& complex) {
    const char kind = dtype.kind();
    const auto bits = 8 * dtype.itemsize();
    isDouble = false;
    complex = false;
    switch (kind) {
        case 'f':
            isDouble = bits == 64;
            return bits == 16 ? "float16" : bits == 32 ? "float32" : bits == 64 ? "float64"
                 : bits == 96 ? "float96" : bits == 128 ? "float128" : "float";
        case 'c':
            complex = true;
            isDouble = bits == 128;
            return bits == 64 ? "complex64" : bits == 128 ? "complex128"
                 : bits == 192 ? "complex192" : bits == 256 ? "complex256" : "complex";
        case 'i':
            return bits == 8 ? "int8" : bits == 16 ? "int16" : bits == 32 ? "int32" : "int64";
        case 'u':
            return bits == 8 ? "uint8" : bits == 16 ? "uint16" : bits == 32 ? "uint32" : "uint64";
        case 'b': return "bool";
        case 'U': return "str";
        case 'S': return "bytes";
        case 'O': return "object";
        case 'M': return "datetime64";
        case 'm': return "timedelta64";
        case 'V': return "void";
        default: return "unknown";
    }
}

void describe(const py::array& a, mxArray_tag& array) {
    const auto ndim = a.ndim();
    array.dims.clear();
    for (py::ssize_t i = 0; i < ndim; ++i) array.dims.push_back(static_cast<size_t>(a.shape(i)));
    while (array.dims.size() > 2 && array.dims.back() == 1) array.dims.pop_back();
    while (array.dims.size() < 2) array.dims.push_back(1);  // a scalar is 1 x 1, a 1-D array a column
}

// The element types the host converts (float64 holds all their values; the
// package refuses 64-bit integers beyond 2**53 before calling).
bool convertible(const py::dtype& dtype, mexkit_python::Element& element) {
    using mexkit_python::Element;
    const auto size = dtype.itemsize();
    switch (dtype.kind()) {
        case 'f':
            if (size == 2) element = Element::f2;
            else if (size == 4) element = Element::f4;
            else if (size == 8) element = Element::f8;
            else return false;
            return true;
        case 'i':
        case 'u': {
            const bool s = dtype.kind() == 'i';
            if (size == 1) element = s ? Element::i1 : Element::u1;
            else if (size == 2) element = s ? Element::i2 : Element::u2;
            else if (size == 4) element = s ? Element::i4 : Element::u4;
            else if (size == 8) element = s ? Element::i8 : Element::u8;
            else return false;
            return true;
        }
        default: return false;
    }
}

// The arguments of one call: NumPy arrays kept alive and their descriptions.
struct Arguments {
    std::vector<py::array> keep;  // the buffers the arguments point into
    std::vector<mxArray_tag> arrays;
    std::vector<mexkit_python::Layout> layouts;
    std::vector<const mxArray*> prhs;
    Arguments() = default;
    Arguments(const Arguments&) = delete;
    Arguments& operator=(const Arguments&) = delete;
    ~Arguments() { releaseConversions(); }
    void releaseConversions() {
        for (const mxArray* a : prhs) mexkit_python::releaseConversion(a);
    }
};

// reads: per argument, None or the most elements (Fortran order) the gateway
// reads of it, a bound the caller knows from the gateway's own checks.
// convert: other real element types than float64 are converted too (else the
// gateway sees them as they are, and refuses them).
void prepare(const py::tuple& args, const py::tuple& reads, bool convert, Arguments& a) {
    const size_t nrhs = args.size();
    if (reads.size() != 0 && reads.size() != nrhs) {
        throw py::value_error("reads must be empty or give one entry per argument");
    }
    a.keep.reserve(nrhs);
    a.arrays.resize(nrhs);
    a.layouts.resize(nrhs);
    a.prhs.resize(nrhs);
    for (size_t i = 0; i < nrhs; ++i) {
        py::handle object = args[i];
        if (!py::isinstance<py::array>(object)) {
            throw py::type_error("mexkit._core.call takes NumPy arrays only");
        }
        py::array array = py::reinterpret_borrow<py::array>(object);
        mxArray_tag& described = a.arrays[i];
        bool isDouble = false;
        described.className = className(array.dtype(), isDouble, described.complex);
        mexkit_python::Element element = mexkit_python::Element::f8;
        described.isDouble = described.complex ? isDouble
                             : convertible(array.dtype(), element) &&
                                   (convert || element == mexkit_python::Element::f8);
        if (described.isDouble && !described.complex) {
            // Native float64, aligned, in Fortran order and writeable is used
            // as it is. Anything else is converted at the gateway's first
            // mxGetPr: a read-only array too (a view of read-only memory, a
            // memory map opened 'r'), so no gateway is ever handed memory it
            // must not write.
            const auto* data = static_cast<const char*>(array.data());
            const char order = array.dtype().byteorder();
            const bool swapped = (order == '>' && kLittleEndian) || (order == '<' && !kLittleEndian);
            const bool direct = element == mexkit_python::Element::f8 && !swapped &&
                                (array.flags() & py::array::f_style) && array.writeable() &&
                                reinterpret_cast<uintptr_t>(data) % alignof(double) == 0;
            if (direct) {
                described.data = static_cast<double*>(array.mutable_data());
            } else {
                mexkit_python::Layout& layout = a.layouts[i];
                layout.base = data;
                layout.element = element;
                layout.swapped = swapped;
                if (reads.size() != 0 && !reads[i].is_none()) {
                    layout.reads = reads[i].cast<size_t>();
                }
                for (py::ssize_t d = 0; d < array.ndim(); ++d) {
                    layout.shape.push_back(array.shape(d));
                    layout.strides.push_back(array.strides(d));
                }
                described.pending = &layout;
            }
        }
        describe(array, described);
        if (described.pending != nullptr && element == mexkit_python::Element::f8 &&
            !described.pending->swapped &&
            (array.flags() & py::array::c_style) &&
            reinterpret_cast<uintptr_t>(array.data()) % alignof(double) == 0) {
            // C order, as it lies, for a gateway with a row-major path
            // (read only: the memory may be read-only).
            described.rowMajor = static_cast<const double*>(array.data());
        }
        a.keep.push_back(array);
        a.prhs[i] = &described;
    }
}

const Module& module(size_t index) {
    if (index >= kModuleCount) throw py::index_error("no module with that index");
    return kModules[index];
}

py::object call(size_t index, int nlhs, const py::tuple& args, const py::tuple& reads,
                bool convert) {
    const Module& m = module(index);
    Arguments a;
    prepare(args, reads, convert, a);
    std::vector<mexkit_python::Result> results;
    bool failed = false;
    mexkit_python::GatewayError error;
    {
        py::gil_scoped_release release;
        try {
            results = mexkit_python::callGateway(m.entry, nlhs, a.prhs);
        } catch (const mexkit_python::GatewayError& e) {
            failed = true;
            error = e;
        }
    }
    if (failed) {
        PyErr_SetObject(g_gatewayError, py::make_tuple(error.id, error.message).ptr());
        throw py::error_already_set();
    }

    // Whatever has not been handed to NumPy when something below throws.
    struct FreeLeft {
        std::vector<mexkit_python::Result>& results;
        ~FreeLeft() {
            for (auto& r : results) std::free(r.data);
        }
    } freeLeft{results};
    a.releaseConversions();
    py::tuple out(results.size());
    for (size_t i = 0; i < results.size(); ++i) {
        mexkit_python::Result& r = results[i];
        if (r.data == nullptr) {
            out[i] = py::none();
            continue;
        }
        double* data = r.data;
        py::capsule owner(data, [](void* p) { std::free(p); });
        r.data = nullptr;  // the capsule owns it now
        // Column-major, in every dimension the host gave the result; a result
        // written row by row, C-ordered.
        std::vector<py::ssize_t> shape, strides(r.dims.size());
        py::ssize_t stride = static_cast<py::ssize_t>(sizeof(double));
        for (size_t d : r.dims) shape.push_back(static_cast<py::ssize_t>(d));
        for (size_t k = 0; k < r.dims.size(); ++k) {
            const size_t d = r.rowMajor ? r.dims.size() - 1 - k : k;
            strides[d] = stride;
            stride *= shape[d];
        }
        out[i] = py::array_t<double>(shape, strides, data, owner);
    }
    return out;
}

// Seconds per call of the gateway from C++ (no Python in the loop), repeats
// times; the results are freed after each call. For bench.py.
py::list timeCall(size_t index, int nlhs, const py::tuple& args, int repeats) {
    const Module& m = module(index);
    Arguments a;
    prepare(args, py::tuple(), true, a);
    std::vector<double> seconds;
    bool failed = false;
    {
        py::gil_scoped_release release;
        for (int r = 0; r < repeats && !failed; ++r) {
            const auto start = std::chrono::steady_clock::now();
            try {
                std::vector<mexkit_python::Result> results =
                    mexkit_python::callGateway(m.entry, nlhs, a.prhs);
                for (auto& result : results) std::free(result.data);
            } catch (const mexkit_python::GatewayError&) {
                failed = true;
            }
            a.releaseConversions();  // every call converts its arguments
            const auto stop = std::chrono::steady_clock::now();
            seconds.push_back(std::chrono::duration<double>(stop - start).count());
        }
    }
    if (failed) throw py::value_error("the timed call raised an error");
    py::list out;
    for (double s : seconds) out.append(s);
    return out;
}

}  // namespace

PYBIND11_MODULE(_core, m) {
    m.doc() = "The modules' gateways over NumPy arrays (use the functions of mexkit).";
    m.attr("__version__") = MEXKIT_VERSION;
    // Held for the life of the process (no static object whose destructor
    // would run after the interpreter has finished).
    g_gatewayError = PyErr_NewException("mexkit._core.GatewayError", PyExc_Exception, nullptr);
    if (g_gatewayError == nullptr) throw py::error_already_set();
    m.attr("GatewayError") = py::handle(g_gatewayError);
    py::list names;
    for (const Module& module : kModules) names.append(module.name);
    m.attr("modules") = py::tuple(names);
    m.def("call", &call, py::arg("index"), py::arg("nlhs"), py::arg("args"),
          py::arg("reads") = py::tuple(), py::arg("convert") = false,
          "call(index, nlhs, args, reads=(), convert=False) -> tuple: the gateway of "
          "modules[index] on the arrays args with nlhs outputs. In-place modules write into "
          "their arguments. reads: empty, or per argument None or the most elements the "
          "gateway reads of it (only those are converted when it is not a Fortran-ordered "
          "float64 array). convert: float32, float16 and integer arrays are converted to "
          "float64 too (else the gateway refuses them).");
    m.def("time_call", &timeCall, py::arg("index"), py::arg("nlhs"), py::arg("args"),
          py::arg("repeats"),
          "time_call(index, nlhs, args, repeats) -> list: seconds per call of the gateway "
          "from C++, without Python in the loop (for bench.py).");
}
