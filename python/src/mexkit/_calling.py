"""How every function of mexkit calls its module's gateway: the arguments
as arrays, the gateway's errors as mexkit's exceptions, the results in the
shapes the functions document, and the out= forms."""
import builtins
import re

import numpy as np

from . import _core
from ._errors import ArgumentTypeError, Error

_INDEX = {name: i for i, name in enumerate(_core.modules)}
_NAMED = re.compile(r"^Argument '(\w+)'")
def argument(module, position, name, value):
    """value as the array the gateway receives: whatever numpy.asarray makes
    of it (a list, a scalar, an integer or float32 array, ...), as a plain
    ndarray. The element type is the gateway's check; masked arrays are
    refused here, and 64-bit integers beyond 2**53, which float64 cannot
    hold exactly, by the host's conversion (in what the gateway reads).
    position counts from 0."""
    if isinstance(value, np.ma.MaskedArray):
        raise ArgumentTypeError(
            "%s:notRealDouble" % module,
            "Argument '%s' is a masked array, whose masked elements have no value here; pass "
            "np.ma.filled(%s, np.nan) or %s.data, whichever is meant." % (name, name, name))
    if not isinstance(value, np.ndarray) and hasattr(value, "toarray"):
        raise ArgumentTypeError(
            "%s:notRealDouble" % module,
            "Argument '%s' is a sparse matrix; pass %s.toarray()." % (name, name))
    if isinstance(value, np.ndarray):
        array = value
    else:
        try:
            array = np.asarray(value)
        except (ValueError, builtins.TypeError, OverflowError) as error:
            raise ArgumentTypeError(
                "%s:notRealDouble" % module,
                "Argument '%s' is a %s that NumPy cannot make an array of (%s); pass a float64 "
                "array: np.asarray(%s, dtype=np.float64)."
                % (name, builtins.type(value).__name__, error, name)) from None
    if builtins.type(array) is not np.ndarray:
        array = array.view(np.ndarray)  # np.matrix and other subclasses: the same elements
    return array


def _raise(module, error, names, values):
    identifier, message = error.args
    if identifier == "mexkit:outOfMemory":
        raise MemoryError(message) from None
    if identifier == "mexkit:inexactInteger":
        position = int(message)
        name = names[position] if position < len(names) else "?"
        raise ArgumentTypeError(
            "%s:notRealDouble" % module,
            "Argument '%s' holds an integer beyond 2**53, which float64 cannot hold exactly; "
            "convert it with np.asarray(%s, dtype=np.float64) if the rounding is meant."
            % (name, name)) from None
    if identifier.endswith(":notRealDouble"):
        # The gateways hint at a conversion for numbers of another dtype; for
        # strings, objects and datetimes the hint is here.
        named = _NAMED.match(message)
        if named and "np." not in message:
            message += (" Convert it with np.asarray(%s, dtype=np.float64) if it holds numbers."
                        % named.group(1))
        raise ArgumentTypeError(identifier, message) from None
    raise Error(identifier, message) from None


def rows(array):
    """The row count the gateway sees: a 0-d array is 1 x 1, a 1-D one a column."""
    return array.shape[0] if array.ndim else 1


def call(module, nlhs, names, values, arrays=None, reads=None):
    """The gateway of module on values (named names, for messages); arrays:
    the values already made arrays by argument(); reads: None, or per
    argument None or the most elements (Fortran order) the gateway reads of
    it, which its checks guarantee: only those are converted."""
    if arrays is None:
        arrays = [argument(module, i, names[i], v) for i, v in enumerate(values)]
    try:
        return _core.call(_INDEX[module], nlhs, tuple(arrays), tuple(reads or ()), True)
    except _core.GatewayError as error:
        _raise(module, error, names, values)


def check_out(module, out, shape):
    """Raises module:badOut unless out is a writeable float64 array of shape
    (any memory order, either byte order)."""
    if not isinstance(out, np.ndarray) or isinstance(out, np.ma.MaskedArray):
        raise ArgumentTypeError(
            "%s:badOut" % module,
            "out must be a writeable float64 NumPy array of shape %s, but it is a %s; make one "
            "with np.empty(%s)." % (shape, builtins.type(out).__name__, shape))
    if out.dtype.kind != "f" or out.dtype.itemsize != 8:
        raise ArgumentTypeError(
            "%s:badOut" % module,
            "out has the NumPy dtype %s; it must be float64 (np.empty(%s)) to hold the result "
            "exactly." % (out.dtype, shape))
    if out.shape != shape:
        raise Error("%s:badOut" % module,
                    "out has the shape %s; it must have the result's shape %s." % (out.shape, shape))
    if not out.flags.writeable:
        raise Error("%s:badOut" % module, "out is read-only; it must be writeable.")


def _writable_as_is(array):
    """The gateway writes into array itself (no conversion)."""
    return (builtins.type(array) is np.ndarray and array.dtype == np.float64
            and array.dtype.isnative and array.flags.f_contiguous and array.flags.aligned
            and array.flags.writeable)


def in_place(module, names, values, target, out, reads=None):
    """The out= form: the value form of module written into out (checked
    with module:badOut first; out is written only when the call succeeds).
    When out is the argument values[target] itself, a Fortran-ordered
    aligned float64 array that shares no memory with another argument, the
    gateway writes into it directly; otherwise the result is computed into a
    new array, which is then copied into out, so an out that overlaps an
    argument gets the value form's result."""
    arrays = [argument(module, i, names[i], v) for i, v in enumerate(values)]
    shape = arrays[target].shape
    check_out(module, out, shape)
    direct = (out is values[target] and _writable_as_is(out)
              and not any(isinstance(a, np.ndarray) and np.may_share_memory(out, a)
                          for i, a in enumerate(arrays) if i != target))
    if direct:
        call(module, 0, names, values, arrays, reads and reads(arrays))
    else:
        result = call(module, 1, names, values, arrays, reads and reads(arrays))[0]
        np.copyto(out, result.reshape(shape, order="F"))
    return out


def value_form(module, names, values, target, reads=None):
    """The value form of an in-place module: a new array of the shape of
    values[target]. reads: None, or a function of the arrays giving call()'s
    reads."""
    arrays = [argument(module, i, names[i], v) for i, v in enumerate(values)]
    result = call(module, 1, names, values, arrays, reads and reads(arrays))[0]
    return result.reshape(arrays[target].shape, order="F")
