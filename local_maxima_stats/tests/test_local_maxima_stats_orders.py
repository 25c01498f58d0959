"""mexkit.local_maxima_stats on C-ordered matrices (read where they lie,
scanned row by row in memory order) against the same values in Fortran
order: the same count and the same bits of the mean and the sum. Run with
the package on the path:

    PYTHONPATH=build/python python3 -m pytest -q local_maxima_stats/tests/test_local_maxima_stats_orders.py
"""
import numpy as np
import pytest

import mexkit

SPECIAL = np.array([np.nan, -np.nan, np.inf, -np.inf, 0.0, -0.0, 5e-324, -2.5e-310,
                    2.2250738585072014e-308, 1e300, -1e300, 1.0, -1.0])
THRESHOLDS = (0.0, -0.0, 0.5, -np.inf, np.inf, np.nan, 5e-324)


def awkward(rng, shape):
    """Random values with a share of every special value, NaN payloads and
    plateaus (ties with the neighbours)."""
    a = rng.standard_normal(shape) * rng.choice([1e-3, 1.0, 1e3], shape)
    a[rng.random(shape) < 0.3] = 0.5
    mask = rng.random(shape) < 0.15
    a[mask] = rng.choice(SPECIAL, int(mask.sum()))
    payload = rng.random(shape) < 0.03
    a.reshape(-1).view(np.uint64)[payload.reshape(-1)] = \
        np.uint64(0xfff8000000000000) | rng.integers(1, 1000, int(payload.sum())).astype(np.uint64)
    return a


def bits(results):
    return [np.float64(x).tobytes() for x in results]


def check_orders(a, t):
    expected = bits(mexkit.local_maxima_stats(np.asfortranarray(a), t))
    c_order = np.ascontiguousarray(a)
    assert bits(mexkit.local_maxima_stats(c_order, t)) == expected, (a.shape, t)
    c_order.flags.writeable = False
    assert bits(mexkit.local_maxima_stats(c_order, t)) == expected, (a.shape, t, "read-only")


def test_the_sum_follows_the_rows_not_the_memory():
    # Down the columns the four maxima would sum to 2; row by row to 1.
    a = np.full((5, 5), -1e17)
    a[1, 1], a[1, 3], a[3, 1], a[3, 3] = 1e16, 1.0, -1e16, 1.0
    for order in "CF":
        got = mexkit.local_maxima_stats(np.array(a, order=order), -2e16)
        assert bits(got) == bits((0.25, 4.0, 1.0)), order
        # The transpose has the same maxima with its rows in the other order:
        # 1e16 + (-1e16) + 1 + 1.
        got = mexkit.local_maxima_stats(np.array(a.T, order=order), -2e16)
        assert bits(got) == bits((0.5, 4.0, 2.0)), order


@pytest.mark.parametrize("rows", [1, 2, 3, 4, 5, 8, 13])
def test_small_shapes_every_threshold(rows):
    rng = np.random.default_rng(rows)
    # Interior widths 0 .. 14 and around 32 and 64 columns.
    for cols in list(range(1, 17)) + [33, 34, 35, 66, 67, 70]:
        a = awkward(rng, (rows, cols))
        for t in THRESHOLDS:
            check_orders(a, t)


@pytest.mark.parametrize("shape", [(3, 4097), (4, 4098), (3, 4100), (5, 8195), (300, 257),
                                   (257, 300), (640, 480)])
def test_wide_and_larger_arrays(shape):
    rng = np.random.default_rng(shape[0] * shape[1])
    a = awkward(rng, shape)
    for t in (0.0, -np.inf, np.nan):
        check_orders(a, t)
    # Few maxima: a smooth picture with a little noise, and none at all.
    r, c = np.mgrid[0:shape[0], 0:shape[1]]
    picture = np.sin(r / 37.0) * np.cos(c / 29.0) + 0.05 * rng.standard_normal(shape)
    for t in (0.5, 10.0):
        check_orders(picture, t)


def test_views_and_a_c_ordered_threshold():
    rng = np.random.default_rng(7)
    a = awkward(rng, (60, 90))
    for view in (a[::2, ::3], a[:, 5:70], a.T, a[10:50, 20:80]):
        expected = bits(mexkit.local_maxima_stats(np.asfortranarray(view), 0.0))
        assert bits(mexkit.local_maxima_stats(view, 0.0)) == expected
    # The threshold is element 0 of its argument, in either order.
    t = np.array([[0.25, 9.0], [-9.0, 3.0]])
    for order in "CF":
        check_orders(a, np.array(t, order=order))
