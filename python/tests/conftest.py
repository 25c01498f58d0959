"""Shared helpers of the Python tests: the repository's results-file format
and bit-for-bit comparison."""
import os
import struct
import sys

import numpy as np

ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
FIXTURES = os.path.join(ROOT, "tests", "fixtures", "cases.bin")
# The examples (python/examples) are imported by the tests, and by the Dask
# test's worker processes, which start with this process's sys.path.
EXAMPLES = os.path.join(ROOT, "python", "examples")
if EXAMPLES not in sys.path:
    sys.path.insert(0, EXAMPLES)


def read_matrices(path):
    """[(name, F-ordered float64 array)] of a results file: per record uint32
    name length, name, uint64 rows, uint64 columns, the doubles in column
    order, all little-endian."""
    with open(path, "rb") as f:
        data = f.read()
    records, at = [], 0
    while at < len(data):
        (length,) = struct.unpack_from("<I", data, at)
        at += 4
        name = data[at:at + length].decode()
        at += length
        rows, cols = struct.unpack_from("<QQ", data, at)
        at += 16
        values = np.frombuffer(data, dtype="<f8", count=rows * cols, offset=at)
        at += 8 * rows * cols
        records.append((name, np.array(values.reshape((rows, cols), order="F"),
                                       dtype=np.float64, order="F")))
    return records


def bits(a):
    """The bit patterns of a float64 array or number, with its shape."""
    a = np.asarray(a, dtype=np.float64)
    return a.shape, np.ascontiguousarray(a).view(np.uint64).tobytes()


def assert_same_bits(expected, actual, what="", any_nan=False):
    """The same shape and bits; with any_nan, any NaN matches any NaN (for
    results written on another processor: x86-64 makes the negative default
    NaN, arm64 the positive one)."""
    assert np.asarray(actual).dtype == np.float64, what
    if any_nan:
        expected = np.array(expected, dtype=np.float64)
        both = np.isnan(expected) & np.isnan(actual)
        expected[both] = np.asarray(actual)[both]
    e_shape, e_bits = bits(expected)
    a_shape, a_bits = bits(actual)
    assert a_shape == e_shape, "%s: shape %s, expected %s" % (what, a_shape, e_shape)
    if a_bits != e_bits:
        e = np.asarray(expected, dtype=np.float64).ravel(order="F")
        a = np.asarray(actual, dtype=np.float64).ravel(order="F")
        first = int(np.nonzero(e.view(np.uint64) != a.view(np.uint64))[0][0])
        raise AssertionError("%s: element %d (Fortran order) is %r, expected %r"
                             % (what, first, a[first], e[first]))


def misaligned(a):
    """The same values in a buffer one byte off the alignment of float64."""
    raw = np.zeros(a.size * 8 + 1, dtype=np.uint8)
    out = raw[1:].view(np.float64).reshape(a.shape, order="F")
    out[...] = a
    assert not out.flags.aligned
    return out
