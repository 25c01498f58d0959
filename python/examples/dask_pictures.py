#!/usr/bin/env python3
"""The worked example's chain over a stack of pictures on a Dask cluster.

    python3 dask_pictures.py                      # 64 pictures of 480 x 640, a local cluster
    python3 dask_pictures.py --serial             # and the serial loop: times, speed-up, bits
    python3 dask_pictures.py --scheduler tcp://host:8786   # an existing cluster

Every picture goes through the chain of example/mexkitExamplePipeline.m
(``chain`` below): four pyramid_reduce levels, pack_map_stack of the five
levels, local_maxima_stats of each level, then on the coarse level
pairwise_weights (mode 4), normalize_columns and spread_accumulate. Each
picture is one Dask task; a worker sends back the maxima statistics and the
votes (``--keep all``: every result of the chain). The modules keep no state,
so any number of worker processes may run them at once, and a picture gives
the same bits on any worker as in a serial loop (``--serial`` checks that).

Without ``--scheduler`` the script starts a dask.distributed LocalCluster of
``--workers`` worker processes, one thread each, listening on 127.0.0.1 only.
With ``--scheduler ADDRESS`` it uses that cluster: its workers need numpy and
mexkit. Run as a script, this file's functions travel with the tasks; a
program that imports it as the module dask_pictures needs it on the workers'
path too (or ``client.upload_file("dask_pictures.py")``).

A picture that the chain refuses raises its mexkit.Error (or
mexkit.TypeError) in the client, with the gateway's ``identifier``, after a
line that names the picture.
"""
import argparse
import functools
import os
import sys
import time

try:
    import numpy as np

    import mexkit
except ImportError as missing:  # --help works without them; main() says what is missing
    _MISSING = missing
else:
    _MISSING = None

THRESHOLD = 0.6
REDUCTIONS = 4


def chain(picture, weights, threshold):
    """The worked example's chain on one 2-D picture; weights holds the
    N x N spatial weights between the N pixels of the coarse level. Returns
    a dict of the results in the worked example's order: level1 .. level4,
    packed, stats (5 x 3: mean, count, sum of each level's maxima >= threshold),
    transition (N x N) and votes (N values)."""
    levels = [picture]
    for _ in range(REDUCTIONS):
        levels.append(mexkit.pyramid_reduce(levels[-1]))
    r0, c0 = np.shape(picture)
    stack = np.zeros((r0, c0, len(levels)), order="F")
    table = np.zeros((len(levels), 2), order="F")
    for k, level in enumerate(levels):
        stack[:level.shape[0], :level.shape[1], k] = level
        table[k] = level.shape
    packed = mexkit.pack_map_stack(stack, table)
    stats = np.array([mexkit.local_maxima_stats(level, threshold) for level in levels], order="F")
    v = levels[-1].ravel(order="F")
    n = v.size
    transition = mexkit.normalize_columns(
        mexkit.pairwise_weights(v, weights, np.zeros((n, n), order="F"), 4))
    # Each pixel spreads its value over its three most affine pixels: table
    # row i is (unused, 3, j1, j2, j3), positions counted from 0.
    targets = np.zeros((n, 5), order="F")
    for i in range(n):
        column = transition[:, i].copy()
        targets[i, :2] = (i, 3)
        for k in range(3):
            j = int(np.argmax(column))  # the first of equal maxima, as MATLAB's max
            targets[i, 2 + k] = j
            column[j] = -np.inf
    votes = mexkit.spread_accumulate(v, targets, n)
    results = {"level%d" % k: levels[k] for k in range(1, len(levels))}
    results.update(packed=packed, stats=stats, transition=transition, votes=votes)
    return results


def figures(picture, weights, threshold):
    """What a worker sends back by default: the chain's stats and votes."""
    results = chain(picture, weights, threshold)
    return {"stats": results["stats"], "votes": results["votes"]}


def coarse_shape(rows, cols):
    """The shape of the fourth reduction: pyramid_reduce halves both sides
    while both are at least 11."""
    for _ in range(REDUCTIONS):
        if rows >= 11 and cols >= 11:
            rows, cols = rows // 2, cols // 2
    return rows, cols


def spatial_weights(h, w):
    """exp(-squared distance / 8) between the pixels of an h x w grid (pixel
    i at row i % h, column i // h), zero on the diagonal, as in the worked
    example."""
    pixel = np.arange(h * w)
    dr = (pixel % h)[:, None] - (pixel % h)[None, :]
    dc = (pixel // h)[:, None] - (pixel // h)[None, :]
    weights = np.exp(-(dr * dr + dc * dc) / 8.0)
    np.fill_diagonal(weights, 0.0)
    return np.asfortranarray(weights)


def synthetic_picture(k, rows=480, cols=640):
    """Picture k of a batch: a smooth wave, seven bright blobs whose places
    and sizes follow from k, and fine grain from NumPy's PCG64 seeded with k;
    rows x cols float64 in Fortran order. The same k gives the same picture
    in every process of one machine."""
    r = np.arange(rows, dtype=np.float64)[:, None]
    c = np.arange(cols, dtype=np.float64)[None, :]
    p = 0.35 + 0.15 * np.sin(c * 0.013 * (1 + k % 5) + k) * np.cos(r * 0.011 * (1 + k % 3) - k)
    step = np.array([0.6180339887, 0.4142135624, 0.7320508076])
    offset = np.array([0.3819660113, 0.5857864376, 0.2679491924])
    for b in range(1, 8):
        u = np.mod(k * step + b * offset, 1.0)
        r0, c0, s = rows * u[0], cols * u[1], 8 + 24 * u[2]
        p = p + 0.5 * np.exp(-(r - r0) ** 2 / (2 * s * s)) * np.exp(-(c - c0) ** 2 / (2 * s * s))
    p += 0.04 * (np.random.default_rng(k).random((rows, cols)) - 0.5)
    return np.asfortranarray(p)


def picture_stack(count, rows=480, cols=640):
    """count synthetic pictures as one rows x cols x count Fortran-ordered
    stack: picture k is stack[:, :, k]."""
    stack = np.empty((rows, cols, count), order="F")
    for k in range(count):
        stack[:, :, k] = synthetic_picture(k, rows, cols)
    return stack


def made_on_the_worker(k, weights, threshold, rows, cols, task):
    """task on synthetic picture k, made by the process that runs this (as a
    worker would load its picture from storage that all workers see)."""
    return task(synthetic_picture(k, rows, cols), weights, threshold)


def run_serial(pictures, weights, threshold, task=figures):
    """task(picture, weights, threshold) for every picture, one after another
    in this process."""
    return [task(picture, weights, threshold) for picture in pictures]


def run_on_cluster(client, pictures, weights, threshold, task=figures, progress=None):
    """task(picture, weights, threshold) for every picture, one Dask task a
    picture, on the cluster of client; returns the results in order. The
    arrays among pictures are sent to the workers first (client.scatter);
    other items (e.g. the indices that made_on_the_worker takes) go as they
    are. weights goes once to every worker. progress(done, total) is called
    as pictures finish. The first picture that fails raises its exception
    here, after a line that names it, and the rest are cancelled."""
    from dask.distributed import as_completed

    pictures = list(pictures)
    arrays = [k for k, p in enumerate(pictures) if isinstance(p, np.ndarray)]
    # hash=False: keys of their own, so that a release of an earlier call's
    # copy of the same data (when its futures are collected) cannot cancel
    # this call's tasks.
    if arrays:
        for k, future in zip(arrays, client.scatter([pictures[k] for k in arrays], hash=False)):
            pictures[k] = future
    shared = client.scatter(weights, broadcast=True, hash=False)
    futures = [client.submit(task, picture, shared, threshold, pure=False) for picture in pictures]
    index = {future.key: k for k, future in enumerate(futures)}
    results = [None] * len(futures)
    for done, future in enumerate(as_completed(futures), 1):
        try:
            results[index[future.key]] = future.result()
        except BaseException:
            print("picture %d failed:" % index[future.key], file=sys.stderr)
            client.cancel(futures)
            raise
        if progress is not None:
            progress(done, len(futures))
    return results


def same_bits(a, b):
    """True when two lists of per-picture result dicts hold the same names,
    shapes and bits (NaN payloads and signs of zeros count)."""
    if len(a) != len(b):
        return False
    for x, y in zip(a, b):
        if list(x) != list(y):
            return False
        for name in x:
            p, q = np.asarray(x[name]), np.asarray(y[name])
            if p.shape != q.shape or p.dtype != q.dtype or p.tobytes(order="F") != q.tobytes(order="F"):
                return False
    return True


def _dimensions(text):
    try:
        rows, cols = (int(part) for part in text.lower().split("x"))
    except ValueError:
        raise argparse.ArgumentTypeError("expected ROWSxCOLS, e.g. 480x640, not %r" % text)
    if rows < 1 or cols < 1:
        raise argparse.ArgumentTypeError("both sides must be at least 1, not %r" % text)
    return rows, cols


def _positive(text):
    value = int(text)
    if value < 1:
        raise argparse.ArgumentTypeError("must be at least 1, not %s" % text)
    return value


def _progress(every):
    started = time.perf_counter()

    def report(done, total):
        if done == total or done % every == 0:
            print("  %d/%d pictures done (%.2f s)" % (done, total, time.perf_counter() - started),
                  flush=True)
    return report


def main(argv=None):
    parser = argparse.ArgumentParser(
        description="Runs the worked example's chain of the six mexkit modules over a stack of "
                    "synthetic pictures on a dask.distributed cluster, printing progress, the "
                    "time and a summary of the results.")
    parser.add_argument("--pictures", type=_positive, default=64, metavar="N",
                        help="number of pictures (default: 64)")
    parser.add_argument("--size", type=_dimensions, default=(480, 640), metavar="ROWSxCOLS",
                        help="picture size (default: 480x640)")
    parser.add_argument("--scheduler", metavar="ADDRESS",
                        help="use the existing cluster whose scheduler is at ADDRESS (e.g. "
                             "tcp://10.0.0.5:8786) instead of starting a local one")
    parser.add_argument("--workers", type=_positive, default=min(4, os.cpu_count() or 1),
                        metavar="N",
                        help="worker processes of the local cluster, one thread each "
                             "(default: 4, or the number of cores when fewer)")
    parser.add_argument("--dashboard", default="127.0.0.1:8787", metavar="ADDRESS",
                        help="where the local cluster's dashboard listens (default: "
                             "127.0.0.1:8787; another free port when that one is taken)")
    parser.add_argument("--keep", choices=("figures", "all"), default="figures",
                        help="what a worker sends back for each picture: the maxima statistics "
                             "and votes (default), or every result of the chain")
    parser.add_argument("--source", choices=("client", "workers"), default="client",
                        help="where the pictures are made: in this process, as one stack that "
                             "is sent to the workers (default), or each by the worker that runs "
                             "it, as when the workers load pictures from shared storage")
    parser.add_argument("--serial", action="store_true",
                        help="also run the pictures one after another in this process, print the "
                             "speed-up, and fail unless both runs give the same bits")
    args = parser.parse_args(argv)

    if _MISSING is not None:
        parser.exit(2, "dask_pictures: %s; the example needs NumPy and the mexkit package (see "
                       "the README, From Python)\n" % _MISSING)
    try:
        from dask.distributed import Client, LocalCluster
    except ImportError as missing:
        parser.exit(2, "dask_pictures: %s; the example needs Dask's distributed scheduler "
                       "(Debian: apt-get install python3-dask python3-distributed)\n" % missing)

    rows, cols = args.size
    task = chain if args.keep == "all" else figures
    weights = spatial_weights(*coarse_shape(rows, cols))
    started = time.perf_counter()
    if args.source == "client":
        stack = picture_stack(args.pictures, rows, cols)
        pictures = [stack[:, :, k] for k in range(args.pictures)]
        print("dask_pictures: a stack of %d pictures of %dx%d (%.2f s to make it), coarse level "
              "%dx%d" % (args.pictures, rows, cols, time.perf_counter() - started,
                         *coarse_shape(rows, cols)), flush=True)
    else:
        pictures = list(range(args.pictures))
        task = functools.partial(made_on_the_worker, rows=rows, cols=cols, task=task)
        print("dask_pictures: %d pictures of %dx%d, each made where it runs, coarse level %dx%d"
              % (args.pictures, rows, cols, *coarse_shape(rows, cols)), flush=True)

    serial = None
    if args.serial:
        print("  serial run ...", flush=True)
        started = time.perf_counter()
        serial = run_serial(pictures, weights, THRESHOLD, task)
        serial_seconds = time.perf_counter() - started
        print("  serial run: %.2f s (%.0f ms a picture)"
              % (serial_seconds, 1000 * serial_seconds / args.pictures), flush=True)

    started = time.perf_counter()
    if args.scheduler:
        print("  connecting to %s ..." % args.scheduler, flush=True)
        cluster = None
        client = Client(args.scheduler)
    else:
        print("  starting a local cluster of %d worker processes ..." % args.workers, flush=True)
        # Everything on 127.0.0.1: the scheduler, the workers and their own
        # HTTP servers (which otherwise listen on every interface).
        cluster = LocalCluster(n_workers=args.workers, threads_per_worker=1, processes=True,
                               host="127.0.0.1", dashboard_address=args.dashboard,
                               worker_dashboard_address="127.0.0.1:0")
        client = Client(cluster)
    try:
        client.wait_for_workers(1)
        workers = len(client.scheduler_info()["workers"])
        # One call on every worker loads mexkit there, so that the run below
        # times the pictures, not the imports.
        client.run(lambda: mexkit.pyramid_reduce(np.zeros((1, 1))))
        start_seconds = time.perf_counter() - started
        print("  %d workers ready (%.2f s; dashboard %s)" % (workers, start_seconds,
                                                           client.dashboard_link), flush=True)
        print("  parallel run ...", flush=True)
        started = time.perf_counter()
        results = run_on_cluster(client, pictures, weights, THRESHOLD, task,
                                 progress=_progress(max(1, args.pictures // 8)))
        parallel_seconds = time.perf_counter() - started
    finally:
        client.close()
        if cluster is not None:
            cluster.close()
    print("  parallel run: %.2f s on %d workers (%.0f ms a picture)"
          % (parallel_seconds, workers, 1000 * parallel_seconds / args.pictures))

    maxima = np.sum([r["stats"][:, 1] for r in results], axis=0)
    print("results: local maxima >= %.1f per level, over all pictures: %s"
          % (THRESHOLD, " ".join("%d" % m for m in maxima)))
    if serial is not None:
        print("speed-up: %.2f on %d workers (%.2f counting their start)"
              % (serial_seconds / parallel_seconds, workers,
                 serial_seconds / (start_seconds + parallel_seconds)))
        if not same_bits(serial, results):
            print("results: NOT bit-identical to the serial run", file=sys.stderr)
            return 1
        print("results: bit-identical to the serial run (%s of all %d pictures)"
              % ("every result" if args.keep == "all" else "stats and votes", args.pictures))
    return 0


if __name__ == "__main__":
    sys.exit(main())
