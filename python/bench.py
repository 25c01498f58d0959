#!/usr/bin/env python3
"""Times mexkit from Python beside the same gateways called from C++ and
beside the NumPy code a user would write instead.

For each function on 2048 x 2048 inputs (pairwise_weights: N = 2048;
spread_accumulate: 10**6 values x 4 targets, L = 10**5) it prints the
median milliseconds per call of
  C++       the module's gateway called from C++ (mexkit._core.time_call: no
            Python in the loop; argument checks, result allocation and the
            computation, as a MATLAB or Octave call runs them),
  Python    the mexkit function (value form, a new result),
  out=      the in-place form (out= the argument itself), where there is one,
  NumPy     the NumPy code a user would write (not the same bits),
and Python / C++. Then each function (value form) on the same data in
Fortran and in C (NumPy's default) order, pack_map_stack on a 2048 x 2048 x 3
stack, and the ratio C / Fortran; the cost of a call on 1 x 1 inputs in
microseconds, and 4 pictures through a chain of calls on 1 thread and on 4
threads (the calls release the GIL). --orders prints the memory-order table
only.
"""
import argparse
import concurrent.futures
import os
import statistics
import sys
import time

import numpy as np

# The installed package (or PYTHONPATH=build/python), not the unbuilt sources
# beside this script.
sys.path = [p for p in sys.path
            if os.path.abspath(p or ".") != os.path.dirname(os.path.abspath(__file__))]

try:
    import mexkit
    from mexkit import _core
except ImportError as error:
    if "--help" in sys.argv[1:] or "-h" in sys.argv[1:]:
        mexkit = _core = None  # the usage needs no package
    else:
        sys.exit("bench.py: cannot import mexkit (%s); install it (pip install "
                 "--no-build-isolation . at the root of the checkout) or set PYTHONPATH=build/python" % error)


def picture(rows, cols, seed=1):
    r, c = np.mgrid[0:rows, 0:cols]
    noise = np.random.default_rng(seed).standard_normal((rows, cols))
    return np.asfortranarray(np.sin(r / 37.0) * np.cos(c / 29.0) + 0.05 * noise)


def numpy_pyramid(a):
    x = a.astype(np.float32).astype(np.float64)
    for axis in (1, 0):
        p = np.pad(x, [(0, 0), (2, 3)] if axis == 1 else [(2, 3), (0, 0)], mode="edge")
        taps = [p[:, k:k + x.shape[1]] if axis == 1 else p[k:k + x.shape[0], :]
                for k in range(6)]
        y = (taps[0] + taps[5] + 5 * (taps[1] + taps[4]) + 10 * (taps[2] + taps[3])) / 32
        x = (y[:, ::2] if axis == 1 else y[::2, :]).astype(np.float32).astype(np.float64)
    return x


def numpy_maxima(a, t):
    c = a[1:-1, 1:-1]
    mask = ((c >= t) & (c >= a[:-2, 1:-1]) & (c >= a[2:, 1:-1]) & (c >= a[1:-1, :-2])
            & (c >= a[1:-1, 2:]))
    values = c[mask]
    total = values.sum()
    return (total / values.size if total > 0 else 0.0), values.size, total


def rows(table):
    cells = []
    for row in table:
        cells.append(["%.3f" % x if isinstance(x, float) else str(x) for x in row])
    return cells


def print_table(header, table):
    print("| " + " | ".join(header) + " |")
    print("|" + "---|" * len(header))
    for row in rows(table):
        print("| " + " | ".join(row) + " |")
    print()


def interleaved(runs, reps):
    """Median milliseconds of each run, the runs interleaved and in turn first."""
    times = {name: [] for name in runs}
    for run in runs.values():
        run()  # warm up: page in the code and the arrays
    names = list(runs)
    for r in range(reps):
        for name in names[r % len(names):] + names[:r % len(names)]:
            start = time.perf_counter()
            runs[name]()
            times[name].append(time.perf_counter() - start)
    return {name: 1e3 * statistics.median(t) for name, t in times.items()}


def order_table(n, reps):
    """Each function's value form on the same data in Fortran and in C order."""
    a = picture(n, n)
    stack = np.zeros((n, n, 3), order="F")
    sizes = np.array([[n, n], [n // 2, n // 2], [n // 4, n // 4]], dtype=np.float64)
    for k, (r, c) in enumerate(sizes.astype(int)):
        stack[:r, :c, k] = a[:r, :c]
    v = np.random.default_rng(2).random(n) + 0.5
    w = np.asfortranarray(np.random.default_rng(3).random((n, n)))
    r0 = np.asfortranarray(np.random.default_rng(5).random((n, n)))
    m, length = 10 ** 6, 10 ** 5
    rng = np.random.default_rng(4)
    values = rng.random(m)
    table = np.asfortranarray(np.column_stack([np.zeros(m), np.full(m, 4.0),
                                               rng.integers(0, length, (m, 4)).astype(float)]))
    cases = [
        ("pyramid_reduce", mexkit.pyramid_reduce, (a,)),
        ("pack_map_stack (x 3)", mexkit.pack_map_stack, (stack, sizes)),
        ("local_maxima_stats", mexkit.local_maxima_stats, (a, 0.5)),
        ("normalize_columns", mexkit.normalize_columns, (a,)),
        ("pairwise_weights mode 2", mexkit.pairwise_weights, (v, w, r0, 2.0)),
        ("spread_accumulate", mexkit.spread_accumulate, (values, table, length)),
    ]
    table_rows = []
    for label, function, fortran in cases:
        c_order = tuple(np.ascontiguousarray(x) if isinstance(x, np.ndarray) and x.ndim > 1
                        else x for x in fortran)
        same = [np.array_equal(np.asarray(x), np.asarray(y), equal_nan=True)
                for x, y in zip(np.atleast_1d(function(*fortran)), np.atleast_1d(function(*c_order)))]
        ms = interleaved({"F": lambda: function(*fortran), "C": lambda: function(*c_order)}, reps)
        table_rows.append([label, ms["F"], ms["C"], "%.2f" % (ms["C"] / ms["F"]),
                           "yes" if all(same) else "NO"])
        print("  %s done" % label, flush=True)
    print()
    print("The value forms on the same data in Fortran and in C order, %d x %d "
          "(median ms of %d interleaved calls)\n" % (n, n, reps))
    print_table(["function", "Fortran order", "C order", "C / Fortran", "same bits"], table_rows)
    return all(row[-1] == "yes" for row in table_rows)


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     epilog=__doc__.split("\n\n", 1)[1],
                                     formatter_class=argparse.RawDescriptionHelpFormatter)
    parser.add_argument("--repeats", type=int, default=24, help="calls per figure (median)")
    parser.add_argument("--size", type=int, default=2048, help="rows and columns (default 2048)")
    parser.add_argument("--orders", action="store_true",
                        help="only the table of Fortran against C order")
    args = parser.parse_args()
    n, reps = args.size, args.repeats
    if args.orders:
        return 0 if order_table(n, reps) else 1

    print("mexkit from Python, %d x %d, medians of %d interleaved calls (ms)\n" % (n, n, reps),
          flush=True)
    a = picture(n, n)
    half = mexkit.pyramid_reduce(a)
    stack = np.zeros((n, n, 2), order="F")
    stack[:, :, 0] = a
    stack[:half.shape[0], :half.shape[1], 1] = half
    sizes = np.array([[n, n], list(half.shape)], dtype=np.float64)
    v = np.random.default_rng(2).random(n) + 0.5
    w = np.asfortranarray(np.random.default_rng(3).random((n, n)))
    r0 = np.zeros((n, n), order="F")
    m, length = 10 ** 6, 10 ** 5
    rng = np.random.default_rng(4)
    values = rng.random(m)
    table = np.asfortranarray(np.column_stack([np.zeros(m), np.full(m, 4.0),
                                               rng.integers(0, length, (m, 4)).astype(float)]))
    positions = table[:, 2:].astype(np.int64)

    cases = [
        ("pyramid_reduce", "pyramidReduce", 1, (a,), lambda: mexkit.pyramid_reduce(a), None,
         lambda: numpy_pyramid(a), "filter with edge padding"),
        ("pack_map_stack", "packMapStack", 1, (stack, sizes),
         lambda: mexkit.pack_map_stack(stack, sizes), None,
         lambda: np.concatenate([stack[:int(r), :int(c), k].ravel(order="F")
                                 for k, (r, c) in enumerate(sizes)]), "concatenate ravel"),
        ("local_maxima_stats", "localMaximaStats", 3, (a, np.array(0.5)),
         lambda: mexkit.local_maxima_stats(a, 0.5), None, lambda: numpy_maxima(a, 0.5),
         "comparisons, mask, sum"),
        ("normalize_columns", "normalizeColumns", 0, (np.array(a, order="F"),),
         lambda: mexkit.normalize_columns(a), "normalize", lambda: a / a.sum(axis=0),
         "a / a.sum(axis=0)"),
        ("pairwise_weights mode 2", "pairwiseWeights", 0, (v, w, np.array(r0), np.array(2.0)),
         lambda: mexkit.pairwise_weights(v, w, r0, 2), "pairwise",
         lambda: w * np.abs(v[:, None] - v[None, :]), "w * abs(v[:, None] - v)"),
        ("spread_accumulate", "spreadAccumulate", 1, (values, table, np.array(float(length))),
         lambda: mexkit.spread_accumulate(values, table, length), None,
         lambda: np.bincount(positions.ravel(), np.repeat(values / 4, 4), length),
         "bincount"),
    ]
    out_a = np.array(a, order="F")
    out_r = np.array(r0, order="F")
    in_place = {"normalize": lambda: mexkit.normalize_columns(out_a, out=out_a),
                "pairwise": lambda: mexkit.pairwise_weights(v, w, out_r, 2, out=out_r)}
    table_rows = []
    for label, module, nlhs, cxx_args, python, place, peer, peer_text in cases:
        index = _core.modules.index(module)
        runs = {"cxx": lambda: _core.time_call(index, nlhs, cxx_args, 1)[0],
                "python": python, "peer": peer}
        if place:
            runs["out"] = in_place[place]
        times = {name: [] for name in runs}
        for name, run in runs.items():
            run()  # warm up: page in the code and the arrays
        names = list(runs)
        for r in range(reps):
            # Interleaved, so that a busy moment of the machine hits every column,
            # and in turn first, so that none always follows the same other.
            for name in names[r % len(names):] + names[:r % len(names)]:
                run = runs[name]
                start = time.perf_counter()
                seconds = run()
                elapsed = time.perf_counter() - start
                times[name].append(seconds if name == "cxx" else elapsed)
        ms = {name: 1e3 * statistics.median(t) for name, t in times.items()}
        cxx = ms["cxx"]
        table_rows.append([label, cxx, ms["python"], "%.2f" % (ms["python"] / cxx),
                           "%.3f (%.2f)" % (ms["out"], ms["out"] / cxx) if place else "",
                           "%.3f (%s)" % (ms["peer"], peer_text)])
        print("  %s done" % label, flush=True)
    print()
    print_table(["function", "C++ gateway", "Python", "Python / C++", "out= (/ C++)",
                 "NumPy peer"], table_rows)

    one = np.ones((1, 1), order="F")
    small = [
        ("pyramid_reduce", lambda: mexkit.pyramid_reduce(one)),
        ("pack_map_stack", lambda: mexkit.pack_map_stack(one, np.array([[1.0, 1.0]]))),
        ("local_maxima_stats", lambda: mexkit.local_maxima_stats(one, 0.0)),
        ("normalize_columns", lambda: mexkit.normalize_columns(one)),
        ("normalize_columns out=", lambda: mexkit.normalize_columns(one, out=one)),
        ("pairwise_weights", lambda: mexkit.pairwise_weights(one, one, one, 1)),
        ("spread_accumulate", lambda: mexkit.spread_accumulate(one, np.zeros((1, 3)), 1)),
    ]
    small_rows = []
    for label, f in small:
        f()
        calls = 20000
        best = []
        for _ in range(5):
            start = time.perf_counter()
            for _ in range(calls):
                f()
            best.append((time.perf_counter() - start) / calls * 1e6)
        small_rows.append([label, statistics.median(best)])
    print("A call on 1 x 1 inputs (microseconds, median of 5 x 20000 calls)\n")
    print_table(["function", "us per call"], small_rows)

    pictures = [picture(n, n, seed) for seed in range(4)]

    def chain(p):
        b = mexkit.pyramid_reduce(p)
        return mexkit.local_maxima_stats(b, 0.5), mexkit.normalize_columns(p)

    chain(pictures[0])
    serial, parallel = [], []
    with concurrent.futures.ThreadPoolExecutor(4) as pool:
        list(pool.map(chain, pictures))
        for _ in range(5):
            start = time.perf_counter()
            first = [chain(p) for p in pictures]
            serial.append(time.perf_counter() - start)
            start = time.perf_counter()
            second = list(pool.map(chain, pictures))
            parallel.append(time.perf_counter() - start)
    same = all(x[0] == y[0] and np.array_equal(x[1], y[1]) for x, y in zip(first, second))
    s, p = statistics.median(serial), statistics.median(parallel)
    print("4 pictures of %d x %d, each through pyramid_reduce, local_maxima_stats and "
          "normalize_columns (median of 5)\n" % (n, n))
    print_table(["threads", "seconds", "speed-up"], [["1", s, "1.00"], ["4", p, "%.2f" % (s / p)]])
    print("same results on 4 threads: %s" % ("yes" if same else "NO"))
    print()
    same_orders = order_table(n, reps)
    return 0 if same and same_orders else 1


if __name__ == "__main__":
    raise SystemExit(main())
