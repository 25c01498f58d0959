#!/usr/bin/python3
"""Compares two builds of the C++ benchmark, interleaved run by run.

usage: scripts/bench_compare.py [--rounds N] [--cpu LIST] [--filter REGEX]
                                BASE_BENCH NEW_BENCH [-- extra benchmark flags]

Runs BASE_BENCH and NEW_BENCH (two mexkit_bench binaries, for instance one
built from an older commit in a git worktree and one from this checkout) one
after the other, N rounds (default 5), each pinned with taskset to the cores
in LIST (default 13) and given --benchmark_filter=REGEX (default: all). Reads
the milliseconds per call from each run's table and prints, per benchmark,
the median and range of each build and the ratio of the medians (base / new:
above 1 means the new build is faster). Prints a line per finished run.
"""
import argparse
import statistics
import subprocess
import sys


def run_once(binary, cpu, flt, extra):
    cmd = ["taskset", "-c", cpu, binary, "--benchmark_filter=" + flt] + extra
    done = subprocess.run(cmd, capture_output=True, text=True)
    if done.returncode != 0:
        sys.exit("bench_compare: %s failed (exit %d):\n%s" % (" ".join(cmd), done.returncode,
                                                             done.stderr[-2000:]))
    if "x memcpy" not in done.stdout:
        sys.exit("bench_compare: %s printed no table (expected the mexkit_bench summary table)"
                 % binary)
    times = {}
    for line in done.stdout.split("x memcpy", 1)[1].splitlines()[1:]:
        fields = line.split()
        if len(fields) >= 2:
            try:
                times[fields[0]] = float(fields[1])
            except ValueError:
                pass
    return times


def main():
    parser = argparse.ArgumentParser(
        description="Interleaved comparison of two mexkit_bench builds (milliseconds per call).")
    parser.add_argument("--rounds", type=int, default=5, help="runs of each build (default 5)")
    parser.add_argument("--cpu", default="13", help="taskset core list (default 13)")
    parser.add_argument("--filter", default=".", help="--benchmark_filter (default: all)")
    parser.add_argument("base", help="the mexkit_bench to compare against")
    parser.add_argument("new", help="the mexkit_bench of the change")
    parser.add_argument("extra", nargs="*", help="flags passed to both (after --)")
    args = parser.parse_args()
    if args.rounds < 1:
        parser.error("--rounds expects a whole number of at least 1, got %d" % args.rounds)
    results = {"base": {}, "new": {}}
    for r in range(args.rounds):
        for label, binary in (("base", args.base), ("new", args.new)):
            for name, ms in run_once(binary, args.cpu, args.filter, args.extra).items():
                results[label].setdefault(name, []).append(ms)
            print("round %d/%d: %s done" % (r + 1, args.rounds, label), file=sys.stderr, flush=True)
    names = sorted(set(results["base"]) | set(results["new"]))
    print("%-52s %24s %24s %7s" % ("benchmark (ms per call)", "base median (range)",
                                    "new median (range)", "base/new"))
    for name in names:
        cells = []
        medians = []
        for label in ("base", "new"):
            v = results[label].get(name)
            if v:
                medians.append(statistics.median(v))
                cells.append("%8.3f (%6.2f-%6.2f)" % (medians[-1], min(v), max(v)))
            else:
                medians.append(None)
                cells.append("%24s" % "-")
        ratio = "%7.2f" % (medians[0] / medians[1]) if None not in medians and medians[1] else "      -"
        print("%-52s %24s %24s %s" % (name, cells[0], cells[1], ratio))


if __name__ == "__main__":
    main()
