"""mexkit.local_maxima_stats: statistics of thresholded local maxima."""
from . import _calling


def local_maxima_stats(a, t):
    """Mean, count and sum of the thresholded four-neighbour local maxima.

    ``mean, count, total = local_maxima_stats(a, t)`` takes the interior
    elements of a (rows 1 .. M-2 and columns 1 .. N-2, from 0) that are >= t
    and >= each of their four edge neighbours (not strict: ties count).
    A comparison with NaN is false: a NaN is never counted, nor an element
    with a NaN neighbour, and a NaN threshold gives no maxima. The maxima are
    added one at a time in row order (along row 1 from left to right, then
    row 2, ...); the mean is sum / count when sum > 0, else 0.

    Parameters
    ----------
    a : array_like, shape (M, N)
        Real numbers, any memory order, fewer than 2**31 elements; fewer
        than 3 rows or columns give 0, 0, 0.
    t : float or array_like
        The threshold: a number, or an array whose first element (in
        Fortran order) is used.

    Returns
    -------
    mean, count, total : float
        Three Python floats; count is a whole number.

    Raises
    ------
    ArgumentTypeError
        ``localMaximaStats:notRealDouble``.
    Error
        ``localMaximaStats:emptyArgument`` (t empty),
        ``localMaximaStats:notMatrix`` (a has more than two dimensions),
        ``localMaximaStats:tooLarge``.

    Examples
    --------
    >>> import numpy as np, mexkit
    >>> a = np.zeros((5, 5)); a[1, 1] = 2.0; a[3, 3] = 4.0
    >>> mexkit.local_maxima_stats(a, 1.0)
    (3.0, 2.0, 6.0)
    """
    # Of t, the gateway reads the first element only.
    results = _calling.call("localMaximaStats", 3, ("a", "t"), (a, t), reads=(None, 1))
    return tuple(float(r[0, 0]) for r in results)
