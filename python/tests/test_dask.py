"""The Dask example (python/examples/dask_pictures.py) on a two-worker local
cluster that listens on 127.0.0.1 only: the same bits as a serial loop, and
a bad picture's exception back in the client whole."""
import functools
import pickle

import numpy as np
import pytest

import mexkit
import dask_pictures as dp

distributed = pytest.importorskip(
    "distributed", reason="Dask's distributed scheduler is missing "
                          "(Debian: python3-dask python3-distributed)")

ROWS, COLS = 96, 128  # small pictures: four reductions down to 6 x 8
WEIGHTS = dp.spatial_weights(*dp.coarse_shape(ROWS, COLS))


@pytest.fixture(scope="module")
def client():
    with distributed.LocalCluster(n_workers=2, threads_per_worker=1, processes=True,
                                  host="127.0.0.1", dashboard_address="127.0.0.1:0",
                                  worker_dashboard_address="127.0.0.1:0") as cluster, \
            distributed.Client(cluster) as c:
        c.wait_for_workers(2)
        yield c


def test_the_cluster_listens_on_loopback_only(client):
    info = client.scheduler_info()
    addresses = [info["address"]] + list(info["workers"])
    assert len(addresses) == 3
    assert all(a.startswith("tcp://127.0.0.1:") for a in addresses), addresses

    # where a worker's own HTTP server listens (client.run hands the worker to
    # a function that takes dask_worker; get_worker() works only in a task)
    def http_addresses(dask_worker):
        server = dask_worker.http_server
        return sorted({s.getsockname()[0] for s in server._sockets.values()})

    assert set(map(tuple, client.run(http_addresses).values())) == {("127.0.0.1",)}


@pytest.mark.parametrize("source", ["client", "workers"])
def test_the_cluster_gives_the_serial_loops_bits(client, source):
    # Every result of the chain (levels, packed, stats, transition, votes) for
    # eight pictures: sent from the client as one stack, or each made by the
    # worker that runs it.
    if source == "client":
        stack = dp.picture_stack(8, ROWS, COLS)
        pictures = [stack[:, :, k] for k in range(8)]
        task = dp.chain
    else:
        pictures = list(range(8))
        task = functools.partial(dp.made_on_the_worker, rows=ROWS, cols=COLS, task=dp.chain)
    done = []
    remote = dp.run_on_cluster(client, pictures, WEIGHTS, dp.THRESHOLD, task,
                               progress=lambda d, n: done.append((d, n)))
    serial = dp.run_serial(pictures, WEIGHTS, dp.THRESHOLD, task)
    assert done == [(d, 8) for d in range(1, 9)]
    assert dp.same_bits(serial, remote)
    assert list(serial[0]) == ["level1", "level2", "level3", "level4", "packed", "stats",
                               "transition", "votes"]
    # The pictures differ, so equal lists are not a property of any one picture.
    assert not dp.same_bits(serial[:1], serial[1:2])


def test_same_bits_sees_a_sign_of_zero_and_a_nan_payload():
    one = [{"x": np.array([0.0, np.nan])}]
    assert dp.same_bits(one, [{"x": np.array([0.0, np.nan])}])
    assert not dp.same_bits(one, [{"x": np.array([-0.0, np.nan])}])
    assert not dp.same_bits(one, [{"x": np.array([0.0, -np.nan])}])
    assert not dp.same_bits(one, [{"x": np.array([[0.0, np.nan]])}])


@pytest.mark.parametrize("bad, identifier", [
    (np.zeros((ROWS, COLS, 2), order="F"), "pyramidReduce:notMatrix"),
    (np.zeros((ROWS, COLS), dtype=np.complex128), "pyramidReduce:notRealDouble"),
])
def test_a_bad_picture_raises_its_mexkit_error_in_the_client(client, bad, identifier, capsys):
    with pytest.raises(mexkit.Error if identifier.endswith("notMatrix") else TypeError) as local:
        dp.figures(bad, WEIGHTS, dp.THRESHOLD)
    again = pickle.loads(pickle.dumps(local.value))  # as a process pool sends it
    assert (type(again), again.identifier, str(again)) == \
        (type(local.value), identifier, str(local.value))
    stack = dp.picture_stack(4, ROWS, COLS)
    pictures = [stack[:, :, 0], stack[:, :, 1], bad, stack[:, :, 3]]
    with pytest.raises(type(local.value)) as remote:
        dp.run_on_cluster(client, pictures, WEIGHTS, dp.THRESHOLD)
    assert remote.value.identifier == local.value.identifier == identifier
    assert str(remote.value) == str(local.value)
    assert "picture 2 failed" in capsys.readouterr().err


def test_the_script_on_an_existing_cluster(client, capsys):
    # --scheduler: the script's own path, on the test's cluster.
    status = dp.main(["--scheduler", client.scheduler.address, "--pictures", "4",
                      "--size", "%dx%d" % (ROWS, COLS), "--serial", "--keep", "all"])
    out = capsys.readouterr().out
    assert status == 0, out
    assert "4/4 pictures done" in out
    assert "bit-identical to the serial run (every result of all 4 pictures)" in out


def test_the_script_answers_help(capsys):
    with pytest.raises(SystemExit) as leaving:
        dp.main(["--help"])
    assert leaving.value.code == 0
    out = capsys.readouterr().out
    assert "--scheduler ADDRESS" in out and "--workers N" in out
