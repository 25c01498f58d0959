// mexkit._core: calls a module's own gateway on NumPy arrays.
//
// Arguments are wrapped without a copy (a float64 array that is not in
// Fortran order is first copied into one); the gateway runs with the GIL
// released; its results become Fortran-ordered NumPy arrays that own the
// memory the gateway created. A gateway's error leaves as
// _core.GatewayError(identifier, message).
#include <pybind11/numpy.h>
#include <pybind11/pybind11.h>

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

// The class name a MATLAB array of the same element type has; the gateways
// name it in their messages.
const char* className(const py::dtype& dtype, bool& isDouble, bool& complex) {
    const char kind = dtype.kind();
    const auto size = dtype.itemsize();
    isDouble = false;
    complex = false;
    switch (kind) {
        case 'f':
            if (size == 8) isDouble = true;
            return size == 8 ? "double" : size == 4 ? "single" : "half";
        case 'c':
            complex = true;
            isDouble = size == 16;
            return size == 16 ? "double" : "single";
        case 'i':
            return size == 1 ? "int8" : size == 2 ? "int16" : size == 4 ? "int32" : "int64";
        case 'u':
            return size == 1 ? "uint8" : size == 2 ? "uint16" : size == 4 ? "uint32" : "uint64";
        case 'b': return "logical";
        case 'U':
        case 'S': return "char";
        case 'O': return "cell";
        case 'V': return "struct";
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

using FortranDoubles = py::array_t<double, py::array::f_style | py::array::forcecast>;

py::object call(size_t index, int nlhs, const py::tuple& args) {
    if (index >= kModuleCount) throw py::index_error("no module with that index");
    const size_t nrhs = args.size();
    std::vector<py::array> keep;  // the buffers the arguments point into
    keep.reserve(nrhs);
    std::vector<mxArray_tag> arrays(nrhs);
    std::vector<const mxArray*> prhs(nrhs);
    for (size_t i = 0; i < nrhs; ++i) {
        py::handle object = args[i];
        if (!py::isinstance<py::array>(object)) {
            throw py::type_error("mexkit._core.call takes NumPy arrays only");
        }
        py::array a = py::reinterpret_borrow<py::array>(object);
        mxArray_tag& array = arrays[i];
        array.className = className(a.dtype(), array.isDouble, array.complex);
        if (array.isDouble && !array.complex) {
            // Native float64 in Fortran order is used as it is; any other
            // layout or byte order is copied once into one.
            if (!py::isinstance<py::array_t<double>>(a) ||
                !(a.flags() & py::array::f_style)) {
                a = FortranDoubles::ensure(a);
                if (!a) throw py::error_already_set();
            }
            array.data = static_cast<double*>(a.mutable_data());
        }
        describe(a, array);
        keep.push_back(a);
        prhs[i] = &array;
    }

    std::vector<mexkit_python::Result> results;
    bool failed = false;
    mexkit_python::GatewayError error;
    {
        py::gil_scoped_release release;
        try {
            results = mexkit_python::callGateway(kModules[index].entry, nlhs, prhs);
        } catch (const mexkit_python::GatewayError& e) {
            failed = true;
            error = e;
        }
    }
    if (failed) {
        PyErr_SetObject(g_gatewayError, py::make_tuple(error.id, error.message).ptr());
        throw py::error_already_set();
    }

    py::tuple out(results.size());
    for (size_t i = 0; i < results.size(); ++i) {
        mexkit_python::Result& r = results[i];
        if (r.data == nullptr) {
            out[i] = py::none();
            continue;
        }
        double* data = r.data;
        r.data = nullptr;
        py::capsule owner(data, [](void* p) { std::free(p); });
        const py::ssize_t rows = static_cast<py::ssize_t>(r.dims[0]);
        py::ssize_t columns = 1;
        for (size_t d = 1; d < r.dims.size(); ++d) columns *= static_cast<py::ssize_t>(r.dims[d]);
        const py::ssize_t item = static_cast<py::ssize_t>(sizeof(double));
        out[i] = py::array_t<double>({rows, columns}, {item, item * rows}, data, owner);
    }
    return std::move(out);
}

}  // namespace

PYBIND11_MODULE(_core, m) {
    m.doc() = "The modules' gateways over NumPy arrays (use the functions of mexkit).";
    static py::exception<void> gatewayError(m, "GatewayError", PyExc_Exception);
    g_gatewayError = gatewayError.ptr();
    py::list names;
    for (const Module& module : kModules) names.append(module.name);
    m.attr("modules") = py::tuple(names);
    m.def("call", &call, py::arg("index"), py::arg("nlhs"), py::arg("args"),
          "call(index, nlhs, args) -> tuple: the gateway of modules[index] on the arrays "
          "args with nlhs outputs. In-place modules write into their arguments.");
}
