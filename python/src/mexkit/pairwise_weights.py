"""mexkit.pairwise_weights: base weights combined with every pair of values."""
from . import _calling


def pairwise_weights(v, w, r0, mode, out=None):
    """Combine N x N base weights with every pair of a vector's values.

    ``r = pairwise_weights(v, w, r0, mode)`` returns a copy of r0 whose first
    N*N elements (Fortran order) hold, for N = rows of v (a 1-D v: its
    length), with mode truncated toward zero:

    - 1: ``r[i, j] = w[i, j] * v[i]``
    - 2: ``r[i, j] = w[i, j] * myabs(v[i] - v[j])``
    - 3: ``r[i, j] = w[i, j] * myabs(log(v[i] / v[j]))``
    - 4: ``r[i, j] = w[i, j] / (myabs(v[i] - v[j]) + 1e-12)``

    where myabs(x) is x when 0 <= x, else -x (so myabs(-0.0) is -0.0). Every
    operation is rounded in float64 in the order shown; nothing is guarded.
    Any other mode (0, 5, 0.5, NaN, ...) leaves the copy of r0 as it is and
    is no error. Mode 3 takes log from the platform's C library, so its last
    bit can differ between platforms; modes 1, 2 and 4 give the same bits
    everywhere.

    Parameters
    ----------
    v : array_like
        Real numbers, N rows.
    w, r0 : array_like
        At least N*N elements each, read as N x N in Fortran order whatever
        their shape and memory order.
    mode : float or array_like
        A number or an array (first element); may be empty when N = 0.
    out : numpy.ndarray, optional
        A writeable float64 array of r0's shape, in any memory order. When
        out is r0 itself (Fortran-ordered, sharing no memory with v, w or
        mode), the weights are written into it directly; any other out, one
        that overlaps an argument included, receives a copy of the value
        form's result, computed in full first. out is changed only when the
        call succeeds.

    Returns
    -------
    r : numpy.ndarray of float64
        Of r0's shape exactly; out itself when given. C-ordered when w and
        r0 are both C-ordered float64 N x N arrays (read where they lie),
        otherwise Fortran-ordered.

    Raises
    ------
    ArgumentTypeError
        ``pairwiseWeights:notRealDouble``; ``pairwiseWeights:badOut`` for an
        out that is not a float64 array.
    Error
        ``pairwiseWeights:tooLarge`` (N > 46340), ``pairwiseWeights:tooShort``
        (v, w or r0 too small), ``pairwiseWeights:emptyArgument`` (empty mode
        when N > 0), ``pairwiseWeights:badOut`` (out of another shape or
        read-only).

    Examples
    --------
    >>> import numpy as np, mexkit
    >>> mexkit.pairwise_weights([1.0, 4.0], np.ones((2, 2)), np.zeros((2, 2)), 2)
    array([[0., 3.],
           [3., 0.]])
    """
    names, values = ("v", "w", "r0", "mode"), (v, w, r0, mode)
    if out is None:
        return _calling.value_form("pairwiseWeights", names, values, 2, _reads)
    return _calling.in_place("pairwiseWeights", names, values, 2, out, _reads)


def _reads(arrays):
    """What the gateway reads once its checks pass: N values of v, N*N of w
    (more elements are never looked at), the first element of mode; r0 is
    copied whole."""
    n = _calling.rows(arrays[0])
    return (n, n * n, None, 1)
