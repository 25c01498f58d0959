"""mexkit.pairwise_weights (value form) on the same data in Fortran and in C
order, every mode: median milliseconds of interleaved calls, the C / F ratio,
and whether both orders gave the same bits.

    PYTHONPATH=build/python taskset -c A,B python3 pairwise_weights/bench/orders.py \
        [--n 2048] [--repeats 24] [--modes 1,2,3,4]
"""
import argparse
import importlib.util
import os

import numpy as np

import mexkit

# The interleaved timing of python/bench.py.
_BENCH = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..", "python", "bench.py")
_spec = importlib.util.spec_from_file_location("mexkit_bench", _BENCH)
_bench = importlib.util.module_from_spec(_spec)
_spec.loader.exec_module(_bench)
interleaved = _bench.interleaved


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("--n", type=int, default=2048)
    parser.add_argument("--repeats", type=int, default=24)
    parser.add_argument("--modes", default="1,2,3,4")
    args = parser.parse_args()
    n = args.n
    v = np.random.default_rng(2).random(n) + 0.5
    w = np.asfortranarray(np.random.default_rng(3).random((n, n)))
    r0 = np.asfortranarray(np.random.default_rng(5).random((n, n)))
    wc, r0c = np.ascontiguousarray(w), np.ascontiguousarray(r0)
    print("| mode | N | Fortran ms | C ms | C / F | same bits |")
    print("|---|---|---|---|---|---|")
    for mode in [int(m) for m in args.modes.split(",")]:
        f = mexkit.pairwise_weights(v, w, r0, mode)
        c = mexkit.pairwise_weights(v, wc, r0c, mode)
        same = f.tobytes(order="F") == c.tobytes(order="F")
        ms = interleaved({"F": lambda: mexkit.pairwise_weights(v, w, r0, mode),
                          "C": lambda: mexkit.pairwise_weights(v, wc, r0c, mode)}, args.repeats)
        print("| %d | %d | %.2f | %.2f | %.2f | %s |"
              % (mode, n, ms["F"], ms["C"], ms["C"] / ms["F"], same))


if __name__ == "__main__":
    main()
