"""The gateways' messages in Python's terms: parameter names, rows, maps and
targets counted from 0 as the docstrings count, NumPy's hints and dtype
names, numbers as Python prints them, and number agreement."""
import numpy as np
import pytest

import mexkit
from mexkit import _core

V3 = np.array([1.0, 2.0, 3.0])
W3 = np.ones((3, 3), order="F")
A = np.arange(1.0, 13.0).reshape(3, 4, order="F")


def _short_table():
    # Read as 3 rows (v has 3 values): row 2's count is 1, but its target
    # (element 8) lies past the 8 elements of the 2 x 4 table.
    t = np.zeros((2, 4), order="F")
    t[1, 2] = 1.0
    return t


# (call, the whole message or a fragment of it, identifier)
MESSAGES = [
    (lambda: mexkit.pack_map_stack(np.zeros(4), np.array([[np.nan, 1.0]])),
     "sizes[0, 0] is nan; row counts must be finite and >= 0.", "packMapStack:badTable"),
    (lambda: mexkit.pack_map_stack(np.zeros(4), np.array([[1.0, 1.0], [2.0, -1.0]])),
     "sizes[1, 1] is -1; column counts must be finite and >= 0.", "packMapStack:badTable"),
    (lambda: mexkit.pack_map_stack(np.zeros(3), np.array([[2.0, 2.0]])),
     "Argument 'stack' has 3 elements, but map 0 (2 x 2 in block 0) needs at least 4.",
     "packMapStack:tooShort"),
    (lambda: mexkit.pack_map_stack(np.zeros(1), np.array([[1.0]])),
     "Argument 'sizes' has 1 row but 1 element; it needs at least two columns",
     "packMapStack:tableTooNarrow"),
    (lambda: mexkit.pack_map_stack(np.zeros(1), np.array([[1.0], [1.0], [1.0]])),
     "Argument 'sizes' has 3 rows but 3 elements;", "packMapStack:tableTooNarrow"),
    (lambda: mexkit.pack_map_stack(np.zeros(1), np.array([[65536.0, 32768.0]])),
     "Map 0 is 65536 x 32768 = 2.14748e+09 elements; each map must have fewer than 2**31.",
     "packMapStack:tooLarge"),
    (lambda: mexkit.pairwise_weights(V3, np.ones(4), np.zeros((3, 3)), 1),
     "Argument 'w' has 4 elements, but an N x N array with N = len(v) needs at least 9.",
     "pairwiseWeights:tooShort"),
    (lambda: mexkit.pairwise_weights(V3, W3, np.zeros(1), 1),
     "Argument 'r0' has 1 element, but an N x N array", "pairwiseWeights:tooShort"),
    (lambda: mexkit.pairwise_weights(V3, W3, np.zeros((3, 3)), np.empty(0)),
     "Argument 'mode' must hold at least one element, but it is empty.",
     "pairwiseWeights:emptyArgument"),
    (lambda: mexkit.pairwise_weights(np.zeros(46341), np.zeros(1), np.zeros(1), 1),
     "Argument 'v' has 46341 rows, so w and r0 would be 46341x46341; at most 46340 rows are "
     "supported (N*N below 2**31).", "pairwiseWeights:tooLarge"),
    (lambda: mexkit.spread_accumulate(V3[:2], np.array([[0, 1, 7.0], [0, 0, 0]]), 4),
     "Row 0, target 0 is 7, but the result has 4 elements (positions 0 to 3).",
     "spreadAccumulate:badPosition"),
    (lambda: mexkit.spread_accumulate(V3[:1], np.array([[0, 2, 0, 4.5]]), 1),
     "Row 0, target 1 is 4.5 (which truncates to 4), but the result has 1 element (positions "
     "0 to 0).", "spreadAccumulate:badPosition"),
    (lambda: mexkit.spread_accumulate(V3, _short_table(), 4),
     "Argument 't' is too small: v has 3 values, so t is read as 3 rows, and t has 2 rows x 4 "
     "columns (8 elements). Row 2 has count 1, so it needs target columns 2 to 2 of 3 rows (9 "
     "elements).", "spreadAccumulate:tooShort"),
    (lambda: mexkit.spread_accumulate(V3[:1], np.zeros((1, 1)), 4),
     "The counts, column 1 of 1 row, need at least 2 elements.", "spreadAccumulate:tooShort"),
    (lambda: mexkit.spread_accumulate(np.zeros((1, 2)), np.array([[0.0, 1.0]]), 4),
     "v has 1 row (v.shape[0]), so t is read as 1 row", "spreadAccumulate:tooShort"),
    (lambda: mexkit.spread_accumulate(V3[:2], np.array([[0, 1, 0], [0, 0, 0.0]]), np.inf),
     "Argument 'length' is inf; the length must be a finite number", "spreadAccumulate:badLength"),
    (lambda: mexkit.spread_accumulate(V3[:2], np.array([[0, 1, 0], [0, 0, 0.0]]), -1.25),
     "Argument 'length' is -1.25;", "spreadAccumulate:badLength"),
    (lambda: mexkit.pyramid_reduce(np.zeros((4, 4, 3))),
     "Argument 'a' must be a 2-D array, but it is a 3-D array of dtype float64 with 48 elements. "
     "For a colour image, pass one channel (a[:, :, 0]) or a grey image.",
     "pyramidReduce:notMatrix"),
    (lambda: mexkit.local_maxima_stats(A, np.empty(0)),
     "Argument 't' must hold at least one element, but it is empty.",
     "localMaximaStats:emptyArgument"),
    (lambda: mexkit.normalize_columns(np.zeros((3, 4), dtype=np.complex128)),
     "Argument 'a' must be a real float64 array, but it is a 3x4 array of dtype complex128. Pass "
     "its real part (np.real(a)) if that is what is meant.", "normalizeColumns:notRealDouble"),
]


@pytest.mark.parametrize("call, text, identifier", MESSAGES,
                         ids=["%s-%d" % (m[2], i) for i, m in enumerate(MESSAGES)])
def test_messages_speak_python(call, text, identifier):
    with pytest.raises((mexkit.Error, TypeError)) as raised:
        call()
    assert raised.value.identifier == identifier
    message = str(raised.value)
    assert text in message
    # Nothing in MATLAB's terms is left.
    for matlab in ("Argument 1", "Argument 2", "Argument 3", "Argument 4", "double(", "(:, :, 1)",
                   "size(", "2^31", "NaN", "Inf"):
        assert matlab not in message, message


def _gateway_message(module, *args):
    """The message of the gateway itself, on arrays as they are (the package
    may convert some dtypes before its gateway sees them)."""
    with pytest.raises(_core.GatewayError) as raised:
        _core.call(_core.modules.index(module), 1, args)
    identifier, message = raised.value.args
    return identifier, message


# (array, the dtype name the message gives, the hint that follows it)
DTYPES = [
    (np.zeros((3, 4), dtype=np.longdouble), np.dtype(np.longdouble).name,
     " Convert it with np.asarray(a, dtype=np.float64)."),
    (np.zeros((3, 4), dtype=np.float16), "float16",
     " Convert it with np.asarray(a, dtype=np.float64)."),
    (np.zeros((3, 4), dtype=np.float32), "float32",
     " Convert it with np.asarray(a, dtype=np.float64)."),
    (np.zeros((3, 4), dtype=np.int32), "int32", " Convert it with np.asarray(a, dtype=np.float64)."),
    (np.zeros((3, 4), dtype=np.uint64), "uint64",
     " Convert it with np.asarray(a, dtype=np.float64)."),
    (np.zeros((3, 4), dtype=np.uint8), "uint8",
     " For an image, convert it with np.asarray(a, dtype=np.float64)."),
    (np.zeros((3, 4), dtype=bool), "bool", " Convert it with np.asarray(a, dtype=np.float64)."),
    (np.zeros((3, 4), dtype=np.complex64), "complex64",
     " Pass its real part (np.real(a)) if that is what is meant."),
    (np.zeros((3, 4), dtype="U2"), "str", ""),
    (np.zeros((3, 4), dtype=object), "object", ""),
]


@pytest.mark.parametrize("array, name, hint", DTYPES, ids=[d[1] for d in DTYPES])
def test_the_gateway_names_numpy_dtypes(array, name, hint):
    identifier, message = _gateway_message("normalizeColumns", array)
    assert identifier == "normalizeColumns:notRealDouble"
    assert message == ("Argument 'a' must be a real float64 array, but it is a 3x4 array of dtype "
                       "%s.%s" % (name, hint))


def test_a_colour_image_gets_both_hints():
    identifier, message = _gateway_message("pyramidReduce", np.zeros((4, 4, 3), dtype=np.uint8))
    assert identifier == "pyramidReduce:notRealDouble"
    assert message.endswith("but it is a 3-D array of dtype uint8 with 48 elements. For an image, "
                            "convert it with np.asarray(a, dtype=np.float64) and pass one channel "
                            "(a[:, :, 0]) or a grey image.")
