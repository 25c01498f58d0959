"""mexkit.pack_map_stack: pack the valid regions of a padded stack of maps."""
from . import _calling


def pack_map_stack(stack, sizes):
    """Pack the valid regions of a padded stack of 2-D maps into one vector.

    ``v = pack_map_stack(stack, sizes)`` gathers K maps: R0 x C0 =
    sizes[0, :] is the padded size and S = R0*C0 the block size; map k
    (from 0) lies in the top-left corner of block k, so its element (i, j) is
    the element k*S + j*R0 + i of stack in Fortran order. An R0 x C0 x K
    array (map k in ``stack[:, :, k]``) has this layout, in either memory
    order; the shape of stack is never read, only its elements in Fortran
    order. v holds map after map, each map's region column by column. Counts
    are truncated toward zero for the copy while the length N = sum of
    trunc(rows*cols) uses the stored values, so fractional counts can leave
    zeros at the end. A map with a zero count adds nothing but keeps its
    block.

    Parameters
    ----------
    stack : array_like
        Real numbers, any shape and memory order, holding every element the
        maps read.
    sizes : array_like, shape (K, 2)
        Row counts then column counts (further columns ignored); entries
        finite and >= 0.

    Returns
    -------
    v : numpy.ndarray of float64, shape (N,)
        Always 1-D (empty when K = 0 or every map is empty).

    Raises
    ------
    ArgumentTypeError
        ``packMapStack:notRealDouble``.
    Error
        ``packMapStack:tableTooNarrow`` (fewer than two columns),
        ``packMapStack:badTable`` (a negative, NaN or infinite entry),
        ``packMapStack:tooLarge`` (2**31 or more elements in an argument, a
        map, the total or K*S), ``packMapStack:tooShort`` (stack has fewer
        elements than a map's copy reads).

    Examples
    --------
    >>> import numpy as np, mexkit
    >>> stack = np.zeros((2, 2, 2)); stack[:, :, 0] = [[1, 2], [3, 4]]; stack[0, 0, 1] = 5
    >>> mexkit.pack_map_stack(stack, [[2, 2], [1, 1]])  # a 2 x 2 map, then a 1 x 1 one
    array([1., 3., 2., 4., 5.])
    """
    names, values = ("stack", "sizes"), (stack, sizes)
    arrays = [_calling.argument("packMapStack", i, names[i], values[i]) for i in (0, 1)]
    # Of sizes the gateway reads the K rows of its first two columns.
    (v,) = _calling.call("packMapStack", 1, names, values, arrays,
                         reads=(None, 2 * _calling.rows(arrays[1])))
    return v.reshape(v.shape[0])
