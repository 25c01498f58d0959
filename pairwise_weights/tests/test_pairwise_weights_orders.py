"""mexkit.pairwise_weights (value form) on every mix of memory orders and
shapes of w and r0: the bits of the all-Fortran call, and a C-ordered result
exactly where the gateway reads both where they lie (both C-ordered and
N x N). Run with the package on the path:

    PYTHONPATH=build/python python3 -m pytest -q pairwise_weights/tests/test_pairwise_weights_orders.py
"""
import numpy as np
import pytest

import mexkit

SPECIAL = np.array([np.nan, -np.nan, np.inf, -np.inf, 0.0, -0.0, 5e-324, -2.5e-310,
                    2.2250738585072014e-308, 1e300, 1.0, -1.0])


def awkward(rng, shape, positive=False):
    """Random values with a share of every special value (and NaN payloads)."""
    a = rng.standard_normal(shape) * rng.choice([1e-3, 1.0, 1e3], shape)
    if positive:
        a = np.abs(a)
    mask = rng.random(shape) < 0.2
    a[mask] = rng.choice(SPECIAL, int(mask.sum()))
    payload = rng.random(shape) < 0.03
    a.reshape(-1).view(np.uint64)[payload.reshape(-1)] = \
        np.uint64(0x7ff8000000000000) | rng.integers(1, 1000, int(payload.sum())).astype(np.uint64)
    return a


def same_bits(expected, actual):
    return (expected.shape == actual.shape and
            np.array_equal(np.ascontiguousarray(expected).view(np.uint64),
                           np.ascontiguousarray(actual).view(np.uint64)))


def fortran_result(v, w, r0, mode):
    args = [np.asfortranarray(a) if isinstance(a, np.ndarray) and a.ndim > 1 else a
            for a in (v, w, r0)]
    return mexkit.pairwise_weights(*args, mode)


MODES = (1, 2, 3, 4, 0, 5, -1, np.nan)


@pytest.mark.parametrize("n", [1, 2, 3, 4, 5, 7, 8, 9, 16, 17, 33, 130])
@pytest.mark.parametrize("w_order", ["C", "F"])
@pytest.mark.parametrize("r0_order", ["C", "F"])
def test_every_order_of_square_arguments(n, w_order, r0_order):
    rng = np.random.default_rng(1000 * n + 2 * (w_order == "C") + (r0_order == "C"))
    for positive in (False, True):
        v = awkward(rng, n, positive)
        w = np.array(awkward(rng, (n, n)), order=w_order)
        r0 = np.array(awkward(rng, (n, n)), order=r0_order)
        for mode in MODES:
            expected = fortran_result(v, w, r0, mode)
            for vv in (v, v.reshape(n, 1)):
                actual = mexkit.pairwise_weights(vv, w, r0, mode)
                assert same_bits(expected, actual), (n, w_order, r0_order, mode, positive)
                if n > 1:
                    # Both C-ordered: read where they lie, the result C-ordered.
                    assert actual.flags.c_contiguous == (w_order == r0_order == "C")


def test_arguments_that_the_row_major_form_leaves_to_the_column_major_one():
    """Shapes other than N x N, views, the same array passed twice, read-only
    arrays: the bits of the Fortran-ordered call in every case."""
    rng = np.random.default_rng(7)
    n = 9
    v = awkward(rng, n)
    square = awkward(rng, (n, n))
    cases = {
        "r0 with a tail": (square, awkward(rng, (n, n + 2))),
        "w with a tail": (awkward(rng, (n, n + 1)), square.copy()),
        "w and r0 with tails": (awkward(rng, (n + 1, n)), awkward(rng, (n, n + 3))),
        "r0 of three dimensions": (square, awkward(rng, (n, n, 2))),
        "w a strided view": (awkward(rng, (2 * n, 2 * n))[::2, ::2], square.copy()),
        "r0 a strided view": (square, awkward(rng, (n, 2 * n))[:, ::2]),
        "w a transposed view": (awkward(rng, (n, n)).T, square.copy()),
        "w is r0": (square, square),
    }
    for name, (w, r0) in cases.items():
        for mode in MODES:
            kept_w, kept_r0 = w.copy(), r0.copy()
            expected = fortran_result(v, w, r0, mode)
            actual = mexkit.pairwise_weights(v, w, r0, mode)
            assert same_bits(expected, actual), (name, mode)
            assert same_bits(kept_w, w) and same_bits(kept_r0, r0), (name, mode)
    readonly_w, readonly_r0 = square.copy(), awkward(rng, (n, n))
    readonly_w.flags.writeable = readonly_r0.flags.writeable = False
    for mode in MODES:
        assert same_bits(fortran_result(v, readonly_w, readonly_r0, mode),
                         mexkit.pairwise_weights(v, readonly_w, readonly_r0, mode)), mode


def test_a_mode_that_writes_nothing_gives_r0_in_its_order():
    r0 = np.arange(12.0).reshape(3, 4)[:, :3].copy()
    for mode in (0, 5, 0.5, np.nan, np.inf):
        r = mexkit.pairwise_weights([1.0, 2.0, 3.0], np.ones((3, 3)), r0, mode)
        assert same_bits(r0, r) and r.flags.c_contiguous, mode


def test_out_receives_the_row_major_result():
    rng = np.random.default_rng(11)
    n = 12
    v, w, r0 = awkward(rng, n, True), awkward(rng, (n, n)), awkward(rng, (n, n))
    for order in ("C", "F"):
        out = np.zeros((n, n), order=order)
        for mode in (1, 3):
            r = mexkit.pairwise_weights(v, w, r0, mode, out=out)
            assert r is out
            assert same_bits(fortran_result(v, w, r0, mode), out), (order, mode)
