"""C-ordered arguments (NumPy's default) against the same values in Fortran
order: the same bits, on data full of NaNs, infinities, signed zeros and
subnormals, for shapes around the edges of each computation. The modules
read a C-ordered matrix where it lies (no column-major copy) and give a
matrix result in the argument's order."""
import numpy as np
import pytest

import mexkit
from conftest import assert_same_bits


def awkward(rng, shape):
    """Random values with a share of every special value."""
    a = rng.standard_normal(shape) * rng.choice([1e-3, 1.0, 1e3], shape)
    special = np.array([np.nan, -np.nan, np.inf, -np.inf, 0.0, -0.0, 5e-324, -2.5e-310,
                        1e300, -1e300, 1.0, -1.0])
    mask = rng.random(shape) < 0.15
    a[mask] = rng.choice(special, int(mask.sum()))
    return a


def stack_case(rng, r0, c0, sizes):
    stack = awkward(rng, (r0, c0, len(sizes)))
    return [stack, np.array(sizes, dtype=np.float64)]


def spread_case(rng, m, length, width):
    counts = rng.integers(-1, width - 1, m).astype(np.float64)
    counts[rng.random(m) < 0.1] = np.nan
    table = np.column_stack([awkward(rng, m), counts,
                             rng.integers(0, length, (m, width - 2)).astype(np.float64)])
    return [awkward(rng, m), table, float(length)]


def _cases():
    rng = np.random.default_rng(2612)
    for shape in [(11, 11), (11, 12), (12, 13), (10, 40), (40, 10), (37, 53), (300, 257)]:
        yield "pyramid_reduce %s" % (shape,), mexkit.pyramid_reduce, [awkward(rng, shape)]
    for shape in [(3, 3), (3, 17), (17, 3), (2, 9), (9, 2), (64, 67), (201, 130)]:
        a = awkward(rng, shape)
        a[rng.random(shape) < 0.5] = 0.5  # plateaus: ties with the neighbours
        for t in (0.0, -np.inf, np.nan):
            yield ("local_maxima_stats %s t=%s" % (shape, t), mexkit.local_maxima_stats,
                   [a, t])
    for shape in [(1, 7), (7, 1), (2, 2), (5, 33), (33, 5), (129, 70), (256, 256), (17, 4100),
                  (3, 2048), (2048, 3), (5, 3, 4), (2, 1, 3, 2), (1, 7, 3), (7, 1, 5), (3, 0, 2),
                  (300, 6, 11)]:
        yield "normalize_columns %s" % (shape,), mexkit.normalize_columns, [awkward(rng, shape)]
    for n in (1, 2, 3, 5, 8, 17, 64):
        v = awkward(rng, n)
        for mode in (1, 2, 3, 4, 0):
            yield ("pairwise_weights N=%d mode %d" % (n, mode), mexkit.pairwise_weights,
                   [v, awkward(rng, (n, n)), awkward(rng, (n, n)), mode])
    for r0, c0, sizes in [(4, 3, [(4, 3), (2, 2)]), (5, 2, [(5, 2), (0, 2), (3, 1)]),
                          (3, 3, [(3, 3), (2.5, 2.5)]), (40, 33, [(40, 33), (20, 16), (7, 31)]),
                          (64, 64, [(64, 64), (32, 32), (16, 16)])]:
        yield "pack_map_stack %dx%d %s" % (r0, c0, sizes), mexkit.pack_map_stack, \
            stack_case(rng, r0, c0, sizes)
    # Row order and storage order give different sums here (1 against 2).
    scan = np.full((5, 5), -1e17)
    scan[1, 1], scan[1, 3], scan[3, 1], scan[3, 3] = 1e16, 1.0, -1e16, 1.0
    yield "local_maxima_stats scan order", mexkit.local_maxima_stats, [scan, -2e16]
    for m, length, width in [(1, 1, 3), (50, 7, 6), (1000, 300, 6), (5000, 64, 10),
                             (3000, 5000, 3), (400, 100, 70)]:
        yield "spread_accumulate %d x %d" % (m, width), mexkit.spread_accumulate, \
            spread_case(rng, m, length, width)


CASES = list(_cases())


def _as(order, args, writeable=True):
    out = []
    for a in args:
        if isinstance(a, np.ndarray) and a.ndim >= 2:
            a = np.array(a, order=order)
            a.flags.writeable = writeable
        out.append(a)
    return out


def _results(r):
    return list(r) if isinstance(r, tuple) else [r]


@pytest.mark.parametrize("what,function,args", CASES, ids=[c[0] for c in CASES])
def test_c_order_gives_the_bits_of_fortran_order(what, function, args):
    """The same bits; a matrix result (more than one row and column) C-ordered."""
    fortran = _as("F", args)
    expected = _results(function(*fortran))
    for label, c_args in [("C order", _as("C", args)),
                          ("C order, read-only", _as("C", args, writeable=False))]:
        kept = [np.array(a, copy=True) for a in c_args]
        actual = _results(function(*c_args))
        for e, a in zip(expected, actual):
            assert_same_bits(e, a, "%s, %s" % (what, label))
            if isinstance(a, np.ndarray) and a.ndim >= 2 and not a.flags.f_contiguous:
                assert a.flags.c_contiguous, "%s, %s: a result in neither order" % (what, label)
        matrix_result = function in (mexkit.pyramid_reduce, mexkit.normalize_columns,
                                     mexkit.pairwise_weights)
        if matrix_result and min(actual[0].shape, default=0) > 1:
            assert actual[0].flags.c_contiguous, "%s, %s: not C-ordered" % (what, label)
        for before, after in zip(kept, c_args):
            if isinstance(after, np.ndarray):
                assert_same_bits(before, after,
                                 "%s, %s: an argument changed" % (what, label))
