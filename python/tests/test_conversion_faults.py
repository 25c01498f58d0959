"""Faults the layer between NumPy and the gateways once had, each a test
that failed then: out= of a 1-D or trailing-singleton shape, empty arrays
with a dimension of 2**31 or more, a conversion that cannot get its memory
(or that copied what the gateway never reads), misaligned buffers, out=
unchecked beside a scalar argument or of the wrong kind, and a huge result
count. They use only what every version of the package has (mexkit.Error,
identifier, _core.call)."""
import os
import subprocess
import sys
import textwrap

import numpy as np
import pytest

import mexkit
from mexkit import _core
from conftest import ROOT, assert_same_bits, bits, misaligned

V = np.array([1.0, 2.0, 3.0])


def test_out_of_one_dimension_or_trailing_ones():
    a = np.array([1.0, 2.0, 5.0])
    out = np.empty(3)
    mexkit.normalize_columns(a, out=out)
    assert bits(out) == bits(np.array([0.125, 0.25, 0.625]))
    b = np.ones((3, 4, 1))
    out = np.empty((3, 4, 1))
    mexkit.normalize_columns(b, out=out)
    assert (out == 1.0 / 3.0).all()


# (Rows of 2**31 or more, or columns as the product of the dimensions past
# the first, are refused whatever the size: the tooLarge cases elsewhere.)
@pytest.mark.parametrize("shape", [(0, 0, 2 ** 31), (0, 0, 2 ** 32), (0, 2 ** 31, 0, 3),
                                   (7, 0, 2 ** 33), (0, 0, 2 ** 40, 1)])
def test_empty_arrays_with_huge_dimensions_keep_them(shape):
    a = np.zeros(shape)  # no memory: one dimension is 0
    assert mexkit.normalize_columns(a).shape == shape
    assert mexkit.pairwise_weights(np.zeros(0), np.zeros(0), a, 1).shape == shape
    out = np.zeros(shape)
    assert mexkit.normalize_columns(a, out=out) is out


def _in_limited_memory(code, limit=3 * 2 ** 30):
    """Runs code in a Python limited to limit bytes of address space; its
    last line of output. Linux only (RLIMIT_AS)."""
    if not sys.platform.startswith("linux"):
        pytest.skip("an address-space limit is a Linux check here")
    if "libasan" in os.environ.get("LD_PRELOAD", ""):
        pytest.skip("an address-space limit leaves no room for ASan's shadow memory")
    script = textwrap.dedent("""
        import resource, sys
        resource.setrlimit(resource.RLIMIT_AS, (%d, %d))
        import numpy as np, mexkit
        from mexkit import _core
    """ % (limit, limit)) + textwrap.dedent(code)
    done = subprocess.run([sys.executable, "-c", script], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, timeout=120, cwd=ROOT)
    assert done.returncode == 0, done.stdout
    return done.stdout.strip().splitlines()[-1]


def test_a_conversion_that_cannot_get_memory_raises_memory_error():
    # 2**31 elements: refused by the size check before any copy; 2**29 (4 GiB
    # of float64 from one broadcast element): the copy fails cleanly, and so
    # does a result too large for the memory.
    assert _in_limited_memory("""
        try:
            mexkit.pyramid_reduce(np.broadcast_to(0.0, (2 ** 31, 1)))
        except mexkit.Error as e:
            first = e.identifier
        try:
            mexkit.local_maxima_stats(np.broadcast_to(np.float32(1), (2 ** 15, 2 ** 14)), 0.0)
        except MemoryError as e:
            copy = "copy" in str(e)
        try:
            mexkit.normalize_columns(np.broadcast_to(1.0, (2 ** 15, 2 ** 14)))
        except MemoryError as e:
            print(first, copy, "result" in str(e))
    """) == "pyramidReduce:tooLarge True True"


def test_only_what_the_gateway_reads_is_converted():
    # w is 60000 x 60000 (28.8 GB as float64) and read as 3 x 3; t and
    # length are read at their first element.
    assert _in_limited_memory("""
        huge = np.broadcast_to(2.0, (60000, 60000))
        r = mexkit.pairwise_weights(np.ones(3), huge, np.zeros((3, 3)), 1)
        stats = mexkit.local_maxima_stats(np.ones((4, 4)), huge)
        s = mexkit.spread_accumulate(np.ones(2), np.zeros((2, 2)), np.broadcast_to(np.int64(5), (10 ** 5, 10 ** 5)))
        print(r.tolist() == [[2.0] * 3] * 3, stats, s.shape)
    """) == "True (0.0, 0.0, 0.0) (5,)"


def test_misaligned_arguments_and_out():
    # Read through a copy (never by an aligned load from the odd address):
    # the same bits, the argument unchanged; out= an odd-address array too.
    a = np.random.default_rng(4).standard_normal((40, 30))
    a[3, 4], a[5, 6], a[7, 8] = np.nan, np.inf, 5e-324
    odd = misaligned(a)
    for function in (mexkit.pyramid_reduce, mexkit.normalize_columns):
        assert_same_bits(function(a), function(odd))
    assert mexkit.local_maxima_stats(odd, 0.0) == mexkit.local_maxima_stats(a, 0.0)
    expected = mexkit.normalize_columns(a)
    mexkit.normalize_columns(odd, out=odd)
    assert_same_bits(expected, np.array(odd))


def test_a_huge_result_count_is_refused_before_anything_is_made():
    assert _in_limited_memory("""
        try:
            _core.call(0, 2 ** 31 - 1, (np.ones((2, 2)),))
        except _core.GatewayError as e:
            print(e.args[0])
    """) == "mexkit:tooManyOutputs"
    with pytest.raises(_core.GatewayError):
        _core.call(0, -1, (np.ones((2, 2)),))




def _read_only(shape):
    out = np.zeros(shape)
    out.flags.writeable = False
    return out


# out= checked in every form, with the module's own badOut.
UNCHECKED_OUT = [
    ("scalar argument", lambda: mexkit.normalize_columns(2.0, out=np.zeros((3, 3))),
     "normalizeColumns"),
    ("scalar r0", lambda: mexkit.pairwise_weights(1.0, 1.0, 0.0, 1, out=np.zeros((2, 2))),
     "pairwiseWeights"),
    ("read-only", lambda: mexkit.normalize_columns(np.ones((3, 4)), out=_read_only((3, 4))),
     "normalizeColumns"),
    ("int64", lambda: mexkit.normalize_columns(np.ones((3, 4)), out=np.zeros((3, 4), np.int64)),
     "normalizeColumns"),
    ("list", lambda: mexkit.pairwise_weights(V, np.ones((3, 3)), np.zeros((3, 3)), 1,
                                             out=[0.0] * 9), "pairwiseWeights"),
]


@pytest.mark.parametrize("what,call,module", UNCHECKED_OUT, ids=[u[0] for u in UNCHECKED_OUT])
def test_out_is_checked_in_every_form(what, call, module):
    with pytest.raises((ValueError, TypeError)) as raised:
        call()
    assert getattr(raised.value, "identifier", None) == module + ":badOut", what
