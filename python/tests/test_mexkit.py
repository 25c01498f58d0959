"""mexkit against the shared cases, the worked example, and the gateways'
errors; C- and Fortran-ordered inputs; the value and the out= forms."""
import os
import subprocess
import threading

import numpy as np
import pytest

import mexkit
from mexkit import _core
from conftest import FIXTURES, assert_same_bits, bits, read_matrices
import dask_pictures


def _load_cases():
    cases = {}
    for name, value in read_matrices(FIXTURES):
        module, label, role = name.split("/")
        case = cases.setdefault((module, label), {"in": [], "out": []})
        case["in" if role.startswith("in") else "out"].append(value)
    return cases


CASES = _load_cases()


def _run(module, inputs, form):
    """The module's results as a list of arrays; form picks the value form,
    out= into the argument itself, or out= into another array."""
    if module == "localMaximaStats":
        return [np.array([[x]]) for x in mexkit.local_maxima_stats(*inputs)]
    simple = {"pyramidReduce": mexkit.pyramid_reduce, "packMapStack": mexkit.pack_map_stack,
              "spreadAccumulate": mexkit.spread_accumulate}
    if module in simple:
        return [simple[module](*inputs)]
    function, target = {"normalizeColumns": (mexkit.normalize_columns, 0),
                        "pairwiseWeights": (mexkit.pairwise_weights, 2)}[module]
    if form == "value":
        return [function(*inputs)]
    if form == "out-self":
        out = np.array(inputs[target], order="F")
        args = inputs[:target] + [out] + inputs[target + 1:]
    else:
        out = np.full(inputs[target].shape, 7.0, order="F")
        args = inputs
    result = function(*args, out=out)
    assert result is out
    return [out]


def _layout(a, layout):
    """a with the same values in another memory layout."""
    if layout == "F":
        return np.asfortranarray(a)
    if layout == "C":
        return np.ascontiguousarray(a)
    if layout == "read-only":
        a = np.array(a, order="F")
        a.flags.writeable = False
        return a
    wide = np.zeros((a.shape[0], 2 * a.shape[1]), order="F")  # every second column
    wide[:, ::2] = a
    return wide[:, ::2]


def _combinations():
    """Every case in every layout; the in-place modules also by both out= forms
    (out= into the argument itself: Fortran order only)."""
    for module, label in sorted(CASES):
        forms = ["value"]
        if module in ("normalizeColumns", "pairwiseWeights"):
            forms += ["out-self", "out-other"]
        for form in forms:
            for layout in (["F"] if form == "out-self" else ["F", "C", "strided", "read-only"]):
                yield pytest.param(module, label, form, layout,
                                   id="%s/%s-%s-%s" % (module, label, form, layout))


@pytest.mark.parametrize("module,label,form,layout", _combinations())
def test_shared_cases_bit_for_bit(module, label, form, layout):
    case = CASES[(module, label)]
    inputs = [_layout(a, layout) for a in case["in"]]
    before = [bits(a) for a in inputs]
    results = _run(module, list(inputs), form)
    assert len(results) == len(case["out"])
    for k, (expected, got) in enumerate(zip(case["out"], results)):
        # A matrix result comes in the order its module read the argument in:
        # Fortran order, or C order where a C-ordered matrix was read as it lies.
        assert got.flags.f_contiguous or (layout != "F" and got.flags.c_contiguous)
        if module == "packMapStack":
            expected = expected.reshape(-1)  # the packed column is a 1-D vector in Python
        assert_same_bits(expected, got, "%s/%s output %d" % (module, label, k + 1), any_nan=True)
    if layout != "F":
        # Exactly the bits of the Fortran-ordered call, NaNs included.
        for fortran, got in zip(_run(module, [np.asfortranarray(a) for a in inputs], form),
                                results):
            assert_same_bits(fortran, got, "%s/%s %s against F" % (module, label, layout))
    if form != "out-self":
        assert [bits(a) for a in inputs] == before, "an argument was written"


# Arguments that are not Fortran-ordered native float64 arrays but hold the
# same values: Python and NumPy scalars, 1-D arrays, the other byte order.
@pytest.mark.parametrize("convert", [
    lambda a: a.astype(a.dtype.newbyteorder()),
    lambda a: a.ravel(order="F") if a.shape[1] == 1 else a,
    lambda a: float(a[0, 0]) if a.size == 1 else a,
    lambda a: np.float64(a[0, 0]) if a.size == 1 else a,
], ids=["byte-swapped", "1-D column", "Python float", "NumPy scalar"])
@pytest.mark.parametrize("module,label", [("normalizeColumns", "help"),
                                          ("normalizeColumns", "singleRow"),
                                          ("pairwiseWeights", "mode2"),
                                          ("spreadAccumulate", "help"),
                                          ("pyramidReduce", "specials23x17")], ids="/".join)
def test_other_forms_of_the_same_values(module, label, convert):
    case = CASES[(module, label)]
    fortran = _run(module, list(case["in"]), "value")
    for got, expected in zip(_run(module, [convert(a) for a in case["in"]], "value"), fortran):
        # The bits; the shapes that 1-D arguments give are test_shapes's.
        assert_same_bits(expected.ravel(order="F"), got.ravel(order="F"), "%s/%s" % (module, label))


def test_one_dimensional_and_scalar_arguments():
    case = CASES[("spreadAccumulate", "help")]
    v, table, length = case["in"]
    assert_same_bits(case["out"][0][:, 0],
                     mexkit.spread_accumulate(v[:, 0], table, int(length[0, 0])))
    case = CASES[("localMaximaStats", "rowOrder")]
    assert mexkit.local_maxima_stats(case["in"][0], -2e16) == (0.25, 4.0, 1.0)


def test_value_forms_keep_every_dimension_of_the_argument():
    # An N-D argument: its columns are the runs of M elements; the new array
    # has the argument's own shape, as B = normalizeColumns(A) has in MATLAB.
    a = np.asfortranarray(np.arange(1.0, 25.0).reshape(3, 4, 2, order="F"))
    b = mexkit.normalize_columns(a)
    assert b.shape == (3, 4, 2)
    assert_same_bits(mexkit.normalize_columns(a.reshape(3, 8, order="F")), b.reshape(3, 8, order="F"))
    r0 = np.asfortranarray(np.full((2, 3, 2), -1.0))
    r = mexkit.pairwise_weights(np.array([1.0, 2.0]), np.ones((2, 2)), r0, 1)
    assert r.shape == (2, 3, 2)
    flat = r.ravel(order="F")
    assert_same_bits(np.array([1.0, 2.0, 1.0, 2.0]), flat[:4])
    assert_same_bits(np.full(8, -1.0), flat[4:])
    assert_same_bits(np.full((2, 3, 2), -1.0), r0)


def _worked_example_results(tmp_path):
    program = os.environ.get("MEXKIT_WORKED_EXAMPLE")
    if not program:
        pytest.skip("MEXKIT_WORKED_EXAMPLE names no worked_example program (the CMake test sets it)")
    subprocess.run([program, str(tmp_path)], check=True, stdout=subprocess.DEVNULL)
    inputs = dict(read_matrices(tmp_path / "inputs.bin"))
    return inputs, read_matrices(tmp_path / "standin_results.bin")


def test_worked_example_chain_matches_the_standin_host(tmp_path):
    inputs, expected = _worked_example_results(tmp_path)
    # The chain of the Dask example (python/examples/dask_pictures.py), the
    # same as example/mexkitExamplePipeline.m.
    got = list(dask_pictures.chain(inputs["picture"], inputs["weights"],
                                   inputs["threshold"][0, 0]).items())
    assert [name for name, _ in got] == [name for name, _ in expected]
    for (name, e), (_, g) in zip(expected, got):
        if name in ("packed", "votes"):
            g = g.reshape(-1, 1)  # 1-D vectors in Python, columns in the results file
        assert_same_bits(e, g, name)


def _tall_empty():
    # 2**31 rows and no columns: no memory, but more rows than 32-bit counts address.
    return np.empty((2 ** 31, 0), order="F")


A = np.arange(1.0, 13.0).reshape(3, 4, order="F")
V3 = np.array([1.0, 2.0, 3.0])
W3 = np.ones((3, 3), order="F")
GOOD_TABLE = np.array([[2.0, 2.0]])
SPREAD_TABLE = np.array([[np.nan, 1, 0], [np.nan, 1, 2]])

# (call, identifier, exception class): every id the gateways raise through
# the functions, and the package's own for a bad out=.
ERRORS = [
    (lambda: mexkit.pyramid_reduce(A.astype(np.longdouble)), "pyramidReduce:notRealDouble", mexkit.ArgumentTypeError),
    (lambda: mexkit.pyramid_reduce(A.astype(object)), "pyramidReduce:notRealDouble", mexkit.ArgumentTypeError),
    (lambda: mexkit.pyramid_reduce(A + 1j), "pyramidReduce:notRealDouble", mexkit.TypeError),
    (lambda: mexkit.pyramid_reduce(A > 2), "pyramidReduce:notRealDouble", mexkit.TypeError),
    (lambda: mexkit.pyramid_reduce([[1.0, 2.0], [3.0]]), "pyramidReduce:notRealDouble", mexkit.TypeError),
    (lambda: mexkit.pyramid_reduce(np.zeros((4, 4, 2))), "pyramidReduce:notMatrix", mexkit.Error),
    (lambda: mexkit.pyramid_reduce(_tall_empty()), "pyramidReduce:tooLarge", mexkit.Error),
    (lambda: mexkit.pack_map_stack(A, GOOD_TABLE.astype(np.complex64)), "packMapStack:notRealDouble", mexkit.TypeError),
    (lambda: mexkit.pack_map_stack(A, np.array([[2.0], [2.0]])), "packMapStack:tableTooNarrow", mexkit.Error),
    (lambda: mexkit.pack_map_stack(A, np.array([[2.0, np.nan]])), "packMapStack:badTable", mexkit.Error),
    (lambda: mexkit.pack_map_stack(A, np.array([[-1.0, 2.0]])), "packMapStack:badTable", mexkit.Error),
    (lambda: mexkit.pack_map_stack(A, np.array([[65536.0, 32768.0]])), "packMapStack:tooLarge", mexkit.Error),
    (lambda: mexkit.pack_map_stack(A, np.array([[4.0, 4.0]])), "packMapStack:tooShort", mexkit.Error),
    (lambda: mexkit.local_maxima_stats(A, np.array([2 ** 53 + 1], dtype=np.int64)), "localMaximaStats:notRealDouble", mexkit.TypeError),
    (lambda: mexkit.local_maxima_stats(A, "0.5"), "localMaximaStats:notRealDouble", mexkit.TypeError),
    (lambda: mexkit.local_maxima_stats(A, np.empty(0)), "localMaximaStats:emptyArgument", mexkit.Error),
    (lambda: mexkit.local_maxima_stats(np.zeros((3, 3, 3)), 0.0), "localMaximaStats:notMatrix", mexkit.Error),
    (lambda: mexkit.local_maxima_stats(_tall_empty(), 0.0), "localMaximaStats:tooLarge", mexkit.Error),
    (lambda: mexkit.normalize_columns(A.astype("datetime64[s]")), "normalizeColumns:notRealDouble", mexkit.TypeError),
    (lambda: mexkit.normalize_columns(_tall_empty()), "normalizeColumns:tooLarge", mexkit.Error),
    (lambda: mexkit.normalize_columns(A, out=np.zeros((3, 4, 1))), "normalizeColumns:badOut", mexkit.Error),
    (lambda: mexkit.normalize_columns(A, out=np.zeros((4, 3), order="F")), "normalizeColumns:badOut", mexkit.Error),
    (lambda: mexkit.normalize_columns(A, out=np.zeros((3, 4), order="F", dtype=np.float32)), "normalizeColumns:badOut", mexkit.TypeError),
    (lambda: mexkit.normalize_columns(A, out=[0.0] * 12), "normalizeColumns:badOut", mexkit.TypeError),
    (lambda: mexkit.pairwise_weights(V3, W3, np.zeros((3, 3)), np.bool_(True)), "pairwiseWeights:notRealDouble", mexkit.TypeError),
    (lambda: mexkit.pairwise_weights(V3.astype(np.complex128), W3, np.zeros((3, 3)), 1), "pairwiseWeights:notRealDouble", mexkit.TypeError),
    (lambda: mexkit.pairwise_weights(np.zeros(46341), W3, np.zeros((3, 3)), 1), "pairwiseWeights:tooLarge", mexkit.Error),
    (lambda: mexkit.pairwise_weights(V3, np.ones((2, 4)), np.zeros((3, 3)), 1), "pairwiseWeights:tooShort", mexkit.Error),
    (lambda: mexkit.pairwise_weights(V3, W3, np.zeros((2, 2)), 1), "pairwiseWeights:tooShort", mexkit.Error),
    (lambda: mexkit.pairwise_weights(np.empty((3, 0)), W3, np.zeros((3, 3)), 1), "pairwiseWeights:tooShort", mexkit.Error),
    (lambda: mexkit.pairwise_weights(V3, W3, np.zeros((3, 3)), np.empty(0)), "pairwiseWeights:emptyArgument", mexkit.Error),
    (lambda: mexkit.pairwise_weights(V3, W3, np.zeros((3, 3)), 1, out=np.zeros((3, 3))[::2]), "pairwiseWeights:badOut", mexkit.Error),
    (lambda: mexkit.pairwise_weights(V3, W3, np.zeros((3, 3)), 1, out=np.zeros((3, 3), order="F")[:, :2]), "pairwiseWeights:badOut", mexkit.Error),
    (lambda: mexkit.pairwise_weights(V3, W3, np.zeros((3, 3)), 1, out=_read_only()), "pairwiseWeights:badOut", mexkit.Error),
    (lambda: mexkit.spread_accumulate(V3, SPREAD_TABLE, "4"), "spreadAccumulate:notRealDouble", mexkit.TypeError),
    (lambda: mexkit.spread_accumulate(V3[:2], SPREAD_TABLE, np.empty(0)), "spreadAccumulate:emptyArgument", mexkit.Error),
    (lambda: mexkit.spread_accumulate(V3[:2], SPREAD_TABLE, np.nan), "spreadAccumulate:badLength", mexkit.Error),
    (lambda: mexkit.spread_accumulate(V3[:2], SPREAD_TABLE, -1), "spreadAccumulate:badLength", mexkit.Error),
    (lambda: mexkit.spread_accumulate(V3[:2], SPREAD_TABLE, 2.0 ** 31), "spreadAccumulate:badLength", mexkit.Error),
    (lambda: mexkit.spread_accumulate(V3[:2], np.zeros((2, 1)), 4), "spreadAccumulate:tooShort", mexkit.Error),
    (lambda: mexkit.spread_accumulate(V3[:2], np.array([[0.0, 3, 0, 1]]).T.reshape(2, 2), 4), "spreadAccumulate:tooShort", mexkit.Error),
    (lambda: mexkit.spread_accumulate(_tall_empty(), SPREAD_TABLE, 4), "spreadAccumulate:tooLarge", mexkit.Error),
    (lambda: mexkit.spread_accumulate(V3[:2], SPREAD_TABLE, 2), "spreadAccumulate:badPosition", mexkit.Error),
    (lambda: mexkit.spread_accumulate(V3[:2], np.array([[0, 1, -1.0], [0, 0, 0]]), 4), "spreadAccumulate:badPosition", mexkit.Error),
]


def _read_only():
    out = np.zeros((3, 3), order="F")
    out.flags.writeable = False
    return out


@pytest.mark.parametrize("call,identifier,kind", ERRORS, ids=[e[1] + "-%d" % i for i, e in enumerate(ERRORS)])
def test_errors_carry_the_gateway_identifier(call, identifier, kind):
    arguments = [A, V3, W3, GOOD_TABLE, SPREAD_TABLE]
    before = [bits(a) for a in arguments]
    with pytest.raises(kind) as raised:
        call()
    assert raised.value.identifier == identifier
    assert isinstance(raised.value, ValueError if kind is mexkit.Error else TypeError)
    message = str(raised.value)
    assert len(message) > 20 and "\n" not in message
    if kind is mexkit.TypeError:
        assert "np." in message  # the hint to convert
    assert [bits(a) for a in arguments] == before, "an argument changed"


def test_errors_leave_out_and_arguments_unchanged():
    r0 = np.arange(9.0).reshape(3, 3, order="F")
    out = np.full((3, 3), -1.0, order="F")
    keep_r0, keep_out = bits(r0), bits(out)
    with pytest.raises(mexkit.Error) as raised:
        mexkit.pairwise_weights(V3, np.ones(4), r0, 1, out=out)
    assert raised.value.identifier == "pairwiseWeights:tooShort"
    assert (bits(r0), bits(out)) == (keep_r0, keep_out)
    with pytest.raises(mexkit.Error):
        mexkit.pairwise_weights(V3, W3, r0, np.empty(0), out=r0)
    assert bits(r0) == keep_r0


# Every module's usage check, through the gateway with too few arguments.
@pytest.mark.parametrize("module", _core.modules)
def test_not_enough_inputs(module):
    with pytest.raises(_core.GatewayError) as raised:
        _core.call(_core.modules.index(module), 1, ())
    identifier, message = raised.value.args
    assert identifier == module + ":notEnoughInputs"
    assert "input argument" in message


def test_threads_give_the_same_bits():
    rng = np.random.default_rng(5)
    pictures = [rng.standard_normal((300, 200)) for _ in range(8)]
    serial = [(mexkit.pyramid_reduce(p), mexkit.local_maxima_stats(p, 0.5),
               mexkit.normalize_columns(p)) for p in pictures]
    parallel = [None] * len(pictures)

    def work(k):
        for _ in range(5):
            p = pictures[k]
            parallel[k] = (mexkit.pyramid_reduce(p), mexkit.local_maxima_stats(p, 0.5),
                           mexkit.normalize_columns(p))

    threads = [threading.Thread(target=work, args=(k,)) for k in range(len(pictures))]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    for s, p in zip(serial, parallel):
        assert_same_bits(s[0], p[0])
        assert s[1] == p[1]
        assert_same_bits(s[2], p[2])
