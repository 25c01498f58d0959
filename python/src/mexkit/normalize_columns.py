"""mexkit.normalize_columns: divide every column by its sum."""
from . import _calling


def normalize_columns(a, out=None):
    """Divide every column by its sum.

    ``b = normalize_columns(a)`` returns a new array; a is left alone.
    ``normalize_columns(a, out=a)`` overwrites a, and
    ``normalize_columns(a, out=o)`` writes the result into o. Each column's
    sum starts at +0 and adds the column's elements from the first row to
    the last in plain float64; every element is then divided by it (a true
    division). Zero, infinite and NaN sums are not guarded: a column that
    sums to zero gives +-inf and NaN, a column with a NaN or with both inf
    and -inf becomes all NaN, a column with an infinite sum gives NaN for
    its infinite elements and signed zeros for the others. A single row
    becomes 1 (NaN for 0, +-inf, NaN).

    Parameters
    ----------
    a : array_like, shape (M, ...)
        Real numbers, any memory order, fewer than 2**31 elements. An N-D
        array is taken as M x (size / M), its columns the runs of M
        elements in Fortran order (``a[:, j, k]``); a 1-D array is one
        column; an empty array is returned as it is.
    out : numpy.ndarray, optional
        A writeable float64 array of a's shape, in any memory order. The
        result is computed in full before out is written: when out is a
        itself (Fortran-ordered), the quotients are written into it
        directly; any other out, one that overlaps a included, receives a
        copy of the value form's result. out is changed only when the call
        succeeds.

    Returns
    -------
    b : numpy.ndarray of float64
        Of a's shape exactly (0-d, 1-D, trailing dimensions of size 1
        kept); out itself when given. C-ordered when a is a C-ordered
        float64 array (read where it lies), otherwise Fortran-ordered.

    Raises
    ------
    ArgumentTypeError
        ``normalizeColumns:notRealDouble``; ``normalizeColumns:badOut`` for an
        out that is not a float64 array.
    Error
        ``normalizeColumns:tooLarge``; ``normalizeColumns:badOut`` for an out
        of another shape or read-only.

    Examples
    --------
    >>> import numpy as np, mexkit
    >>> mexkit.normalize_columns([[1.0, 2.0], [3.0, 2.0]])
    array([[0.25, 0.5 ],
           [0.75, 0.5 ]])
    >>> a = np.array([1.0, 3.0])
    >>> _ = mexkit.normalize_columns(a, out=a); a
    array([0.25, 0.75])
    """
    names, values = ("a",), (a,)
    if out is None:
        return _calling.value_form("normalizeColumns", names, values, 0)
    return _calling.in_place("normalizeColumns", names, values, 0, out)
