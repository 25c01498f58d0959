"""mexkit.spread_accumulate on a C-ordered table against the same table in
Fortran order: the gateway checks and spreads a C-ordered M x W table where
it lies (M the rows of v), and falls back to its column-major copy for any
other shape. Every call must give the same bits, or the same error with the
same message, in either order; the arguments stay as they were.

Run with the package on the path:

    PYTHONPATH=build/python python3 -m pytest -q spread_accumulate/tests/test_spread_accumulate_orders.py
"""
import numpy as np
import pytest

import mexkit

NAN_BITS = [0x7FF8000000000123, 0xFFF8000000000000, 0x7FF0000000000456, 0xFFF4000000000789]


def bits(a):
    a = np.asarray(a, dtype=np.float64)
    return a.shape, np.ascontiguousarray(a).view(np.uint64).tobytes()


def values_of(rng, m):
    """Values with NaNs of several payloads, infinities, signed zeros and
    subnormals among ordinary ones."""
    v = rng.standard_normal(m) * rng.choice([1e-3, 1.0, 1e3], m)
    special = np.array([np.inf, -np.inf, 0.0, -0.0, 5e-324, -2.5e-310, 1e300])
    mask = rng.random(m) < 0.1
    v[mask] = rng.choice(special, int(mask.sum()))
    nans = rng.random(m) < 0.05
    v[nans] = np.array(NAN_BITS, dtype=np.uint64).view(np.float64)[
        rng.integers(0, len(NAN_BITS), int(nans.sum()))]
    return v


def table_of(rng, m, width, length):
    """A valid m x width table: counts below 1, NaN, infinite, fractional and
    full; positions fractional, -0.5 and repeated; unread entries NaN or far
    outside the result."""
    t = np.where(rng.random((m, width)) < 0.5, np.nan, 1e9)
    t[:, 0] = values_of(rng, m)
    most = width - 2
    counts = rng.integers(1, most + 1, m).astype(np.float64)
    kind = rng.random(m)
    counts[kind < 0.3] = most
    counts[(kind >= 0.3) & (kind < 0.4)] += 0.75  # truncates to the count before
    odd = np.array([0, -2, 0.9, np.nan, np.inf, -np.inf, 3e9, -0.0, 2.0 ** 31])
    skipped = kind > 0.9
    counts[skipped] = rng.choice(odd, int(skipped.sum()))
    t[:, 1] = counts
    for i in range(m):
        d = int(counts[i]) if np.isfinite(counts[i]) and 1 <= counts[i] < 2.0 ** 31 else 0
        for k in range(d):
            p = float(rng.integers(0, length))
            r = rng.random()
            if r < 0.1:
                p += 0.999
            elif r < 0.15 and p == 0:
                p = -0.5
            elif r < 0.3 and k > 0:
                p = t[i, k + 1]
            t[i, k + 2] = p
    return t


def orders(t):
    """The table in C order, writeable and read-only."""
    c = np.array(t, order="C")
    read_only = np.array(t, order="C")
    read_only.flags.writeable = False
    return [("C order", c), ("C order, read-only", read_only)]


def outcome(v, t, length):
    try:
        return ("result", bits(mexkit.spread_accumulate(v, t, length)))
    except mexkit.MexkitError as error:
        return ("error", type(error).__name__, error.identifier, str(error))


def expect_same_in_every_order(v, t, length, what):
    expected = outcome(v, np.asfortranarray(t), length)
    for label, table in orders(t):
        kept = np.array(table, copy=True)
        assert outcome(v, table, length) == expected, "%s, %s" % (what, label)
        assert bits(table) == bits(kept), "%s, %s: the table changed" % (what, label)
    return expected


def _valid_cases():
    rng = np.random.default_rng(3107)
    for width in range(3, 11):
        for m in (1, 4, 5, 9, 1025, 4099):
            yield "W=%d M=%d L=37" % (width, m), m, width, 37, rng.integers(1 << 30)
    for width in (3, 6, 10):
        yield "W=%d M=3000 L=300000" % width, 3000, width, 300000, rng.integers(1 << 30)
    yield "W=70 M=600 L=50", 600, 70, 50, rng.integers(1 << 30)


@pytest.mark.parametrize("what,m,width,length,seed", list(_valid_cases()),
                         ids=[c[0] for c in _valid_cases()])
def test_valid_tables_give_the_same_bits(what, m, width, length, seed):
    rng = np.random.default_rng(seed)
    v = values_of(rng, m)
    t = table_of(rng, m, width, length)
    kind, *_ = expect_same_in_every_order(v, t, length, what)
    assert kind == "result", what


def _bad_cases():
    v3 = np.array([1.0, 2.0, 3.0])
    good = np.array([[0, 1, 0, 9], [0, 2, 1, 2], [np.nan, 0, 9, 9]])

    def with_entry(i, c, x):
        t = good.copy()
        t[i, c] = x
        return t

    yield "position L", v3, with_entry(1, 3, 4.0), 4
    yield "position -1", v3, with_entry(0, 2, -1.0), 4
    yield "fractional position past the end", v3, with_entry(1, 2, 4.5), 4
    yield "NaN position", v3, with_entry(1, 3, np.nan), 4
    yield "infinite position", v3, with_entry(0, 2, -np.inf), 4
    yield "position 2**31", v3, with_entry(0, 2, 2.0 ** 31), 4
    yield "count needs a column more", v3, with_entry(1, 1, 3), 4
    yield "count far beyond the table", v3, with_entry(2, 1, 1e6), 4
    yield "length 0 with counted rows", v3, good, 0
    yield "no count column", v3, np.zeros((3, 1)), 4
    yield "no values for the counted rows", np.zeros((3, 0)), good, 4
    yield "an error in a later group of rows", np.ones(9), np.vstack(
        [np.tile([0, 2, 1, 2], (8, 1)), [[0, 2, 1, 7]]]), 4


@pytest.mark.parametrize("what,v,t,length", list(_bad_cases()),
                         ids=[c[0] for c in _bad_cases()])
def test_bad_tables_give_the_same_error(what, v, t, length):
    kind, *_ = expect_same_in_every_order(v, t, length, what)
    assert kind == "error", what


def test_other_shapes_read_the_column_major_copy():
    """A C-ordered table of more rows than v, or of three dimensions, is read
    with v's row count in Fortran order, as in every other order."""
    rng = np.random.default_rng(12)
    v = values_of(rng, 40)
    tall = table_of(rng, 43, 6, 20)
    expect_same_in_every_order(v, tall, 20, "43 x 6 table for 40 values")
    cube = table_of(rng, 40, 6, 20).reshape(40, 3, 2)
    expect_same_in_every_order(v, cube, 20, "40 x 3 x 2 table")
