"""mexkit as a NumPy user meets it: the array-likes every argument takes or
refuses, the shapes of the results, out= of every layout and overlapping
its arguments, the exceptions (their classes, pickling, a process pool), and
the package's version, documentation and types."""
import concurrent.futures
import pickle
import subprocess
import sys

import numpy as np
import pytest

import mexkit
from mexkit import _core
from conftest import ROOT, assert_same_bits, bits, misaligned

# ---------------------------------------------------------------------------
# One valid call per function, on small non-negative whole numbers (so that
# every integer type and float16 hold them), with the argument names.

_RNG = np.random.default_rng(25)
_PICTURE = np.asfortranarray(_RNG.integers(0, 100, (13, 12)).astype(np.float64))
_STACK = np.asfortranarray(_RNG.integers(0, 100, (3, 3, 2)).astype(np.float64))

CALLS = {
    "pyramid_reduce": (mexkit.pyramid_reduce, [_PICTURE]),
    "pack_map_stack": (mexkit.pack_map_stack, [_STACK, np.array([[2.0, 2.0], [1.0, 3.0]])]),
    "local_maxima_stats": (mexkit.local_maxima_stats, [_PICTURE, np.array(50.0)]),
    "normalize_columns": (mexkit.normalize_columns, [_PICTURE + 1]),
    "pairwise_weights": (mexkit.pairwise_weights,
                         [np.array([1.0, 2.0, 7.0]), np.asfortranarray(_PICTURE[:3, :3]),
                          np.zeros((3, 3)), np.array(2.0)]),
    "spread_accumulate": (mexkit.spread_accumulate,
                          [np.array([6.0, 1.0]), np.array([[0, 2, 0, 2], [0, 1, 1, 0.0]]),
                           np.array(3.0)]),
}


def _result_bits(result):
    if isinstance(result, tuple):
        return [bits(np.array(x)) for x in result]
    return [bits(result)]


def _negative_strides(a):
    flipped = np.array(a[(slice(None, None, -1),) * a.ndim], order="C")
    return flipped[(slice(None, None, -1),) * a.ndim]


# (name, conversion): forms of the same values every argument accepts.
ACCEPTED = [
    ("list", lambda a: a.tolist()),
    ("tuple of rows", lambda a: tuple(a.tolist()) if a.ndim else a.tolist()),
    ("C order", np.ascontiguousarray),
    ("negative strides", _negative_strides),
    ("every second element", lambda a: np.repeat(a, 2, axis=-1)[..., ::2] if a.ndim else a),
    ("byte-swapped", lambda a: a.astype(a.dtype.newbyteorder())),
    ("misaligned", misaligned),
    ("read-only", lambda a: np.lib.stride_tricks.as_strided(a, writeable=False)),
    ("np.matrix", lambda a: np.asmatrix(a) if a.ndim == 2 else a),
] + [(str(np.dtype(t)), lambda a, t=t: a.astype(t))
     for t in (np.float32, np.float16, np.int8, np.int16, np.int32, np.int64,
               np.uint8, np.uint16, np.uint32, np.uint64)]

# Scalars: Python and NumPy numbers and 0-d arrays, as t, mode and length.
SCALARS = [("Python int", int), ("Python float", float), ("np.int64", np.int64),
           ("np.uint8", np.uint8), ("np.float32", np.float32), ("0-d int32", lambda x: np.array(x, dtype=np.int32))]


def _positions():
    for name, (function, args) in CALLS.items():
        for position in range(len(args)):
            yield name, position


@pytest.mark.filterwarnings("ignore:the matrix subclass:PendingDeprecationWarning")
@pytest.mark.parametrize("form,convert", ACCEPTED, ids=[a[0] for a in ACCEPTED])
@pytest.mark.parametrize("name,position", list(_positions()),
                         ids=["%s-%d" % p for p in _positions()])
def test_array_likes_give_the_bits_of_float64(name, position, form, convert):
    function, args = CALLS[name]
    expected = _result_bits(function(*args))
    changed = list(args)
    changed[position] = convert(args[position])
    keep = bits(np.asarray(changed[position], dtype=np.float64))
    assert _result_bits(function(*changed)) == expected
    assert bits(np.asarray(changed[position], dtype=np.float64)) == keep, "an argument changed"


@pytest.mark.parametrize("form,convert", SCALARS, ids=[s[0] for s in SCALARS])
@pytest.mark.parametrize("name,position", [("local_maxima_stats", 1), ("pairwise_weights", 3),
                                           ("spread_accumulate", 2)],
                         ids=["t", "mode", "length"])
def test_scalar_arguments(name, position, form, convert):
    function, args = CALLS[name]
    changed = list(args)
    changed[position] = convert(args[position].item())
    assert _result_bits(function(*changed)) == _result_bits(function(*args))


# (name, value of the same shape or a scalar): refused with the argument-type
# error, the gateway's identifier and a NumPy hint.
REFUSED = [
    ("complex", lambda a: a + 0j),
    ("complex64", lambda a: a.astype(np.complex64)),
    ("bool", lambda a: a > 1),
    ("object", lambda a: a.astype(object)),
    ("str", lambda a: a.astype(str)),
    ("bytes", lambda a: a.astype(bytes)),
    ("datetime64", lambda a: a.astype("datetime64[s]")),
    ("timedelta64", lambda a: a.astype("timedelta64[s]")),
    ("longdouble", lambda a: a.astype(np.longdouble)),
    ("int64 beyond 2**53", lambda a: a.astype(np.int64) + (2 ** 53 + 1)),
    ("int64 below -2**53", lambda a: a.astype(np.int64) - (2 ** 53 + 101)),
    ("uint64 2**63", lambda a: a.astype(np.uint64) + np.uint64(2 ** 63)),
    ("Python ints 2**60", lambda a: np.full(a.shape, 2 ** 60, dtype=object).tolist()),
    ("Python int 2**70", lambda a: 2 ** 70),
    ("masked", lambda a: np.ma.masked_array(a, mask=np.zeros(a.shape, bool))),
    ("ragged list", lambda a: [[1.0, 2.0], [3.0]]),
    ("None", lambda a: None),
    ("str scalar", lambda a: "1.5"),
]


@pytest.mark.parametrize("form,convert", REFUSED, ids=[r[0] for r in REFUSED])
@pytest.mark.parametrize("name,position", list(_positions()),
                         ids=["%s-%d" % p for p in _positions()])
def test_refused_array_likes(name, position, form, convert):
    function, args = CALLS[name]
    changed = list(args)
    changed[position] = convert(args[position])
    with pytest.raises(mexkit.ArgumentTypeError) as raised:
        function(*changed)
    error = raised.value
    assert isinstance(error, TypeError) and isinstance(error, mexkit.MexkitError)
    assert error.identifier.endswith(":notRealDouble")
    assert "np." in str(error)


def test_masked_arrays_are_refused_not_unmasked():
    a = np.ma.masked_array([[1.0, 2.0], [3.0, 4.0]], mask=[[False, True], [False, False]])
    with pytest.raises(mexkit.ArgumentTypeError, match="masked"):
        mexkit.normalize_columns(a)


# ---------------------------------------------------------------------------
# Shapes: (call, expected shape). The value form and out= agree (checked for
# the in-place modules below).

V = np.array([1.0, 2.0, 3.0])
SHAPES = [
    (lambda: mexkit.pyramid_reduce(np.ones((24, 22))), (12, 11)),
    (lambda: mexkit.pyramid_reduce(np.ones((5, 7))), (5, 7)),
    (lambda: mexkit.pyramid_reduce(np.ones(30)), (30,)),
    (lambda: mexkit.pyramid_reduce(2.0), ()),
    (lambda: mexkit.pyramid_reduce(np.ones((24, 22, 1))), (12, 11, 1)),
    (lambda: mexkit.pyramid_reduce(np.ones((24, 22, 1, 1))), (12, 11, 1, 1)),
    (lambda: mexkit.pyramid_reduce(np.ones((0, 4))), (0, 4)),
    (lambda: mexkit.pack_map_stack(np.ones((2, 2, 2)), [[2, 2], [1, 1]]), (5,)),
    (lambda: mexkit.pack_map_stack(np.ones(4), np.zeros((0, 2))), (0,)),
    (lambda: mexkit.normalize_columns(V), (3,)),
    (lambda: mexkit.normalize_columns(3.0), ()),
    (lambda: mexkit.normalize_columns(np.ones((3, 4, 1))), (3, 4, 1)),
    (lambda: mexkit.normalize_columns(np.ones((3, 1, 2, 1))), (3, 1, 2, 1)),
    (lambda: mexkit.normalize_columns(np.ones((1, 3))), (1, 3)),
    (lambda: mexkit.normalize_columns(np.ones((0, 3, 2))), (0, 3, 2)),
    (lambda: mexkit.pairwise_weights(V, np.ones((3, 3)), np.zeros(9), 1), (9,)),
    (lambda: mexkit.pairwise_weights(V, np.ones((3, 3)), np.zeros((3, 3, 1)), 1), (3, 3, 1)),
    (lambda: mexkit.pairwise_weights(V, np.ones((3, 3)), np.zeros((9, 1, 2)), 1), (9, 1, 2)),
    (lambda: mexkit.spread_accumulate(V, np.zeros((3, 2)), 4), (4,)),
    (lambda: mexkit.spread_accumulate(V.reshape(3, 1), np.zeros((3, 2)), 4), (4, 1)),
    (lambda: mexkit.spread_accumulate(1.0, np.zeros((1, 2)), 2), (2,)),
    (lambda: mexkit.spread_accumulate(V, np.zeros((3, 2)), 0), (0,)),
]


@pytest.mark.parametrize("call,shape", SHAPES, ids=[str(s[1]) + "-%d" % i for i, s in enumerate(SHAPES)])
def test_shapes(call, shape):
    result = call()
    assert result.shape == shape and result.dtype == np.float64


@pytest.mark.parametrize("shape", [(3,), (), (3, 4, 1), (2, 1, 3, 1), (1, 5), (0, 2, 1)])
def test_out_and_value_form_agree_on_shape(shape):
    a = np.arange(1.0, 1.0 + np.prod(shape, dtype=int)).reshape(shape)
    value = mexkit.normalize_columns(a)
    out = np.full(shape, 9.0)
    assert mexkit.normalize_columns(a, out=out) is out
    assert value.shape == shape and bits(out) == bits(value)
    r0 = np.zeros((9,) + tuple(d or 1 for d in shape))
    v = np.array([2.0, 3.0, 5.0])
    value = mexkit.pairwise_weights(v, np.ones(9), r0, 2)
    out = np.full(r0.shape, 9.0)
    mexkit.pairwise_weights(v, np.ones(9), r0, 2, out=out)
    assert value.shape == r0.shape and bits(out) == bits(value)


# ---------------------------------------------------------------------------
# out=: any writeable float64 array of the result's shape.

def _out_layouts(shape):
    yield "C", np.full(shape, 7.0, order="C")
    yield "F", np.full(shape, 7.0, order="F")
    wide = np.full(shape[:-1] + (2 * shape[-1],), 7.0)
    yield "strided", wide[..., ::2]
    yield "transposed", np.full(shape[::-1], 7.0).T
    yield "byte-swapped", np.full(shape, 7.0, dtype=">f8")
    yield "misaligned", misaligned(np.full(shape, 7.0))


def _in_place_calls():
    a = np.asfortranarray(_RNG.standard_normal((5, 4)))
    v = np.array([1.0, -2.0, 0.5, 4.0, 3.0])
    w = np.asfortranarray(_RNG.standard_normal((5, 5)))
    r0 = np.asfortranarray(_RNG.standard_normal((5, 6)))
    return [("normalize_columns", mexkit.normalize_columns, [a], 0),
            ("pairwise_weights", mexkit.pairwise_weights, [v, w, r0, 4.0], 2)]


@pytest.mark.parametrize("name,function,args,target", _in_place_calls(),
                         ids=[c[0] for c in _in_place_calls()])
def test_out_in_every_layout(name, function, args, target):
    expected = function(*args)
    keep = [bits(a) for a in args]
    for layout, out in _out_layouts(args[target].shape):
        assert function(*args, out=out) is out
        assert_same_bits(expected, np.array(out, dtype=np.float64), "%s out %s" % (name, layout))
    assert [bits(a) for a in args] == keep
    # out= the argument itself, in either order: the argument holds the result.
    for order in "CF":
        own = [np.array(a, order=order) if isinstance(a, np.ndarray) else a for a in args]
        assert function(*own, out=own[target]) is own[target]
        assert_same_bits(expected, own[target], "%s in place, order %s" % (name, order))


def _overlaps():
    """(what, function, arguments made of the base array b, out made of b and
    the arguments): out sharing memory with an argument other than by being
    that argument, or being it while another argument shares its memory."""
    return [
        ("normalize_columns out = a.T", mexkit.normalize_columns,
         lambda b: [b], lambda b, args: b.T),
        ("normalize_columns out = a reversed", mexkit.normalize_columns,
         lambda b: [b], lambda b, args: b[::-1]),
        ("pairwise out = r0, which is also w", mexkit.pairwise_weights,
         lambda b: [b[:, 0].copy(), b, b, 2.0], lambda b, args: args[2]),
        ("pairwise out = r0, v a column of it", mexkit.pairwise_weights,
         lambda b: [b[:, 0], b.copy(order="F") + 1, b, 4.0], lambda b, args: args[2]),
        ("pairwise out = w", mexkit.pairwise_weights,
         lambda b: [b[:, 1].copy(), b, b.copy(order="F"), 1.0], lambda b, args: args[1]),
        ("pairwise out = r0 (C order), v a view of it", mexkit.pairwise_weights,
         lambda b: [b.ravel(order="F")[:6], np.ones((6, 6)), b.T, 2.0],
         lambda b, args: args[2]),
    ]


@pytest.mark.parametrize("what,function,make_args,make_out", _overlaps(), ids=[o[0] for o in _overlaps()])
def test_out_overlapping_an_argument_gives_the_value_form(what, function, make_args, make_out):
    b = np.asfortranarray(_RNG.standard_normal((6, 6)))
    args = make_args(b)
    expected = function(*[np.array(a, copy=True) if isinstance(a, np.ndarray) else a for a in args])
    out = make_out(b, args)
    assert np.shares_memory(out, b)
    function(*args, out=out)
    assert_same_bits(expected, np.array(out), what)


def _read_only(shape):
    out = np.zeros(shape)
    out.flags.writeable = False
    return out


# out= refused with the module's badOut, before anything is written or made.
BAD_OUT = [
    ("scalar argument, 3 x 3 out", lambda: mexkit.normalize_columns(2.0, out=np.zeros((3, 3))), mexkit.Error),
    ("1-D argument, 2-D out", lambda: mexkit.normalize_columns(V, out=np.zeros((3, 1))), mexkit.Error),
    ("trailing one missing", lambda: mexkit.normalize_columns(np.ones((3, 4, 1)), out=np.zeros((3, 4))), mexkit.Error),
    ("read-only", lambda: mexkit.normalize_columns(np.ones((3, 4)), out=_read_only((3, 4))), mexkit.Error),
    ("int64", lambda: mexkit.normalize_columns(np.ones((3, 4)), out=np.zeros((3, 4), np.int64)), mexkit.ArgumentTypeError),
    ("float32", lambda: mexkit.normalize_columns(np.ones((3, 4)), out=np.zeros((3, 4), np.float32)), mexkit.ArgumentTypeError),
    ("complex", lambda: mexkit.normalize_columns(np.ones((3, 4)), out=np.zeros((3, 4), complex)), mexkit.ArgumentTypeError),
    ("list", lambda: mexkit.normalize_columns(np.ones((3, 4)), out=[[0.0] * 4] * 3), mexkit.ArgumentTypeError),
    ("masked", lambda: mexkit.normalize_columns(np.ones((3, 4)), out=np.ma.zeros((3, 4))), mexkit.ArgumentTypeError),
    ("pairwise scalar r0", lambda: mexkit.pairwise_weights(1.0, 1.0, 0.0, 1, out=np.zeros((1, 1))), mexkit.Error),
    ("pairwise read-only", lambda: mexkit.pairwise_weights(V, np.ones((3, 3)), np.zeros((3, 3)), 1, out=_read_only((3, 3))), mexkit.Error),
    ("pairwise int64", lambda: mexkit.pairwise_weights(V, np.ones((3, 3)), np.zeros((3, 3)), 1, out=np.zeros((3, 3), np.int64)), mexkit.ArgumentTypeError),
    ("pairwise list", lambda: mexkit.pairwise_weights(V, np.ones((3, 3)), np.zeros((3, 3)), 1, out=[0.0] * 9), mexkit.ArgumentTypeError),
    ("pairwise shape of w", lambda: mexkit.pairwise_weights(V, np.ones((3, 3)), np.zeros(9), 1, out=np.zeros((3, 3))), mexkit.Error),
]


@pytest.mark.parametrize("what,call,kind", BAD_OUT, ids=[b[0] for b in BAD_OUT])
def test_bad_out_is_the_modules_bad_out(what, call, kind):
    with pytest.raises(kind) as raised:
        call()
    assert raised.value.identifier.split(":")[1] == "badOut", what
    assert raised.value.identifier.split(":")[0] in ("normalizeColumns", "pairwiseWeights")


def test_a_refused_call_leaves_out_alone():
    out = np.full((3, 3), 5.0)
    with pytest.raises(mexkit.Error):
        mexkit.pairwise_weights(V, np.ones(4), np.zeros((3, 3)), 1, out=out)
    assert (out == 5.0).all()


# ---------------------------------------------------------------------------
# Exceptions.

def test_exception_classes():
    assert issubclass(mexkit.Error, mexkit.MexkitError) and issubclass(mexkit.Error, ValueError)
    assert issubclass(mexkit.ArgumentTypeError, mexkit.MexkitError)
    assert issubclass(mexkit.ArgumentTypeError, TypeError)
    assert mexkit.TypeError is mexkit.ArgumentTypeError  # the former name, not exported
    import builtins
    assert not set(mexkit.__all__) & set(dir(builtins))
    names = {}
    exec("from mexkit import *", names)
    assert "TypeError" not in names and "Error" in names


def _raised(call):
    try:
        call()
    except Exception as error:  # noqa: BLE001 - the error is what is returned
        return error
    raise AssertionError("no error")


EXCEPTIONS = [
    mexkit.MexkitError("pyramidReduce:someReason", "a message"),
    mexkit.Error("packMapStack:badTable", "Argument 1 (sizes) entry (1, 1) is NaN."),
    mexkit.ArgumentTypeError("normalizeColumns:notRealDouble", "complex"),
    _raised(lambda: mexkit.pack_map_stack(np.ones(4), [[np.nan, 1.0]])),
    _raised(lambda: mexkit.normalize_columns(np.ones(3) + 1j)),
    _raised(lambda: mexkit.normalize_columns(np.ones(3), out=[0.0] * 3)),
]


@pytest.mark.parametrize("error", EXCEPTIONS,
                         ids=[type(e).__name__ + "-" + e.identifier for e in EXCEPTIONS])
def test_exceptions_pickle_whole(error):
    for protocol in range(pickle.HIGHEST_PROTOCOL + 1):
        copy = pickle.loads(pickle.dumps(error, protocol))
        assert type(copy) is type(error)
        assert (copy.identifier, str(copy), copy.args) == (error.identifier, str(error), error.args)


def _bad_call_in_a_worker(kind):
    if kind == "value":
        return mexkit.pack_map_stack(np.ones(4), [[-1.0, 1.0]])
    if kind == "type":
        return mexkit.normalize_columns(np.ones(3) + 1j)
    return mexkit.MexkitError("x:y", "base")


@pytest.mark.parametrize("kind,cls,identifier", [
    ("value", mexkit.Error, "packMapStack:badTable"),
    ("type", mexkit.ArgumentTypeError, "normalizeColumns:notRealDouble")])
def test_exceptions_cross_a_process_pool(kind, cls, identifier):
    with concurrent.futures.ProcessPoolExecutor(1) as pool:
        future = pool.submit(_bad_call_in_a_worker, kind)
        with pytest.raises(cls) as raised:
            future.result(timeout=60)
        assert raised.value.identifier == identifier
        assert pool.submit(_bad_call_in_a_worker, "base").result(timeout=60).identifier == "x:y"


# ---------------------------------------------------------------------------
# The package as installed: version, types, documentation.

def test_version_is_the_projects():
    import re
    with open(ROOT + "/CMakeLists.txt", encoding="utf-8") as f:
        cmake = re.search(r"project\(mexkit\s+VERSION\s+([0-9.]+)", f.read()).group(1)
    with open(ROOT + "/Contents.m", encoding="utf-8") as f:
        contents = re.search(r"^% Version ([0-9.]+)", f.read(), re.M).group(1)
    assert mexkit.__version__ == cmake == contents


def test_each_module_of_the_list_has_its_function_with_numpydoc():
    with open(ROOT + "/modules.txt", encoding="utf-8") as f:
        folders = [line.split()[1] for line in f if line.split("#")[0].strip()]
    assert sorted(folders) == sorted(CALLS)
    for folder in folders:
        doc = getattr(mexkit, folder).__doc__
        for section in ("Parameters\n", "Returns\n", "Raises\n", "Examples\n"):
            assert section in doc, (folder, section)


def test_docstring_examples():
    import doctest
    for name in CALLS:
        module = sys.modules["mexkit." + name]
        failed, tried = doctest.testmod(module, optionflags=doctest.NORMALIZE_WHITESPACE)
        assert tried > 0 and failed == 0, name


def _mypy_strict(path, cache):
    """mypy --strict on path against the mexkit that is imported here."""
    import os
    if subprocess.run([sys.executable, "-c", "import mypy"]).returncode != 0:
        pytest.skip("no mypy (Debian: mypy)")
    env = dict(os.environ)
    package = os.path.dirname(os.path.dirname(mexkit.__file__))
    if os.path.basename(package) not in ("site-packages", "dist-packages"):
        env["MYPYPATH"] = package  # a developer build (PYTHONPATH), not an installed one
    return subprocess.run([sys.executable, "-m", "mypy", "--strict", "--no-incremental",
                           "--cache-dir", str(cache), path], stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True, env=env, timeout=300)


def test_mypy_strict_on_a_usage_file(tmp_path):
    import os
    done = _mypy_strict(os.path.join(os.path.dirname(__file__), "typing_usage.py"), tmp_path)
    assert done.returncode == 0, done.stdout
    # The stubs are what mypy reads: a wrong use is caught.
    wrong = tmp_path / "wrong.py"
    wrong.write_text("import mexkit\ncount: str = mexkit.local_maxima_stats([[1.0]], 0.5)[1]\n"
                     "mexkit.normalize_columns([1.0], out=3)\n")
    done = _mypy_strict(str(wrong), tmp_path / "cache")
    assert done.returncode == 1 and done.stdout.count("error:") == 2, done.stdout
