#!/usr/bin/env python3
"""What the extension mexkit._core is built from, for setup.py and CMake.

The package's Python files are in python/src/mexkit; setup.py at the root of
the repository builds it (pip install .), CMake's developer build puts it in
build/python.

The module list comes from the repository's modules.txt ("functionName folder"
per line), the flags from cmake/exact_flags.txt. For every module the
gateway (<folder>/*_gateway.cpp) is compiled through a generated source that
renames its entry point mexFunction to mexkit_py_<functionName> and defines
MEXKIT_MESSAGES_PYTHON (messages in Python's terms); the other
.cpp files of the folder are the computation.

    python3 mexkit_build.py --generate DIR   write the generated sources into
                                             DIR, print every source to compile
                                             (one per line)
    python3 mexkit_build.py --include-dirs   print the include folders
    python3 mexkit_build.py --flags          print the compile flags
    python3 mexkit_build.py --modules [FILE] print the modules of modules.txt
                                             (or FILE), "functionName folder"
                                             a line, or "error: ..." and fail
"""
import argparse
import os
import re
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
ROOT = os.path.dirname(HERE)

def flags(root=ROOT, compiler="unix"):
    """The exact-arithmetic flags of the project's GCC and Clang builds, or
    with compiler "msvc" of Visual C++ 2022 and later (cmake/exact_flags.txt,
    the one place they are kept), and the warnings."""
    path = os.path.join(root, "cmake", "exact_flags.txt")
    found = {}
    with open(path, encoding="utf-8") as f:
        for line in f:
            line = line.strip()
            if line and not line.startswith("#") and ":" in line:
                key, value = line.split(":", 1)
                found[key.strip()] = value.split()
    keys = ("msvc_std", "msvc_exact") if compiler == "msvc" else ("gnu_std", "gnu_exact")
    missing = [k for k in keys if k not in found]
    if missing:
        raise SystemExit("%s has no %s line" % (path, " or ".join(missing)))
    if compiler == "msvc":
        return found["msvc_std"] + found["msvc_exact"] + ["/W3"]
    return found["gnu_std"] + found["gnu_exact"] + ["-Wall", "-Wextra"]


def read_modules(path):
    """[(functionName, folder)] of a modules.txt file, in its order. The Python
    reader of the file (its grammar: the file's header); the same answers as
    cmake/ModuleList.cmake, +mexkit/moduleList.m and mexkit_modules in
    scripts/lib.sh. A malformed file raises SystemExit with the message."""
    with open(path, encoding="utf-8", newline="") as f:
        text = f.read()
    found = []
    name_line = {}
    dir_line = {}
    for number, line in enumerate(text.split("\n"), 1):
        if line.endswith("\r"):
            line = line[:-1]
        line = line.split("#", 1)[0].strip(" \t")
        if not line:
            continue
        fields = re.split(r"[ \t]+", line)
        if len(fields) != 2:
            raise SystemExit("%s:%d: expected 'functionName folder', got '%s'" % (path, number, line))
        name, folder = fields
        if not re.fullmatch(r"[A-Za-z][A-Za-z0-9_]*", name):
            raise SystemExit("%s:%d: '%s' is not a function name (a letter, then letters, "
                             "digits or underscores)" % (path, number, name))
        if not re.fullmatch(r"[a-z][a-z0-9_]*", folder):
            raise SystemExit("%s:%d: '%s' is not a folder name (a lower-case letter, then "
                             "lower-case letters, digits or underscores)" % (path, number, folder))
        if name in name_line:
            raise SystemExit("%s:%d: module %s is listed twice (first on line %d)"
                             % (path, number, name, name_line[name]))
        if folder in dir_line:
            raise SystemExit("%s:%d: folder %s is listed twice (first on line %d)"
                             % (path, number, folder, dir_line[folder]))
        name_line[name] = number
        dir_line[folder] = number
        found.append((name, folder))
    if not found:
        raise SystemExit("%s: lists no module" % path)
    return found


def modules(root=ROOT, only=None):
    """[(functionName, folder)] in the order of the module list; with only (a
    list of function names), those modules alone."""
    path = os.path.join(root, "modules.txt")
    if not os.path.exists(path):
        raise SystemExit("%s not found: mexkit is built from a checkout of the repository "
                         "(python/ beside modules.txt, host/ and the module folders)" % path)
    found = read_modules(path)
    if only is not None:
        unknown = sorted(set(only) - {name for name, _ in found})
        if unknown:
            raise SystemExit("%s lists no module %s" % (path, ", ".join(unknown)))
        found = [m for m in found if m[0] in only]
    return found


def _module_sources(root, folder):
    directory = os.path.join(root, folder)
    if not os.path.isdir(directory):
        raise SystemExit("module folder %s not found: mexkit is built from a checkout of the "
                         "repository (python/ beside host/ and the module folders)" % directory)
    names = sorted(n for n in os.listdir(directory) if n.endswith(".cpp"))
    gateways = [n for n in names if n.endswith("_gateway.cpp")]
    if len(gateways) != 1:
        raise SystemExit("%s: expected one *_gateway.cpp, found %d" % (directory, len(gateways)))
    cores = [os.path.join(directory, n) for n in names if n not in gateways]
    return os.path.join(directory, gateways[0]), cores


def include_dirs(root=ROOT, only=None):
    return ([os.path.join(root, "host", "common"), os.path.join(root, "host", "gateway"),
             os.path.join(HERE, "src")]
            + [os.path.join(root, folder) for _, folder in modules(root, only)])


def _write_if_changed(path, text):
    if os.path.exists(path):
        with open(path, encoding="utf-8") as f:
            if f.read() == text:
                return
    with open(path, "w", encoding="utf-8") as f:
        f.write(text)


def generate(outdir, root=ROOT, only=None):
    """Writes the renaming sources and mexkit_modules.inc into outdir (which
    then belongs on the include path); returns every source to compile."""
    os.makedirs(outdir, exist_ok=True)
    sources = [os.path.join(HERE, "src", "binding.cpp"),
               os.path.join(HERE, "src", "convert.cpp"),
               os.path.join(HERE, "src", "python_host.cpp"),
               os.path.join(root, "host", "common", "paths.cpp")]
    entries = []
    for name, folder in modules(root, only):
        gateway, cores = _module_sources(root, folder)
        wrapper = os.path.join(outdir, name + "_gateway_py.cpp")
        _write_if_changed(wrapper,
                          "// Generated by mexkit_build.py: the gateway of %s, its entry renamed,\n"
                          "// its messages in Python's terms (host/gateway_checks.h), its\n"
                          "// row-major paths on (host/gateway/row_major.h).\n"
                          "#define MEXKIT_MESSAGES_PYTHON 1\n"
                          "#define MEXKIT_HOST_PYTHON 1\n"
                          "#define mexFunction mexkit_py_%s\n#include \"%s\"\n"
                          % (name, name, gateway.replace("\\", "/")))
        sources.append(wrapper)
        sources.extend(cores)
        entries.append("MEXKIT_PY_MODULE(%s)\n" % name)
    _write_if_changed(os.path.join(outdir, "mexkit_modules.inc"),
                      "// Generated by mexkit_build.py: one line per module.\n" + "".join(entries))
    return sources


def version(root=ROOT):
    """The project's version, from project(mexkit VERSION x.y.z) in CMakeLists.txt."""
    import re
    path = os.path.join(root, "CMakeLists.txt")
    if not os.path.exists(path):
        raise SystemExit("%s not found: mexkit is built from a checkout of the repository "
                         "(python/ beside CMakeLists.txt, host/ and the module folders)" % path)
    with open(path, encoding="utf-8") as f:
        match = re.search(r"project\(mexkit\s+VERSION\s+([0-9.]+)", f.read())
    if not match:
        raise SystemExit("no project(mexkit VERSION ...) in %s/CMakeLists.txt" % root)
    return match.group(1)


def main(argv=None):
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0],
                                     formatter_class=argparse.RawDescriptionHelpFormatter,
                                     epilog=__doc__.split("\n\n", 1)[1])
    group = parser.add_mutually_exclusive_group(required=True)
    group.add_argument("--generate", metavar="DIR", help="write the generated sources into DIR")
    group.add_argument("--include-dirs", action="store_true", help="print the include folders")
    group.add_argument("--flags", action="store_true", help="print the compile flags")
    group.add_argument("--version", action="store_true", help="print the project's version")
    group.add_argument("--modules", metavar="FILE", nargs="?", const=os.path.join(ROOT, "modules.txt"),
                       help="print the modules of FILE (default: the checkout's modules.txt)")
    parser.add_argument("--only", metavar="NAME,...",
                        help="with --generate or --include-dirs: these modules alone")
    args = parser.parse_args(argv)
    only = args.only.split(",") if args.only else None
    if args.modules:
        try:
            lines = ["%s %s" % m for m in read_modules(args.modules)]
        except SystemExit as e:
            sys.stderr.write("error: %s\n" % e.code)
            sys.exit(1)
    elif args.generate:
        lines = generate(args.generate, only=only)
    elif args.include_dirs:
        lines = include_dirs(only=only)
    elif args.flags:
        lines = flags()
    else:
        lines = [version()]
    sys.stdout.write("".join(line + "\n" for line in lines))


if __name__ == "__main__":
    main()
