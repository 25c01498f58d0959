#!/usr/bin/env python3
"""The layout rules of the tree, checked on the files of a checkout.

    python3 tests/check_layout.py [ROOT]     check the tree at ROOT (default:
                                             the checkout holding this file)
    python3 tests/check_layout.py --self-test
                                             also check small trees broken on
                                             purpose, which must be rejected

Rules (docs/architecture.md):
  * A module is one folder: no file is named after a module (its function
    name or its folder, in any case) outside that module's folder, except the
    Python wrappers (python/src/mexkit/) and the documents (docs/).
  * host/ by job, no include arrow running back up: a file in host/common/
    includes only host/common/ headers; one in host/gateway/ only
    host/gateway/ and host/common/ ones; one in host/standin/ nothing from
    host/testing/.

The files are those git lists in a checkout, every file below ROOT otherwise
(build folders left out). Exits 1 with one line per violation.
"""
import os
import re
import subprocess
import sys
import tempfile

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "python"))
import mexkit_build  # noqa: E402  (the Python reader of modules.txt)

EXEMPT = ("python/src/mexkit/", "docs/")
# What each layer of host/ may include from: itself and the layers below it.
LAYERS = {
    "common": ("common",),
    "gateway": ("gateway", "common"),
    "standin": ("standin", "gateway", "common"),
    "testing": ("testing", "standin", "gateway", "common"),
}
INCLUDE = re.compile(r'^\s*#\s*include\s+"([^"]+)"', re.M)


def tree_files(root):
    if os.path.isdir(os.path.join(root, ".git")) or os.path.isfile(os.path.join(root, ".git")):
        out = subprocess.run(["git", "-C", root, "ls-files", "-z"], check=True,
                             stdout=subprocess.PIPE).stdout.decode()
        return sorted(p for p in out.split("\0") if p and os.path.exists(os.path.join(root, p)))
    found = []
    for base, dirs, files in os.walk(root):
        dirs[:] = [d for d in dirs if not d.startswith((".", "build"))]
        for f in files:
            found.append(os.path.relpath(os.path.join(base, f), root).replace(os.sep, "/"))
    return sorted(found)


def misplaced(root, files):
    """Files named after a module outside that module's folder."""
    problems = []
    keys = []
    for name, folder in mexkit_build.modules(root):
        keys.append((name.lower(), folder))
        keys.append((folder.lower(), folder))
    for path in files:
        if path.startswith(EXEMPT):
            continue
        lowered = path.lower()
        for key, folder in keys:
            if key in lowered and not path.startswith(folder + "/"):
                problems.append("%s is named after module %s but is outside %s/ "
                                "(move it into the module's folder)" % (path, folder, folder))
                break
    return problems


def arrows(root, files):
    """#include lines in host/ that run back up a layer."""
    problems = []
    present = {}
    for path in files:
        parts = path.split("/")
        if len(parts) >= 3 and parts[0] == "host" and parts[1] in LAYERS:
            present.setdefault(parts[-1], set()).add(parts[1])
    for path in files:
        parts = path.split("/")
        if not (len(parts) >= 3 and parts[0] == "host" and parts[1] in LAYERS):
            continue
        if not path.endswith((".h", ".cpp")):
            continue
        layer = parts[1]
        with open(os.path.join(root, path), encoding="utf-8", errors="replace") as f:
            text = f.read()
        for header in INCLUDE.findall(text):
            base = header.split("/")[-1]
            homes = present.get(base, set())
            if not homes:
                continue  # a header from outside host/ (a system or host SDK one)
            if not homes & set(LAYERS[layer]):
                problems.append("%s includes \"%s\" from host/%s/, which host/%s/ must not "
                                "include (allowed: %s)" % (path, header, "/".join(sorted(homes)),
                                                           layer, ", ".join(LAYERS[layer])))
    return problems


def check(root):
    files = tree_files(root)
    return misplaced(root, files) + arrows(root, files)


def self_test():
    """Small trees with one fault each; every one must be reported."""
    cases = {
        "a module's piece outside its folder": {
            "bench/bench_fooBar.cpp": "", "foo_bar/foo_bar.cpp": ""},
        "a folder named after a module elsewhere": {
            "reliability/corpus/foo_bar/x": "", "foo_bar/foo_bar.cpp": ""},
        "common including gateway": {
            "host/common/a.h": '#include "b.h"\n', "host/gateway/b.h": ""},
        "gateway including testing": {
            "host/gateway/a.cpp": '#include "t.h"\n', "host/testing/t.h": ""},
        "standin including testing": {
            "host/standin/s.cpp": '#include "t.h"\n', "host/testing/t.h": ""},
    }
    good = {"host/gateway/a.cpp": '#include "c.h"\n#include <vector>\n', "host/common/c.h": "",
            "foo_bar/bench/bench_fooBar.cpp": "", "python/src/mexkit/foo_bar.py": "",
            "docs/foo_bar.md": ""}
    failures = []
    for label, files in list(cases.items()) + [("a good tree", good)]:
        with tempfile.TemporaryDirectory() as tmp:
            with open(os.path.join(tmp, "modules.txt"), "w") as f:
                f.write("fooBar foo_bar\n")
            for path, text in files.items():
                os.makedirs(os.path.dirname(os.path.join(tmp, path)), exist_ok=True)
                with open(os.path.join(tmp, path), "w") as f:
                    f.write(text)
            found = check(tmp)
        if (label == "a good tree") == bool(found):
            failures.append("self-test: %s: %s" % (label, found or "not reported"))
    return failures


def main(argv):
    if argv and argv[0] in ("-h", "--help"):
        print(__doc__)
        return 0
    problems = []
    if argv and argv[0] == "--self-test":
        problems += self_test()
        argv = argv[1:]
    root = os.path.abspath(argv[0]) if argv else os.path.dirname(HERE)
    problems += check(root)
    for p in problems:
        print(p)
    print("layout: %s" % ("%d problems" % len(problems) if problems else "ok"))
    return 1 if problems else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
