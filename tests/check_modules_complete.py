#!/usr/bin/env python3
"""Every module of modules.txt has what a module must have outside its C++
(the checklist of "Adding a module" in docs/architecture.md):

  * a help file <folder>/<name>.m whose help text shows the calling syntax
    ("name(" in a line of the help), with at least one %!demo block, and
    listing every error id the module raises: the ids its gateway raises by
    name, the ids its bad-input cases (<folder>/reliability/cases_<name>.m)
    expect and the ids of its %!error tests;
  * a row in the README's error-id table for every id of its help file, and
    no row for an id the help file does not list;
  * a line "%   name - summary" in Contents.m;
  * a place in the MATLAB suite: a section "%% name: ..." in
    tests/matlab/test_errors.m and in tests/matlab/test_results.m;
  * a Python function: with --python DIR, `import mexkit` from DIR gives a
    callable mexkit.<folder>, and mexkit._core lists the module.

    python3 tests/check_modules_complete.py [--python DIR] [--only NAME,...] [ROOT]
    python3 tests/check_modules_complete.py --list-ids [--only NAME,...] [ROOT]
                                   print the error ids each help file lists
                                   (the ids scripts/test_reliability.sh holds
                                   to those the modules raise), one a line

ROOT defaults to the checkout holding this file; --only checks those modules
alone (a build of some modules). Prints one line per missing piece, naming
the module and the file, and exits 1 when anything is missing.
"""
import argparse
import os
import re
import subprocess
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.join(os.path.dirname(HERE), "python"))
import mexkit_build  # noqa: E402  (the Python reader of modules.txt)

README_BEGIN = "<!-- error-ids:begin -->"
README_END = "<!-- error-ids:end -->"


def read(path):
    with open(path, encoding="utf-8", errors="replace") as f:
        return f.read()


def help_text(text):
    """The help block: the first run of % comment lines."""
    lines = text.splitlines()
    start = next((i for i, l in enumerate(lines) if l.startswith("%")), None)
    if start is None:
        return ""
    block = []
    for line in lines[start:]:
        if not line.startswith("%") or line.startswith("%!"):
            break
        block.append(line)
    return "\n".join(block)


def readme_ids(root):
    """The ids of the README's error-id table, or None without the table."""
    path = os.path.join(root, "README.md")
    if not os.path.exists(path):
        return None
    text = read(path)
    if README_BEGIN not in text or README_END not in text:
        return None
    table = text.split(README_BEGIN, 1)[1].split(README_END, 1)[0]
    return set(re.findall(r"^\| `([A-Za-z]\w*:[A-Za-z]\w*)` \|", table, re.M))


def raised_ids(root, name, folder):
    """The ids the module raises by name: in its gateway, its bad-input cases
    and its %!error tests."""
    ids = set()
    directory = os.path.join(root, folder)
    for f in sorted(os.listdir(directory)):
        if f.endswith("_gateway.cpp"):
            for reason in re.findall(r'raiseError\(\s*\w+\s*,\s*"(\w+)"', read(os.path.join(directory, f))):
                ids.add("%s:%s" % (name, reason))
    cases = os.path.join(directory, "reliability", "cases_%s.m" % name)
    if os.path.exists(cases):
        text = read(cases)
        ids.update("%s:%s" % (name, r) for r in re.findall(r"\bid\('(\w+)'\)", text))
        if "rel_wrong_classes(" in text:
            ids.add("%s:notRealDouble" % name)
    help_file = os.path.join(directory, name + ".m")
    if os.path.exists(help_file):
        ids.update(re.findall(r"^%!error\s+id=(" + re.escape(name) + r":\w+)", read(help_file), re.M))
    return ids


def check_help(root, name, folder):
    problems = []
    path = os.path.join(folder, name + ".m")
    if not os.path.exists(os.path.join(root, path)):
        return ["%s: no help file %s" % (name, path)], set()
    text = read(os.path.join(root, path))
    block = help_text(text)
    if name + "(" not in block:
        problems.append("%s: the help of %s shows no calling syntax (a line with '%s(')"
                        % (name, path, name))
    if not re.search(r"^%!demo\b", text, re.M):
        problems.append("%s: %s has no %%!demo block" % (name, path))
    listed = set(re.findall(r"^%\s+(" + re.escape(name) + r":[A-Za-z]\w*)\s", block, re.M))
    missing = sorted(raised_ids(root, name, folder) - listed)
    if missing:
        problems.append("%s: the help of %s does not list the error ids %s, which the module "
                        "raises" % (name, path, ", ".join(missing)))
    if not listed:
        problems.append("%s: the help of %s lists no error id (lines '%%     %s:reason  when')"
                        % (name, path, name))
    return problems, listed


def check_module(root, name, folder, readme):
    problems, listed = check_help(root, name, folder)
    if readme is None:
        problems.append("%s: README.md has no error-id table (between %s and %s)"
                        % (name, README_BEGIN, README_END))
    else:
        mine = {i for i in readme if i.startswith(name + ":")}
        for i in sorted(listed - mine):
            problems.append("%s: README.md's error-id table has no row for %s (listed in %s/%s.m)"
                            % (name, i, folder, name))
        for i in sorted(mine - listed):
            problems.append("%s: README.md's error-id table has a row for %s, which %s/%s.m "
                            "does not list" % (name, i, folder, name))
    contents = read(os.path.join(root, "Contents.m"))
    if not re.search(r"^%\s+" + re.escape(name) + r"\s+- \S", contents, re.M):
        problems.append("%s: Contents.m has no line '%%   %s - summary'" % (name, name))
    for suite in ("test_errors.m", "test_results.m"):
        path = os.path.join(root, "tests", "matlab", suite)
        text = read(path) if os.path.exists(path) else ""
        if not re.search(r"^%%\s+" + re.escape(name) + r":", text, re.M):
            problems.append("%s: the MATLAB suite has no section '%%%% %s: ...' in tests/matlab/%s"
                            % (name, name, suite))
    return problems


def check_python(directory, modules):
    """mexkit.<folder> callable and the module in mexkit._core.modules, for
    each module, from the package in directory."""
    code = ("import sys, mexkit\n"
            "for name, folder in [tuple(a.split(':')) for a in sys.argv[1:]]:\n"
            "    f = getattr(mexkit, folder, None)\n"
            "    if not callable(f):\n"
            "        print('%s: the Python package has no function mexkit.%s "
            "(a documented function in python/src/mexkit/<folder>.py)' % (name, folder))\n"
            "    elif not (f.__doc__ or '').strip():\n"
            "        print('%s: mexkit.%s has no docstring' % (name, folder))\n"
            "    if name not in mexkit._core.modules:\n"
            "        print('%s: mexkit._core does not know the module (its modules: %s)'"
            " % (name, ', '.join(mexkit._core.modules)))\n")
    env = dict(os.environ, PYTHONPATH=directory, PYTHONDONTWRITEBYTECODE="1")
    # Debian's Python, which has NumPy, even when another one comes first on PATH.
    python = "/usr/bin/python3" if os.path.exists("/usr/bin/python3") else sys.executable
    run = subprocess.run([python, "-c", code] + ["%s:%s" % m for m in modules],
                         env=env, stdout=subprocess.PIPE, stderr=subprocess.STDOUT,
                         universal_newlines=True)
    lines = [l for l in run.stdout.splitlines() if l.strip()]
    if run.returncode != 0:
        return ["python: cannot import mexkit from %s: %s" % (directory, lines[-1] if lines else "")]
    return lines


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter,
                                     epilog=__doc__.split("\n\n", 1)[1])
    parser.add_argument("--python", metavar="DIR", help="folder holding the built mexkit package")
    parser.add_argument("--only", metavar="NAME,...", help="check these modules alone")
    parser.add_argument("--list-ids", action="store_true",
                        help="print the error ids the help files list, one a line")
    parser.add_argument("root", nargs="?", default=os.path.dirname(HERE))
    args = parser.parse_args(argv)
    root = os.path.abspath(args.root)
    modules = mexkit_build.read_modules(os.path.join(root, "modules.txt"))
    if args.only:
        wanted = args.only.split(",")
        unknown = [n for n in wanted if n not in [m[0] for m in modules]]
        if unknown:
            parser.error("modules.txt lists no module %s" % ", ".join(unknown))
        modules = [m for m in modules if m[0] in wanted]
    if args.list_ids:
        for name, folder in modules:
            for i in sorted(check_help(root, name, folder)[1]):
                print(i)
        return 0
    readme = readme_ids(root)
    problems = []
    for name, folder in modules:
        problems += check_module(root, name, folder, readme)
    if args.python:
        problems += check_python(args.python, modules)
    else:
        print("modules complete: no --python folder given; the Python functions are not checked")
    for p in problems:
        print(p)
    names = ", ".join(m[0] for m in modules)
    if problems:
        print("modules complete: %d pieces missing (%s)" % (len(problems), names))
        return 1
    print("modules complete: %s have every piece" % names)
    return 0


if __name__ == "__main__":
    sys.exit(main())
