#!/usr/bin/env python3
"""Randomised layouts and aliases through the NumPy package mexkit.

Every call draws a function and arguments (empty and N-D shapes included),
then passes each argument in a random layout: element type (float64,
float32, float16, 8- to 64-bit integers), memory order (Fortran, C,
strided, negative strides, broadcast), a misaligned or byte-swapped buffer,
read-only; and for the two in-place modules an out= of a random kind (none,
the argument itself, a new array in another layout, a view that overlaps an
argument). Each result must equal, bit for bit (any NaN for any NaN), the
same call on Fortran-ordered float64 copies, a refused call must raise the
same identifier, and no argument but out may change.

Run it on a package built with ASan and UBSan (the sanitize preset builds
one into build-sanitize/python; the runtime must be preloaded, with
libstdc++: LD_PRELOAD=$(g++ -print-file-name=libasan.so):$(g++
-print-file-name=libstdc++.so) ASAN_OPTIONS=detect_leaks=0),
or on any other build (PYTHONPATH=build/python). CI runs --seed 1
--calls 3000 (a few seconds); a longer run: --calls 200000 --seed N.
Prints progress every --every calls, and "python_layouts: N calls, M
failures"; exits 1 on any failure.
"""
import argparse
import os
import sys
import time

import numpy as np

sys.path = [p for p in sys.path if os.path.abspath(p or ".") != os.path.dirname(
    os.path.abspath(__file__))]
import mexkit  # noqa: E402

SPECIALS = np.array([np.nan, np.inf, -np.inf, -0.0, 5e-324, 1e308, -1.5])
INTEGERS = [np.int8, np.int16, np.int32, np.int64, np.uint8, np.uint16, np.uint32, np.uint64]
FLOATS = [np.float32, np.float16]


def values(rng, shape, whole=False):
    """float64 values of shape: small whole numbers, and now and then
    specials (none when whole)."""
    x = rng.integers(0, 60, shape).astype(np.float64)
    if not whole and x.size and rng.random() < 0.5:
        picks = rng.random(shape) < 0.15
        x[picks] = rng.choice(SPECIALS, int(picks.sum()))
    return np.asfortranarray(x)


def misaligned(a):
    raw = np.zeros(a.size * a.dtype.itemsize + 1, dtype=np.uint8)
    out = raw[1:].view(a.dtype).reshape(a.shape)
    out[...] = a
    return out


def layout(rng, a, whole):
    """a (float64) in a random layout and element type; returns the new
    array and a label. whole: a holds whole numbers 0 .. 59 only."""
    kind = rng.integers(0, 10)
    label = []
    if a.ndim == 0 or kind < 3:
        x = a
    elif kind < 5:
        x, label = np.ascontiguousarray(a), ["C"]
    elif kind < 6:
        wide = np.zeros(a.shape[:-1] + (2 * a.shape[-1],))
        wide[..., ::2] = a
        x, label = wide[..., ::2], ["strided"]
    elif kind < 7:
        flip = (slice(None, None, -1),) * a.ndim
        x, label = np.array(a[flip])[flip], ["negative strides"]
    elif kind < 8 and a.size and (a == a.flat[0]).all() | np.isnan(a).all():
        x, label = np.broadcast_to(a.flat[0], a.shape), ["broadcast"]
    else:
        x = a.T.copy().T
    change = rng.integers(0, 10)
    if change < 3 and whole:
        t = INTEGERS[rng.integers(0, len(INTEGERS))]
        x, label = x.astype(t), label + [np.dtype(t).name]
    elif change < 4:
        t = FLOATS[rng.integers(0, len(FLOATS))]
        with np.errstate(over="ignore"):
            x, label = x.astype(t), label + [np.dtype(t).name]
    elif change < 5:
        x, label = x.astype(x.dtype.newbyteorder()), label + ["byte-swapped"]
    if rng.random() < 0.15 and x.ndim:
        x, label = misaligned(x), label + ["misaligned"]
    if rng.random() < 0.15:
        x = np.lib.stride_tricks.as_strided(x, writeable=False)
        label.append("read-only")
    return x, "/".join(label) or "F"


def draw(rng):
    """(function name, float64 arguments, whole flags, index of out's target
    or None)."""
    f = rng.integers(0, 6)
    if f == 0:
        shape = tuple(rng.integers(0, 26, 2)) + ((1,) if rng.random() < 0.2 else ())
        return "pyramid_reduce", [values(rng, shape)], None
    if f == 1:
        r0, c0, k = rng.integers(0, 5), rng.integers(0, 5), rng.integers(0, 4)
        sizes = np.column_stack([rng.integers(0, r0 + 1, k), rng.integers(0, c0 + 1, k)])
        if k:
            sizes[0] = (r0, c0)
        stack = values(rng, (r0, c0, k) if rng.random() < 0.7 else (r0 * c0 * k,))
        return "pack_map_stack", [stack, np.asfortranarray(sizes.astype(np.float64))], None
    if f == 2:
        shape = tuple(rng.integers(0, 9, 2))
        t = values(rng, tuple(rng.integers(1, 3, rng.integers(0, 3))))
        return "local_maxima_stats", [values(rng, shape), t], None
    if f == 3:
        shape = tuple(rng.integers(0, 6, rng.integers(0, 5)))
        return "normalize_columns", [values(rng, shape)], 0
    if f == 4:
        n = rng.integers(0, 6)
        extra = rng.integers(0, 3)
        r0 = values(rng, (n, n + extra) if rng.random() < 0.6 else (n * n + extra, 1, 1))
        v = values(rng, (n,) if rng.random() < 0.5 else (n, 1)) + 1
        mode = np.array(float(rng.choice([1, 2, 3, 4, 0, 2.5])))
        return "pairwise_weights", [v, values(rng, (n, n)), r0, mode], 2
    m, length = rng.integers(0, 6), rng.integers(0, 8)
    counts = rng.integers(0, 4, m)
    table = np.zeros((m, 5))
    table[:, 1] = counts
    if length:
        table[:, 2:] = rng.integers(0, length, (m, 3))
    else:
        table[:, 1] = 0
    return "spread_accumulate", [values(rng, (m,)), np.asfortranarray(table),
                                 np.array(float(length))], None


def run(name, args, out=None):
    """(results as a list of float64 arrays, identifier or None)."""
    function = getattr(mexkit, name)
    try:
        result = function(*args, out=out) if out is not None else function(*args)
    except (ValueError, TypeError) as error:  # mexkit's errors, of every version
        if not hasattr(error, "identifier"):
            raise
        return None, error.identifier
    if isinstance(result, tuple):
        return [np.array(x) for x in result], None
    return [np.array(result)], None


def same(a, b):
    if a.shape != b.shape:
        return False
    a, b = a.ravel(order="F"), b.ravel(order="F")
    nan = np.isnan(a) & np.isnan(b)
    return bool((a.view(np.uint64) == b.view(np.uint64))[~nan].all())


def fingerprint(x):
    a = np.array(x, dtype=np.float64)
    return a.shape, a.ravel(order="K").view(np.uint64).tobytes() if a.size else b""


def one_call(rng):
    name, base, target = draw(rng)
    # The integer types are drawn only for whole numbers every one of them
    # holds (0 .. 127).
    whole = [bool(np.isfinite(a).all() and (a == np.round(a)).all() and (a >= 0).all()
                  and (a < 128).all()) for a in base]
    laid = [layout(rng, a, w) for a, w in zip(base, whole)]
    args = [x for x, _ in laid]
    # The reference: the values the layouts hold, as Fortran-ordered float64.
    expected, expected_id = run(name, [np.array(x, dtype=np.float64, order="F") for x in args])
    what = "%s(%s)" % (name, ", ".join("%s %s" % (np.shape(x), lab) for x, lab in laid))
    out = None
    if target is not None and rng.random() < 0.6:
        shape = args[target].shape
        kind = rng.integers(0, 5)
        if kind == 0 and args[target].flags.writeable and args[target].dtype == np.float64:
            out = args[target]
            what += " out=itself"
        elif kind == 1:
            out = np.full(shape, 7.0, order="C")
            what += " out=C"
        elif kind == 2 and len(shape):
            out = misaligned(np.full(shape, 7.0))
            what += " out=misaligned"
        elif kind == 3 and name == "pairwise_weights" and args[1].shape == shape \
                and args[1].flags.writeable and args[1].dtype == np.float64:
            out = args[1]
            what += " out=w"
        else:
            out = np.full(shape, 7.0, order="F")
            what += " out=F"
    keep = [fingerprint(x) for x in args]
    got, got_id = run(name, args, out)
    problems = []
    if got_id != expected_id:
        problems.append("raised %s, expected %s" % (got_id, expected_id))
    elif expected is not None:
        if out is not None:
            got = [np.array(out, dtype=np.float64)]
        for e, g in zip(expected, got):
            if not same(e, g):
                problems.append("result differs (shape %s against %s)" % (g.shape, e.shape))
    for k, (x, before) in enumerate(zip(args, keep)):
        if out is not None and np.may_share_memory(x, out):
            continue
        if fingerprint(x) != before:
            problems.append("argument %d changed" % k)
    return what, problems


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     epilog=__doc__.split("\n\n", 1)[1],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--seed", type=int, default=1, help="random seed (default 1)")
    parser.add_argument("--calls", type=int, default=3000, help="calls (default 3000)")
    parser.add_argument("--every", type=int, default=1000, help="progress every N calls")
    args = parser.parse_args()
    rng = np.random.default_rng(args.seed)
    failures = 0
    start = time.time()
    with np.errstate(all="ignore"):
        for call in range(1, args.calls + 1):
            what, problems = one_call(rng)
            if problems:
                failures += 1
                if failures <= 20:
                    print("FAIL call %d: %s: %s" % (call, what, "; ".join(problems)), flush=True)
            if call % args.every == 0:
                print("python_layouts: %d calls, %d failures, %.1f s" % (
                    call, failures, time.time() - start), flush=True)
    print("python_layouts: %d calls, %d failures (seed %d)" % (args.calls, failures, args.seed))
    return 1 if failures else 0


if __name__ == "__main__":
    raise SystemExit(main())
