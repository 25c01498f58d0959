"""mexkit.pyramid_reduce: halve a 2-D array with a six-tap binomial filter."""
from . import _calling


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

    Parameters
    ----------
    a : array_like, shape (M, N)
        Real numbers float64 holds exactly (float64, float32, float16,
        integers up to 2**53), any memory order; fewer than 2**31 elements.
        A 1-D array of n values is an n x 1 column, a scalar a 1 x 1 array;
        trailing dimensions of size 1 are allowed.

    Returns
    -------
    b : numpy.ndarray of float64
        Shape (M // 2, N // 2), holding float32 values; when M < 11 or
        N < 11 an exact copy of a, shape (M, N). The shape follows a's
        dimensions: a 0-d a gives a 0-d b, a 1-D a (a copy, being one column)
        a 1-D b, and trailing dimensions of size 1 are kept. C-ordered when
        a is a C-ordered float64 matrix (read where it lies), otherwise
        Fortran-ordered.

    Raises
    ------
    ArgumentTypeError
        ``pyramidReduce:notRealDouble``: complex, boolean, object, string or
        datetime values, a masked array, integers beyond 2**53.
    Error
        ``pyramidReduce:notMatrix`` (more than two dimensions of size > 1),
        ``pyramidReduce:tooLarge`` (2**31 or more elements, rows or columns).

    Examples
    --------
    >>> import numpy as np, mexkit
    >>> b = mexkit.pyramid_reduce(np.ones((16, 12)))
    >>> b.shape, float(b[3, 2])
    ((8, 6), 1.0)
    >>> mexkit.pyramid_reduce([1.0, 2.0, 3.0])  # fewer than 11 rows: a copy
    array([1., 2., 3.])
    """
    array = _calling.argument("pyramidReduce", 0, "a", a)
    (b,) = _calling.call("pyramidReduce", 1, ("a",), (a,), [array])
    if array.ndim == 0:
        return b.reshape(())
    if array.ndim == 1:
        return b.reshape(b.shape[0])
    return b.reshape(b.shape + array.shape[2:], order="F")
