#!/usr/bin/env python3
"""Installs the package the way a user does and uses it on a picture.

Copies the parts of the checkout the package is built from into a temporary
folder, creates a virtual environment there with the system's site packages
(python3 -m venv --system-site-packages), runs
pip install --no-build-isolation --no-index ./python in the copy (offline,
with the system's pybind11, NumPy and setuptools), then imports mexkit from
the environment and runs every function on a 480 x 640 picture. Exits 0 when
all of that works. MEXKIT_BUILD_JOBS sets the compile jobs (default 4).
"""
import argparse
import os
import shutil
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
PYTHON_DIR = os.path.dirname(HERE)
ROOT = os.path.dirname(PYTHON_DIR)
sys.path.insert(0, PYTHON_DIR)
import mexkit_build  # noqa: E402

USE = r"""
import os, sys, numpy as np, mexkit
assert os.path.realpath(mexkit.__file__).startswith(os.path.realpath(sys.prefix)), mexkit.__file__
rows, cols = np.mgrid[0:480, 0:640]
picture = np.sin(rows / 17.0) * np.cos(cols / 23.0) + 0.01 * ((rows * 7 + cols * 13) % 11)
half = mexkit.pyramid_reduce(picture)
mean, count, total = mexkit.local_maxima_stats(picture, 0.5)
columns = mexkit.normalize_columns(picture)
stack = np.zeros((480, 640, 2), order="F"); stack[:, :, 0] = picture; stack[:240, :320, 1] = half
packed = mexkit.pack_map_stack(stack, np.array([[480.0, 640.0], [240.0, 320.0]]))
v = half[:8, 0]
r = mexkit.pairwise_weights(v, np.ones((8, 8)), np.zeros((8, 8)), 2)
table = np.column_stack([np.zeros(8), np.ones(8), np.arange(8.0)])
s = mexkit.spread_accumulate(v, table, 8)
assert half.shape == (240, 320) and half.flags.f_contiguous
assert count > 0 and mean > 0.5
assert np.allclose(columns.sum(axis=0), 1.0)
assert packed.shape == (480 * 640 + 240 * 320, 1)
assert np.array_equal(packed[:480 * 640, 0], picture.ravel(order="F"))
assert r.shape == (8, 8) and np.array_equal(s[:, 0], v)
print("mexkit from %s: %d local maxima >= 0.5 in a 480 x 640 picture, mean %.6f"
      % (os.path.dirname(mexkit.__file__), count, mean))
"""


def copy_tree(target):
    """The package's folder and everything it is built from."""
    ignore = shutil.ignore_patterns("build", "*.egg-info", "__pycache__", "*.so")
    shutil.copytree(PYTHON_DIR, os.path.join(target, "python"), ignore=ignore)
    shutil.copytree(os.path.join(ROOT, "host"), os.path.join(target, "host"), ignore=ignore)
    for _, folder in mexkit_build.modules(ROOT):
        shutil.copytree(os.path.join(ROOT, folder), os.path.join(target, folder), ignore=ignore)
    for name in ("CMakeLists.txt", "modules.txt", "LICENSE", os.path.join("cmake", "exact_flags.txt")):
        os.makedirs(os.path.dirname(os.path.join(target, name)), exist_ok=True)
        shutil.copy(os.path.join(ROOT, name), os.path.join(target, name))


def step(what, command, cwd, env=None):
    start = time.time()
    print("check_pip_install: %s ..." % what, flush=True)
    done = subprocess.run(command, cwd=cwd, env=env, stdout=subprocess.PIPE,
                          stderr=subprocess.STDOUT, text=True)
    if done.returncode != 0:
        sys.stdout.write(done.stdout)
        raise SystemExit("check_pip_install: %s failed (exit %d): %s"
                         % (what, done.returncode, " ".join(command)))
    print("check_pip_install: %s: done in %.1f s" % (what, time.time() - start), flush=True)
    return done.stdout


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     epilog=__doc__.split("\n\n", 1)[1])
    parser.add_argument("--python", default="/usr/bin/python3" if os.path.exists(
        "/usr/bin/python3") else sys.executable,
        help="the Python to make the environment with (default: %(default)s)")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="mexkit-pip-")
    try:
        source = os.path.join(work, "mexkit")
        copy_tree(source)
        venv = os.path.join(work, "venv")
        step("python3 -m venv --system-site-packages",
             [args.python, "-m", "venv", "--system-site-packages", venv], work)
        python = os.path.join(venv, "bin", "python3")
        env = dict(os.environ)
        env.setdefault("MEXKIT_BUILD_JOBS", "4")
        env.pop("PYTHONPATH", None)
        step("pip install --no-build-isolation ./python (offline)",
             [python, "-m", "pip", "install", "--no-build-isolation", "--no-index",
              "--no-cache-dir", "--disable-pip-version-check", "-q", "./python"], source, env)
        sys.stdout.write(step("import mexkit on a 480 x 640 picture", [python, "-c", USE], work,
                              env))
    finally:
        if args.keep:
            print("check_pip_install: kept %s" % work)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
