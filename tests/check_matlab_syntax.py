#!/usr/bin/env python3
"""Finds Octave-only syntax and functions in the .m files a MATLAB user runs.

usage: check_matlab_syntax.py [--self-test] [ROOT | FILE.m ...]

Scans every .m file under the checkout ROOT that a MATLAB user runs: all of
them (buildfile.m, build_modules.m, Contents.m, +mexkit/, the modules' help
files and loop references, example/, tests/matlab/, host/testing/matlab/),
but those in folders only Octave runs: bench/, reliability/, packaging/,
host/ (but host/testing/matlab/) and tests/ (but tests/matlab/), wherever
they sit, and the build and output folders. In a help file the code of the Example section and of each
%!demo block is checked; the other %! blocks (Octave's own tests) are left
alone. Prints one line per finding, FILE:LINE: what, and exits with 1 when
there is any.

A line whose comment says "Octave only" may call the Octave-only functions
(behind a check of the host); it must still use MATLAB syntax.

--self-test first proves on a table of snippets that every rule fires and
that MATLAB code passes; with no ROOT it stops there.
"""

import os
import re
import sys

# Octave-only functions and variables, with what MATLAB code uses instead.
OCTAVE_FUNCTIONS = {
    "printf": "fprintf",
    "puts": "fprintf",
    "fputs": "fprintf",
    "fdisp": "disp",
    "rows": "size(x, 1)",
    "columns": "size(x, 2)",
    "is_function_handle": "isa(x, 'function_handle')",
    "merge": "if/else",
    "ifelse": "if/else",
    "nproc": "feature('numcores')",
    "fflush": "nothing (MATLAB writes at once)",
    "getpid": "feature('getpid')",
    "print_usage": "error",
    "nthargout": "[~, x] = ...",
    "isargout": "nargout",
    "pararrayfun": "parfor",
    "parcellfun": "parfor",
    "pkg": "addpath",
    "have_window_system": "usejava('desktop')",
    "graphics_toolkit": "nothing (MATLAB has one)",
    "ostrsplit": "strsplit",
    "postpad": "indexing",
    "prepad": "indexing",
    "index": "strfind",
    "rindex": "strfind",
    "isdigit": "isstrprop(s, 'digit')",
    "numfields": "numel(fieldnames(s))",
    "stdout": "1",
    "stderr": "2",
}

OCTAVE_KEYWORDS = {
    "endfunction": "end",
    "endif": "end",
    "endfor": "end",
    "endwhile": "end",
    "endswitch": "end",
    "endparfor": "end",
    "end_try_catch": "end",
    "end_unwind_protect": "end",
    "unwind_protect": "try/catch or onCleanup",
    "unwind_protect_cleanup": "try/catch or onCleanup",
    "until": "while",
}

MARKER = re.compile(r"octave only", re.IGNORECASE)
IDENT = re.compile(r"[A-Za-z_]\w*")


class Finding:
    def __init__(self, line, rule, text):
        self.line, self.rule, self.text = line, rule, text


def string_end(line, start):
    """The index of the quote that closes the text opened at start (len(line)
    when none does); a doubled quote stays inside, and so does a
    backslash-escaped one in Octave's double-quoted text."""
    quote = line[start]
    j = start + 1
    while j < len(line):
        if quote == '"' and line[j] == "\\":
            j += 2
            continue
        if line[j] == quote:
            if j + 1 < len(line) and line[j + 1] == quote:
                j += 2
                continue
            return j
        j += 1
    return len(line)


def split_code(line):
    """Splits a line of code into (code with strings blanked, comment, findings).

    Strings are replaced by spaces of the same length, so that no rule sees
    their contents; the findings are those the splitting itself makes
    (double quotes, '#' comments)."""
    out = []
    found = []
    i = 0
    n = len(line)
    prev = ""  # the previous character of code, for telling ' from transpose
    while i < n:
        ch = line[i]
        if ch == "%":
            return "".join(out), line[i:], found
        if ch == "#":
            found.append(("hash-comment", "'#' starts a comment only in Octave: use %"))
            return "".join(out), line[i:], found
        quote = ch == "'" and not (prev.isalnum() or prev in "_)]}.'")
        if ch == '"':
            quote = True
            found.append(("double-quote", 'a "double-quoted" text is a string object in MATLAB, '
                                          "not a char array: use 'single quotes'"))
        if quote:
            j = string_end(line, i)
            out.append(ch + " " * (j - i - 1) + (ch if j < n else ""))
            i = j + 1
            prev = ch
            continue
        out.append(ch)
        prev = ch
        i += 1
    return "".join(out), "", found


def assigned_names(code_lines):
    """Names a file assigns or takes as arguments: a variable called rows is
    MATLAB code."""
    names = set()
    for code in code_lines:
        for m in re.finditer(r"\[([^\[\]]*)\]\s*=(?!=)", code):
            names.update(IDENT.findall(m.group(1)))
        for m in re.finditer(r"(?<![\w.])([A-Za-z_]\w*)\s*(?:\([^()]*\)\s*)?=(?!=)", code):
            names.add(m.group(1))
        m = re.match(r"\s*function\b(.*)", code)
        if m:
            args = re.search(r"\(([^)]*)\)", m.group(1))
            if args:
                names.update(IDENT.findall(args.group(1)))
    return names


SYNTAX_RULES = [
    ("not-equal", re.compile(r"!="), "'!=' is Octave only: use ~="),
    ("bang", re.compile(r"!(?!=)"), "'!' is Octave only: use ~"),
    ("compound-assign", re.compile(r"(?<![=<>~.])(\+|-|\*|/|\^|\||&)=(?!=)"),
     "compound assignment ('+=' and the like) is Octave only: write x = x + y"),
    ("increment", re.compile(r"\+\+|(?<=\w)\s*--\s*(?=[;,]|$)|^\s*--\s*(?=\w)"),
     "'++' and '--' are Octave only: write x = x + 1"),
    ("power-star", re.compile(r"\*\*"), "'**' is Octave only: use ^ or .^"),
    ("call-index", re.compile(r"\)\("), "indexing a call's result, f(x)(k), is Octave only: "
                                       "assign the result first"),
]


def check_code(lines, first_line=1):
    """Checks lines of MATLAB code; returns findings (line numbers from first_line)."""
    findings = []
    split = []
    in_block = False
    for k, line in enumerate(lines):
        stripped = line.strip()
        if in_block:
            if stripped in ("%}", "#}"):
                in_block = False
            if stripped == "#}":
                findings.append(Finding(first_line + k, "hash-comment",
                                        "'#}' ends a block comment only in Octave: use %}"))
            split.append(("", "", []))
            continue
        if stripped in ("%{", "#{"):
            in_block = True
            if stripped == "#{":
                findings.append(Finding(first_line + k, "hash-comment",
                                        "'#{' starts a block comment only in Octave: use %{"))
            split.append(("", "", []))
            continue
        if k == 0 and line.startswith("#!"):
            split.append(("", "", [("hash-comment", "a '#!' line is Octave only")]))
            continue
        split.append(split_code(line))
    names = assigned_names([s[0] for s in split])
    for k, (code, comment, found) in enumerate(split):
        number = first_line + k
        for rule, text in found:
            findings.append(Finding(number, rule, text))
        for rule, pattern, text in SYNTAX_RULES:
            if pattern.search(code):
                findings.append(Finding(number, rule, text))
        exempt = bool(MARKER.search(comment))
        for m in IDENT.finditer(code):
            word = m.group(0)
            before = code[:m.start()].rstrip()
            if before.endswith("."):
                continue  # a field name
            if word in OCTAVE_KEYWORDS:
                findings.append(Finding(number, "keyword", "'%s' is Octave only: use %s"
                                        % (word, OCTAVE_KEYWORDS[word])))
            elif re.fullmatch(r"do", word) and not code[m.end():].strip(" ;,"):
                if not before:
                    findings.append(Finding(number, "keyword",
                                            "'do ... until' is Octave only: use while"))
            elif word.startswith("__") and word.endswith("__"):
                findings.append(Finding(number, "function",
                                        "'%s' is an Octave internal" % word))
            elif word in OCTAVE_FUNCTIONS and word not in names and not exempt:
                findings.append(Finding(number, "function", "'%s' is Octave only: use %s"
                                        % (word, OCTAVE_FUNCTIONS[word])))
    return findings


def help_file_code(lines):
    """The code of a file: its code lines, the Example section of its help
    text and its %!demo blocks, as (line number, text) pairs; the other %!
    blocks are dropped."""
    code = []
    in_example = False
    in_demo = False
    for k, line in enumerate(lines, 1):
        if line.startswith("%!"):
            in_example = False
            body = line[2:]
            keyword = re.match(r"(demo|test|assert|error|warning|fail|shared|function|"
                               r"endfunction|xtest|testif)\b", body)
            if keyword:
                in_demo = keyword.group(1) == "demo"
                rest = body[keyword.end():]
                if in_demo and rest.strip():
                    code.append((k, rest))
                continue
            if in_demo:
                code.append((k, body))
            continue
        in_demo = False
        if line.strip() in ("%{", "%}"):
            in_example = False
            code.append((k, line))
            continue
        if re.match(r"\s*%", line):
            text = re.sub(r"^\s*%", "", line)
            if re.match(r"\s*Example", text):
                in_example = True
                continue
            if in_example:
                if not text.strip() or re.match(r"\s*See also", text):
                    in_example = False
                else:
                    code.append((k, text))
                continue
            code.append((k, ""))
            continue
        in_example = False
        code.append((k, line))
    return code


def check_text(text):
    lines = text.split("\n")
    pairs = help_file_code(lines)
    findings = []
    # Consecutive runs of lines keep their numbers; checking each run as one
    # block keeps block comments and assignments in view.
    numbers = [k for k, _ in pairs]
    body = [t for _, t in pairs]
    for f in check_code(body, 1):
        f.line = numbers[f.line - 1]
        findings.append(f)
    return findings


# Folders whose .m files only Octave runs (its tests, benchmarks, reliability
# suite, package scripts and host helpers), wherever they sit in the tree; the
# MATLAB suite tests/matlab is the exception. Build and output folders hold
# no source.
OCTAVE_ONLY = {"bench", "reliability", "packaging", "host", "tests"}
NO_SOURCE = {"out", "dist", "node_modules", "toolbox", "test-results"}


def files_under(root):
    """Every .m file a MATLAB user runs: all of them under ROOT, buildfile.m,
    the module folders and tests/matlab included, but those in OCTAVE_ONLY
    folders."""
    files = []
    for folder, dirs, names in os.walk(root):
        rel = os.path.relpath(folder, root)
        parts = [] if rel == "." else rel.split(os.sep)
        dirs[:] = sorted(d for d in dirs if not d.startswith(".") and not d.startswith("build")
                         and d not in NO_SOURCE)
        # The MATLAB suite and the bit comparison it shares with the Octave tests.
        matlab_suite = parts[:2] == ["tests", "matlab"] or parts[:3] == ["host", "testing", "matlab"]
        if not matlab_suite and OCTAVE_ONLY.intersection(parts):
            continue
        files.extend(os.path.join(folder, f) for f in sorted(names) if f.endswith(".m"))
    return sorted(files)


# Each bad snippet must raise its rule; each good one nothing.
BAD = [
    ("function", "printf('%d\\n', 3);"),
    ("function", "n = rows(A);"),
    ("function", "if is_function_handle(f), end"),
    ("function", "fflush(stdout);"),
    ("function", "x = merge(c, 1, 2);"),
    ("function", "k = nproc();"),
    ("hash-comment", "x = 1;  # a comment"),
    ("hash-comment", "# a comment"),
    ("hash-comment", "#{\nblock\n#}"),
    ("bang", "if !isempty(x), end"),
    ("bang", "y = !x;"),
    ("not-equal", "if x != 3, end"),
    ("compound-assign", "x += 1;"),
    ("compound-assign", "x -= 1;"),
    ("compound-assign", "x *= 2;"),
    ("compound-assign", "x /= 2;"),
    ("compound-assign", "x(3) += 1;"),
    ("increment", "x++;"),
    ("increment", "++x;"),
    ("increment", "x--;"),
    ("power-star", "y = x ** 2;"),
    ("call-index", "y = size(A)(1);"),
    ("keyword", "if x\n  y = 1;\nendif"),
    ("keyword", "for k = 1:3\nendfor"),
    ("keyword", "while true\nendwhile"),
    ("keyword", "function f()\nendfunction"),
    ("keyword", "switch x\n  case 1\nendswitch"),
    ("keyword", "try\n  x = 1;\ncatch\nend_try_catch"),
    ("keyword", "unwind_protect\n  x = 1;\nunwind_protect_cleanup\nend_unwind_protect"),
    ("keyword", "do\n  x = x + 1;\nuntil x > 3"),
    ("double-quote", 'disp("hello")'),
    ("double-quote", 's = ["a" "b"];'),
    # A marker frees the functions only, never the syntax.
    ("compound-assign", "x += 1;  % Octave only"),
    # In a help file: the Example section and %!demo blocks are code.
    ("function", "%F  Title.\n%   Example:\n%     printf('%d', 1)\n%\n%   See also g."),
    ("bang", "%F  Title.\n%   Example:\n%     if !x, end\n%   See also g."),
    ("function", "%F  Title.\n\n%!demo\n%! printf('%d', 1)"),
    ("compound-assign", "%F  Title.\n\n%!test\n%! x = 1;\n%!demo\n%! x = 1;\n%! x += 1;"),
]

GOOD = [
    "fprintf('%d\\n', size(A, 1));",
    "if ~isempty(x) && x ~= 3, y = x'; end",
    "s = 'it''s! #1 += \"x\" printf rows';",
    "z = [a' b'] * c.';",
    "[rows, cols] = size(A);\nfprintf('%d\\n', rows);",
    "function r = f(columns)\nr = columns + 1;\nend",
    "x = s.rows + s.printf;",
    "if x >= -1 && y <= -2 && z == -3, end",
    "a = b - -c;",
    "c = x{1}(2);",
    "fflush(stdout);  % Octave only",
    "%{\nprintf('in a block comment')\n%}",
    "x = 1;  % a note: printf, rows, !x, x += 1",
    "y = f(x) + g(x)' - (a)';",
    # Octave's tests in a help file are Octave's business.
    "%F  Title.\n%   Example:\n%     B = f(3)\n%\n%   See also g.\n\n"
    "%!assert (f (3)(1), 3)\n%!test\n%! printf ('%d', 1); x += 1;\n%!error f ()",
    "%F  Title.\n\n%!demo\n%! B = f(magic(4));\n%! fprintf('%g\\n', B(1));\n"
    "%!test\n%! assert (!isempty (1))",
]


def self_test():
    failures = 0
    for rule, snippet in BAD:
        rules = {f.rule for f in check_text(snippet)}
        if rule not in rules:
            failures += 1
            print("self-test: expected '%s' for:\n  %s\n  found: %s" %
                  (rule, snippet.replace("\n", "\n  "), sorted(rules) or "nothing"))
    for snippet in GOOD:
        found = check_text(snippet)
        if found:
            failures += 1
            print("self-test: expected nothing for:\n  %s\n  found: %s" %
                  (snippet.replace("\n", "\n  "),
                   "; ".join("line %d: %s" % (f.line, f.text) for f in found)))
    print("self-test: %d bad and %d good snippets, %d failed" % (len(BAD), len(GOOD), failures))
    return failures == 0


def main(argv):
    args = argv[1:]
    if any(a in ("-h", "--help") for a in args):
        print(__doc__.strip())
        return 0
    ok = True
    if "--self-test" in args:
        args = [a for a in args if a != "--self-test"]
        ok = self_test()
        if not args:
            return 0 if ok else 1
    if not args:
        print("check_matlab_syntax: expected the checkout folder or .m files "
              "(see --help)", file=sys.stderr)
        return 2
    files = []
    for a in args:
        if os.path.isdir(a):
            files.extend(files_under(a))
        elif os.path.isfile(a):
            files.append(a)
        else:
            print("check_matlab_syntax: no such file or folder: %s" % a, file=sys.stderr)
            return 2
    count = 0
    for path in files:
        with open(path, encoding="utf-8", errors="replace") as f:
            text = f.read()
        for finding in check_text(text):
            count += 1
            print("%s:%d: %s" % (path, finding.line, finding.text))
    print("check_matlab_syntax: %d files, %d findings" % (len(files), count))
    return 0 if ok and count == 0 else 1


if __name__ == "__main__":
    sys.exit(main(sys.argv))
