"""mexkit.spread_accumulate: values split into shares over target positions."""
from . import _calling


def spread_accumulate(v, t, length):
    """Split values into equal shares over 0-based target positions and sum them.

    ``s = spread_accumulate(v, t, length)`` starts from L = trunc(length)
    zeros and, for every row i of the table t (M = rows of v) whose count
    d = trunc(t[i, 1]) is at least 1, adds the share v[i] / d (a true
    division) at each of the d positions trunc(t[i, 2]) .. trunc(t[i, d+1]).
    Positions count from 0. Column 0 of t is not read. Rows with a count
    below 1 (0, negative, fractional below 1, NaN, +-inf, 2**31 and beyond)
    are skipped without reading their value or targets. Shares are added one
    at a time, rows in order, each row's targets from left to right; a
    position named twice receives the share twice.

    Parameters
    ----------
    v : array_like
        Real numbers, M rows (only the first M elements in Fortran order are
        read).
    t : array_like
        The table, read with M rows in Fortran order (element (i, c) is
        element i + c*M) whatever its shape; a counted row needs columns up
        to d + 1.
    length : int, float or array_like
        A number (``3``, ``3.0``, ``np.int64(3)``) or an array whose first
        element is used; finite, truncating to 0 .. 2**31 - 1.

    Returns
    -------
    s : numpy.ndarray of float64
        Shape (L,) when v is 1-D or a scalar, else the column (L, 1).

    Raises
    ------
    ArgumentTypeError
        ``spreadAccumulate:notRealDouble``.
    Error
        ``spreadAccumulate:emptyArgument`` (length empty),
        ``spreadAccumulate:badLength``, ``spreadAccumulate:tooShort`` (t lacks
        a count column or a counted row's targets, or v lacks a counted row's
        value), ``spreadAccumulate:tooLarge``, ``spreadAccumulate:badPosition``
        (a target outside 0 .. L-1).

    Examples
    --------
    >>> import mexkit
    >>> mexkit.spread_accumulate([6.0, 1.0], [[0, 2, 0, 2], [0, 1, 1, 0]], 3)
    array([3., 1., 3.])
    """
    names, values = ("v", "t", "length"), (v, t, length)
    array = _calling.argument("spreadAccumulate", 0, "v", v)
    arrays = [array] + [_calling.argument("spreadAccumulate", i, names[i], values[i])
                        for i in (1, 2)]
    # Of v the gateway reads its M rows' values at most, of length the first
    # element; the table is read where its counts say.
    (s,) = _calling.call("spreadAccumulate", 1, names, values, arrays,
                         reads=(_calling.rows(array), None, 1))
    return s.reshape(s.shape[0]) if array.ndim < 2 else s
