"""mexkit: the six mexkit modules for NumPy, with the same bits as in MATLAB
and GNU Octave.

Every function calls the module's own gateway, the code that MATLAB and
Octave call, so arguments are checked by the same rules with the same
messages and identifiers, and the results are the same bits (one exception:
pairwise_weights mode 3 takes ``log`` from the platform's C library).

Arrays are indexed as MATLAB indexes them: ``a[r, c]`` is ``A(r+1, c+1)``.
Arguments are float64 arrays of any memory order; one that is not in Fortran
(column-major) order is first copied into one, which costs one pass over it
and its size in memory, and gives the same bits. A 1-D array of n values is
an n x 1 column, a Python int or float a 1 x 1 array. Results are new
Fortran-ordered float64 arrays of the shapes MATLAB returns; no argument is
ever written, except the ``out=`` array of the two in-place modules.

Errors: ``mexkit.Error`` (a ``ValueError``), or ``mexkit.TypeError`` (a
``TypeError``) for an argument of the wrong type; both carry ``identifier``,
the ``moduleName:reason`` id that MATLAB and Octave raise. The computations
release the GIL: threads calling them run in parallel.
"""
import builtins
import numbers

import numpy as np

from . import _core

__all__ = ["pyramid_reduce", "pack_map_stack", "local_maxima_stats", "normalize_columns",
           "pairwise_weights", "spread_accumulate", "Error", "TypeError"]


class Error(ValueError):
    """A bad argument. ``identifier`` holds the id the gateway raises, e.g.
    ``packMapStack:badTable``."""

    def __init__(self, identifier, message):
        super().__init__(message)
        self.identifier = identifier

    def __reduce__(self):  # pickled whole, e.g. back from a process pool or a Dask worker
        return builtins.type(self), (self.identifier, str(self))


class TypeError(builtins.TypeError):  # noqa: A001 - mexkit.TypeError by design
    """An argument of the wrong type (``moduleName:notRealDouble``), with a
    hint to convert it; ``identifier`` as for ``mexkit.Error``."""

    def __init__(self, identifier, message):
        super().__init__(message)
        self.identifier = identifier

    def __reduce__(self):  # pickled whole, e.g. back from a process pool or a Dask worker
        return builtins.type(self), (self.identifier, str(self))


_INDEX = {name: i for i, name in enumerate(_core.modules)}


def _hint(name, value):
    """How to turn a value that is not a NumPy array into what the modules
    take (the gateways themselves give the hint for an array of another dtype)."""
    if hasattr(value, "toarray"):
        return "%s is a sparse matrix; pass %s.toarray()." % (name, name)
    return ("%s is a %s, not a NumPy array; convert it with np.asarray(%s, dtype=np.float64)."
            % (name, builtins.type(value).__name__, name))


def _argument(module, name, value):
    """value as the array the gateway receives: arrays as they are, Python and
    NumPy scalars as 0-d arrays (1 x 1); anything else is a TypeError here."""
    if isinstance(value, np.ndarray):
        return value
    if isinstance(value, np.generic):
        return np.asarray(value)
    if isinstance(value, numbers.Real) and not isinstance(value, bool):
        return np.array(float(value))
    if isinstance(value, bool):
        return np.asarray(value)  # logical: the gateway rejects it
    raise TypeError("%s:notRealDouble" % module,
                    "Argument '%s' must be a real float64 NumPy array, but it is a %s. %s"
                    % (name, builtins.type(value).__name__, _hint(name, value)))


def _call(module, nlhs, names, values):
    """The gateway of module on values (named names, the Python parameter
    names, for messages; the gateways name them the same way)."""
    args = tuple(_argument(module, name, v) for name, v in zip(names, values))
    try:
        return _core.call(_INDEX[module], nlhs, args)
    except _core.GatewayError as e:
        identifier, message = e.args
    if identifier == "mexkit:outOfMemory":
        raise MemoryError(message)
    if identifier.endswith(":notRealDouble"):
        raise TypeError(identifier, message)
    raise Error(identifier, message)


def _check_out(module, out, shape):
    """Raises unless out is a writeable, Fortran-contiguous float64 array of shape."""
    if not isinstance(out, np.ndarray) or out.dtype != np.float64 or not out.dtype.isnative:
        raise TypeError("%s:notRealDouble" % module,
                        "out must be a float64 NumPy array, but it is %s."
                        % (("an array of dtype %s" % out.dtype) if isinstance(out, np.ndarray)
                           else "a " + builtins.type(out).__name__))
    if out.shape != shape:
        raise Error("%s:badOut" % module,
                    "out has the shape %s; it must have the argument's shape %s."
                    % (out.shape, shape))
    if not out.flags.f_contiguous:
        raise Error("%s:badOut" % module,
                    "out must be Fortran-contiguous (numpy.asfortranarray, order='F'); the "
                    "given array is not, so it cannot be written in place.")
    if not out.flags.writeable:
        raise Error("%s:badOut" % module, "out is read-only; it must be writeable.")


def _value_form(module, names, values):
    """The result of an in-place module as a new array, from the gateway's own
    value form (one result asked for): the arguments are left alone."""
    return _call(module, 1, names, values)[0]


def _in_place(module, names, values, target, out):
    """The in-place form into out: out itself when it is the argument, else
    the value form's result copied into out (out then changes only when the
    call succeeds)."""
    source = values[target]
    if isinstance(source, np.ndarray):
        _check_out(module, out, source.shape)
    if out is source:
        _call(module, 0, names, values)
    else:
        np.copyto(out, _value_form(module, names, values))
    return out


def pyramid_reduce(a):
    """Halve a 2-D array with the six-tap binomial filter 1 5 10 10 5 1 / 32.

    ``b = pyramid_reduce(a)`` filters a along each row and keeps every second
    column, then along each column and keeps every second row, in single
    precision: a is rounded to float32 first (values beyond its range become
    +-inf), the two taps that share a weight are added in float32, and the
    weighted sums are formed in float64 and rounded to float32. Near the
    edges the taps outside the array are dropped and the weights renormalised
    (10 10 5 1 / 26 at the start, 1 5 10 10 / 26 or 1 5 10 10 5 / 31 at the
    end). NaN and infinities propagate as IEEE arithmetic gives.

    a: float64 array, M x N (2-D), fewer than 2**31 elements.
    Returns a new float64 Fortran-ordered array of floor(M/2) x floor(N/2)
    float32 values; when M < 11 or N < 11, an exact copy of a (M x N).

    Errors (identifier): pyramidReduce:notRealDouble (mexkit.TypeError: not
    float64, complex), pyramidReduce:notMatrix (more than two dimensions),
    pyramidReduce:tooLarge (2**31 or more elements).
    """
    return _call("pyramidReduce", 1, ("a",), (a,))[0]


def pack_map_stack(stack, sizes):
    """Pack the valid regions of a padded stack of 2-D maps into one column.

    ``v = pack_map_stack(stack, sizes)`` gathers K maps: R0 x C0 =
    sizes[0, :] is the padded size and S = R0*C0 the block size; map k
    (from 0) lies in the top-left corner of block k, so its element (i, j) is
    the element k*S + j*R0 + i of stack in Fortran order. An R0 x C0 x K
    array (map k in ``stack[:, :, k]``) has this layout; the shape of stack
    is never read, only its elements in Fortran order. v holds map after map,
    each map's region column by column. Counts are truncated toward zero
    for the copy while the length N = sum of trunc(rows*cols) uses the stored
    values, so fractional counts can leave zeros at the end. A map with a
    zero count adds nothing but keeps its block.

    stack: float64 array of any shape holding every element the maps read.
    sizes: float64 K x 2 array, row counts then column counts (further
    columns ignored); entries finite and >= 0.
    Returns a new float64 N x 1 array (0 x 1 when K = 0 or every map is empty).

    Errors (identifier): packMapStack:notRealDouble (mexkit.TypeError),
    packMapStack:tableTooNarrow (fewer than two columns), packMapStack:badTable
    (a negative, NaN or infinite entry), packMapStack:tooLarge (2**31 or more
    elements in an argument, a map, the total or K*S), packMapStack:tooShort
    (stack has fewer elements than a map's copy reads).
    """
    return _call("packMapStack", 1, ("stack", "sizes"), (stack, sizes))[0]


def local_maxima_stats(a, t):
    """Mean, count and sum of the thresholded four-neighbour local maxima.

    ``mean, count, total = local_maxima_stats(a, t)`` takes the interior
    elements of a (rows 1 .. M-2 and columns 1 .. N-2, from 0) that are >= t
    and >= each of their four edge neighbours (not strict: ties count).
    A comparison with NaN is false: a NaN is never counted, nor an element
    with a NaN neighbour, and a NaN threshold gives no maxima. The maxima are
    added one at a time in row order (along row 1 from left to right, then
    row 2, ...); the mean is sum / count when sum > 0, else 0.

    a: float64 array, M x N (2-D), fewer than 2**31 elements; fewer than 3
    rows or columns give 0, 0, 0. t: a float, or a float64 array whose first
    element (in Fortran order) is the threshold.
    Returns three Python floats (mean, count, sum); count is a whole number.

    Errors (identifier): localMaximaStats:notRealDouble (mexkit.TypeError),
    localMaximaStats:emptyArgument (t empty), localMaximaStats:notMatrix (a
    has more than two dimensions), localMaximaStats:tooLarge.
    """
    results = _call("localMaximaStats", 3, ("a", "t"), (a, t))
    return tuple(float(r[0, 0]) for r in results)


def normalize_columns(a, out=None):
    """Divide every column by its sum.

    ``b = normalize_columns(a)`` returns a new array; a is left alone.
    ``normalize_columns(a, out=a)`` overwrites a in place, and
    ``normalize_columns(a, out=o)`` writes the result into o (changed only
    when the call succeeds). Each column's sum starts at +0 and adds the
    column's elements from the first row to the last in plain float64; every
    element is then divided by it (a true division). Zero, infinite and NaN
    sums are not guarded: a column that sums to zero gives +-inf and NaN, a
    column with a NaN or with both inf and -inf becomes all NaN, a column
    with an infinite sum gives NaN for its infinite elements and signed zeros
    for the others. A single row becomes 1 (NaN for 0, +-inf, NaN).

    a: float64 array, M x N, fewer than 2**31 elements. An N-D array is
    taken as M x (size / M), its columns the runs of M elements in Fortran
    order; an empty array is returned as it is.
    out: None, or a writeable, Fortran-contiguous float64 array of a's shape
    (a itself for the in-place form; otherwise mexkit.Error / TypeError).
    Returns the new array (of a's shape), or out.

    Errors (identifier): normalizeColumns:notRealDouble (mexkit.TypeError),
    normalizeColumns:tooLarge, normalizeColumns:badOut (out not usable).
    """
    names, values = ("a",), (a,)
    if out is None:
        return _value_form("normalizeColumns", names, values)
    return _in_place("normalizeColumns", names, values, 0, out)


def pairwise_weights(v, w, r0, mode, out=None):
    """Combine N x N base weights with every pair of a vector's values.

    ``r = pairwise_weights(v, w, r0, mode)`` returns a copy of r0 whose first
    N*N elements (Fortran order) hold, for N = rows of v (a 1-D v: its
    length), with mode truncated toward zero:
      1  r[i, j] = w[i, j] * v[i]
      2  r[i, j] = w[i, j] * myabs(v[i] - v[j])
      3  r[i, j] = w[i, j] * myabs(log(v[i] / v[j]))
      4  r[i, j] = w[i, j] / (myabs(v[i] - v[j]) + 1e-12)
    where myabs(x) is x when 0 <= x, else -x (so myabs(-0.0) is -0.0). Every
    operation is rounded in float64 in the order shown; nothing is guarded
    (zeros, negative and non-finite values give the IEEE results). Any other
    mode (0, 5, 0.5, NaN, ...) leaves the copy of r0 as it is and is no
    error. Mode 3 takes log from the platform's C library, so its last bit
    can differ between platforms; modes 1, 2 and 4 give the same bits
    everywhere. ``out=r0`` writes into r0 itself; ``out=o`` writes the result
    into o (changed only when the call succeeds).

    v: float64, N rows. w, r0: float64 arrays of at least N*N elements, read
    as N x N in Fortran order whatever their shape. mode: a number or a
    float64 array (first element), may be empty when N = 0.
    out: None, or a writeable, Fortran-contiguous float64 array of r0's shape.
    Returns the new array (r0's shape), or out.

    Errors (identifier): pairwiseWeights:notRealDouble (mexkit.TypeError),
    pairwiseWeights:tooLarge (N > 46340), pairwiseWeights:tooShort (v, w or r0
    too small), pairwiseWeights:emptyArgument (empty mode when N > 0),
    pairwiseWeights:badOut (out not usable).
    """
    names, values = ("v", "w", "r0", "mode"), (v, w, r0, mode)
    if out is None:
        return _value_form("pairwiseWeights", names, values)
    return _in_place("pairwiseWeights", names, values, 2, out)


def spread_accumulate(v, t, length):
    """Split values into equal shares over 0-based target positions and sum them.

    ``s = spread_accumulate(v, t, length)`` starts from L = trunc(length)
    zeros and, for every row i of the table t (M = rows of v) whose count
    d = trunc(t[i, 1]) is at least 1, adds the share v[i] / d (a true
    division) at each of the d positions trunc(t[i, 2]) .. trunc(t[i, d+1]).
    Positions count from 0: position 0 is s[0, 0]. Column 0 of t is not read.
    Rows with a count below 1 (0, negative, fractional below 1, NaN, +-inf,
    2**31 and beyond) are skipped without reading their value or targets.
    Shares are added one at a time, rows in order, each row's targets from
    left to right; a position named twice receives the share twice. NaN or
    infinite values spread NaN or infinite shares.

    v: float64, M rows (only v[0:M] of its Fortran order is read). t: float64
    table read with M rows in Fortran order (element (i, c) is element
    i + c*M), whatever its shape; a counted row needs columns up to d + 1.
    length: a number or a float64 array (first element), finite, truncating
    to 0 .. 2**31 - 1.
    Returns a new float64 L x 1 array.

    Errors (identifier): spreadAccumulate:notRealDouble (mexkit.TypeError),
    spreadAccumulate:emptyArgument (length empty), spreadAccumulate:badLength,
    spreadAccumulate:tooShort (t lacks a count column or a counted row's
    targets, or v lacks a counted row's value), spreadAccumulate:tooLarge,
    spreadAccumulate:badPosition (a target outside 0 .. L-1).
    """
    return _call("spreadAccumulate", 1, ("v", "t", "length"), (v, t, length))[0]


_MEMORY_ORDER = """
    Memory order: arguments of any memory order give the same bits; one that
    is not a Fortran-ordered (column-major), writeable float64 array is first
    copied into one, which costs a pass over it and its size in memory. Pass
    numpy.asfortranarray(x) once to reuse an argument without that copy.
    """

for _function in (pyramid_reduce, pack_map_stack, local_maxima_stats, normalize_columns,
                  pairwise_weights, spread_accumulate):
    _function.__doc__ = _function.__doc__.rstrip() + "\n" + _MEMORY_ORDER
del _function
