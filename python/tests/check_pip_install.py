#!/usr/bin/env python3
"""Installs the package the way a user does and uses it on a picture.

Copies the checkout's files (git ls-files: tracked and untracked files not
ignored, no build folders) into a temporary folder, makes an sdist there
(python3 -m build --sdist --no-isolation), installs that sdist into a fresh
virtual environment (python3 -m venv --system-site-packages) from a folder
with no checkout in it, offline (pip install --no-build-isolation
--no-index), then imports mexkit from the environment, checks its
__version__ and runs every function on a 480 x 640 picture, there and in
python/ of the checkout (which must not shadow the installed package). Exits 0
when all of that works.

--all also installs from the copied checkout itself, once with
pip install --no-build-isolation . and once with pip install -e . (editable),
each into its own fresh environment. MEXKIT_BUILD_JOBS sets the compile jobs
(default 4).
"""
import argparse
import glob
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
where = os.path.realpath(mexkit.__file__)
assert where.startswith(os.path.realpath(EXPECTED)), (where, EXPECTED)
assert mexkit.__version__ == VERSION, (mexkit.__version__, VERSION)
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
assert half.shape == (240, 320)
assert count > 0 and mean > 0.5
assert np.allclose(columns.sum(axis=0), 1.0)
assert packed.shape == (480 * 640 + 240 * 320,)
assert np.array_equal(packed[:480 * 640], picture.ravel(order="F"))
assert r.shape == (8, 8) and np.array_equal(s, v)
print("mexkit %s from %s: %d local maxima >= 0.5 in a 480 x 640 picture, mean %.6f"
      % (mexkit.__version__, os.path.dirname(mexkit.__file__), count, mean))
"""


def copy_checkout(target):
    """The checkout's files as a fresh clone has them (plus files not yet
    committed), without build folders."""
    listed = subprocess.run(["git", "-C", ROOT, "ls-files", "-z", "--cached", "--others",
                             "--exclude-standard"], check=True, stdout=subprocess.PIPE).stdout
    for name in sorted(set(listed.decode().split("\0")) - {""}):
        source = os.path.join(ROOT, name)
        if not os.path.isfile(source):
            continue  # deleted in the working tree
        os.makedirs(os.path.dirname(os.path.join(target, name)), exist_ok=True)
        shutil.copy2(source, os.path.join(target, name))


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


def venv(python, path, work):
    step("python3 -m venv --system-site-packages %s" % os.path.basename(path),
         [python, "-m", "venv", "--system-site-packages", path], work)
    return os.path.join(path, "bin", "python3")


PIP = ["-m", "pip", "install", "--no-build-isolation", "--no-index", "--no-cache-dir",
       "--disable-pip-version-check", "-q"]


def use(python, expected, work, env):
    """Imports mexkit in a folder of its own (and once from python/ of the
    checkout, which must not shadow the installed package)."""
    script = "EXPECTED = %r\nVERSION = %r\n" % (expected, mexkit_build.version()) + USE
    sys.stdout.write(step("import mexkit on a 480 x 640 picture", [python, "-c", script], work, env))


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     epilog=__doc__.split("\n\n", 1)[1])
    parser.add_argument("--python", default="/usr/bin/python3" if os.path.exists(
        "/usr/bin/python3") else sys.executable,
        help="the Python to make the environments with (default: %(default)s)")
    parser.add_argument("--all", action="store_true",
                        help="also pip install . and pip install -e . from the checkout")
    parser.add_argument("--keep", action="store_true", help="keep the temporary folder")
    args = parser.parse_args()

    work = tempfile.mkdtemp(prefix="mexkit-pip-")
    env = dict(os.environ)
    env.setdefault("MEXKIT_BUILD_JOBS", "4")
    env.pop("PYTHONPATH", None)
    try:
        checkout = os.path.join(work, "checkout")
        copy_checkout(checkout)
        step("python3 -m build --sdist --no-isolation",
             [args.python, "-m", "build", "--sdist", "--no-isolation", "--outdir",
              os.path.join(work, "dist"), checkout], work, env)
        (sdist,) = glob.glob(os.path.join(work, "dist", "mexkit-*.tar.gz"))
        # The sdist alone: the checkout is gone before it is installed.
        shutil.move(checkout, os.path.join(work, "kept-checkout"))
        alone = os.path.join(work, "alone")
        os.makedirs(alone)
        python = venv(args.python, os.path.join(work, "venv-sdist"), work)
        step("pip install %s (no checkout present, offline)" % os.path.basename(sdist),
             [python] + PIP + [sdist], alone, env)
        use(python, os.path.join(work, "venv-sdist"), alone, env)
        shutil.move(os.path.join(work, "kept-checkout"), checkout)
        # Started in python/ of a checkout, Python still imports the installed package.
        use(python, os.path.join(work, "venv-sdist"), os.path.join(checkout, "python"), env)
        if args.all:
            python = venv(args.python, os.path.join(work, "venv-root"), work)
            step("pip install --no-build-isolation . (offline)", [python] + PIP + ["."],
                 checkout, env)
            use(python, os.path.join(work, "venv-root"), os.path.join(checkout, "python"), env)
            python = venv(args.python, os.path.join(work, "venv-editable"), work)
            step("pip install --no-build-isolation -e . (offline)",
                 [python] + PIP + ["-e", "."], checkout, env)
            use(python, os.path.join(checkout, "python", "src"), os.path.join(checkout, "python"),
                env)
    finally:
        if args.keep:
            print("check_pip_install: kept %s" % work)
        else:
            shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
