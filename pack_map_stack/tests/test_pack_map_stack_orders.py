"""mexkit.pack_map_stack on C-ordered stacks against the same stacks in
Fortran order and against the offset rule (map k's element (i, j) at
k*S + j*R0 + i of the stack in Fortran order): the same bits, both for
stacks read where they lie (R0 x C0 x L, every map inside its slice) and
for those that go through the column-major copy (other shapes, maps that
reach past their slice).

Run with the package built: PYTHONPATH=build/python python3 -m pytest
pack_map_stack/tests/test_pack_map_stack_orders.py"""
import numpy as np
import pytest

import mexkit


def awkward(rng, shape):
    a = rng.standard_normal(shape) * rng.choice([1e-3, 1.0, 1e3], shape)
    special = np.array([np.nan, -np.nan, np.inf, -np.inf, 0.0, -0.0, 5e-324, -2.5e-310,
                        1e300, -1e300])
    mask = rng.random(shape) < 0.2
    a[mask] = rng.choice(special, int(mask.sum()))
    # NaNs of several payloads.
    bits = a.view(np.uint64)
    nan = np.isnan(a)
    bits[nan] = (bits[nan] & ~np.uint64(0xffff)) | rng.integers(1, 0xffff, int(nan.sum()),
                                                                  dtype=np.uint64)
    return a


def offset_rule(stack, sizes):
    flat = np.asarray(stack).ravel(order="F")
    r0, c0 = int(sizes[0][0]), int(sizes[0][1])
    out = []
    for k, (r, c) in enumerate(sizes):
        r, c = int(r), int(c)
        for j in range(max(c, 0) if r > 0 else 0):
            start = k * r0 * c0 + j * r0
            out.append(flat[start:start + r])
    values = np.concatenate(out) if out else np.zeros(0)
    length = sum(int(r * c) for r, c in sizes)
    return np.concatenate([values, np.zeros(length - values.size)])


def same_bits(a, b):
    a, b = np.asarray(a, dtype=np.float64), np.asarray(b, dtype=np.float64)
    return a.shape == b.shape and np.array_equal(a.view(np.uint64), b.view(np.uint64))


def _cases():
    rng = np.random.default_rng(31)
    # Read where they lie: (shape of the stack, sizes).
    yield "one slice per map", (9, 7, 3), [(9, 7), (4, 7), (9, 1)]
    yield "spare slices", (16, 5, 6), [(16, 5), (8, 5), (0, 3)]
    yield "one map as a matrix", (17, 9), [(17, 9)]
    yield "fractional and empty maps", (12, 10, 4), [(12, 10), (3.5, 9.5), (0.5, 10), (11, 0)]
    yield "band edges", (33, 31, 3), [(33, 31), (32, 30), (31, 1)]
    yield "large, streamed", (808, 800, 4), [(808, 800), (405, 400), (200, 200), (807.5, 3)]
    yield "a trailing dimension of 1", (5, 4, 2, 1), [(5, 4), (2, 2)]
    # Through the column-major copy.
    yield "blocks side by side in a matrix", (4, 6), [(4, 3), (2, 2)]
    yield "maps first", (2, 4, 3), [(4, 3), (2, 2)]
    yield "a map taller than the first", (2, 3, 2), [(2, 3), (3, 2)]
    yield "a map wider than the first", (2, 2, 3), [(2, 2), (2, 3)]
    yield "fewer slices than maps", (3, 3, 2), [(3, 3), (1, 1), (0, 0)]
    yield "four dimensions", (5, 4, 1, 2), [(5, 4), (2, 2)]
    del rng


CASES = list(_cases())


@pytest.mark.parametrize("what,shape,sizes", CASES, ids=[c[0] for c in CASES])
def test_c_order_packs_the_bits_of_fortran_order(what, shape, sizes):
    rng = np.random.default_rng(abs(hash(what)) % 2**32)
    values = awkward(rng, shape)
    table = np.array(sizes, dtype=np.float64)
    expected = offset_rule(np.asfortranarray(values), sizes)
    fortran = mexkit.pack_map_stack(np.asfortranarray(values), np.asfortranarray(table))
    assert same_bits(expected, fortran), what
    for writeable in (True, False):
        stack = np.ascontiguousarray(values)
        stack.flags.writeable = writeable
        kept = stack.copy()
        for sizes_order in ("C", "F"):
            actual = mexkit.pack_map_stack(stack, np.array(table, order=sizes_order))
            assert same_bits(expected, actual), (what, writeable, sizes_order)
        assert same_bits(kept, stack), what


def test_a_sliced_stack_is_packed_by_its_values():
    rng = np.random.default_rng(5)
    base = awkward(rng, (10, 9, 6))
    stack = base[:, :, ::2]  # neither C- nor Fortran-contiguous
    sizes = [(10, 9), (5, 4), (10, 9)]
    expected = offset_rule(np.asfortranarray(stack), sizes)
    assert same_bits(expected, mexkit.pack_map_stack(stack, sizes))
