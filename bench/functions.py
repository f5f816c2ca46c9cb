#!/usr/bin/env python3
"""How many of the function definitions that Universal Ctags finds in a
kernel folder zemrak tags, and how many of zemrak's tag lines repeat.

    python3 bench/functions.py --zemrak build-bench/zemrak [--zemrak OTHER] \
        --kernel bench/cache/linux [--folders lib] [--no-ctags] [--kinds fmtd]

For every zemrak given and for two profiles (the default, and CommentBCPL=on)
prints: the functions found (distinct name-and-file pairs of
`ctags-universal --languages=C --langmap=C:+.h --c-kinds=f -x` that zemrak
also writes, under the same name for the same file, at any line), the tag
lines written, and the repeated lines: lines equal to an earlier line of the
same tags file, as the default template "[file]([num]):[data]" writes them
(files of one name in two folders give equal lines), and with the directory
in front. `--folders .` takes the whole tree; `--no-ctags` counts zemrak's
lines only; `--kinds fmtd` adds, for both profiles, the names of each
of those Universal Ctags kinds (functions, members, typedefs, macros, ...)
that zemrak writes for the same file; `--keywords FILE` gives zemrak a
type-word list (by default it has none, so that C's own type words are
names to it).

zemrak runs in the kernel tree with `/s` and the folders' `*.c *.h` specs;
its profile (OutputFileName, OutputFormat with the directory, and the
comment setting) lies beside a copy of the program in a scratch folder, so
nothing is written into the tree. `make bench` prints this for lib/ when
lib is among its trees.
"""

import argparse
import os
import shutil
import subprocess
import sys
import tempfile

SETTINGS_FILES = ("zemrak.ini", "keyword.lst", "uputfile.lst", "uputdata.lst")
PROFILES = (("default", ""), ("CommentBCPL=on", "CommentBCPL=on\n"))


def zemrak_arguments(folders, rsp):
    """zemrak's arguments for the whole tree (folders None) or for the given
    folders, whose specs go into the response file rsp."""
    if folders is None:
        return ["/s", "*.c", "*.h"]
    with open(rsp, "w") as f:
        for d in folders:
            f.write("%s/*.c %s/*.h\n" % (d, d))
    return ["/s", "-f" + rsp]


def ctags_names(root, folders, kinds):
    """Distinct (name, path relative to root) pairs of the definitions of
    the given kinds (Universal Ctags kind letters) that Universal Ctags
    finds, by kind."""
    run = subprocess.run(
        ["ctags-universal", "--languages=C", "--langmap=C:+.h", "--c-kinds=" + kinds, "-x",
         "--_xformat=%k %N %n %F", "-R"] + folders,
        cwd=root, stdout=subprocess.PIPE, stderr=subprocess.DEVNULL, check=True)
    found = {kind: set() for kind in kinds}
    for line in run.stdout.split(b"\n"):
        if not line:
            continue
        kind, name, _, path = line.split(b" ", 3)
        found.setdefault(kind.decode(), set()).add((name, os.path.normpath(path)))
    return found


def ctags_functions(root, folders):
    """Distinct (name, path relative to root) pairs of the function
    definitions Universal Ctags finds."""
    return ctags_names(root, folders, "f")["f"]


# A DataTypeList file (--keywords) for every run, or none.
KEYWORDS = None


def zemrak_tags(zemrak, root, folders, profile, scratch):
    """The lines of the tags file zemrak writes over the folders."""
    if KEYWORDS:
        profile += "DataTypeList=%s\n" % os.path.abspath(KEYWORDS)
    bindir = tempfile.mkdtemp(dir=scratch)
    program = os.path.join(bindir, "zemrak")
    shutil.copy(os.path.abspath(zemrak), program)
    tags = os.path.join(bindir, "tags")
    with open(os.path.join(bindir, "zemrak.ini"), "w") as f:
        f.write("[ZEMRAK]\nOutputFileName=%s\nOutputFormat=[dir][file]([num]):[data]\n%s" % (tags, profile))
    args = zemrak_arguments(None if folders == ["."] else folders, os.path.join(bindir, "specs.rsp"))
    subprocess.run([program] + args, cwd=root, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                   env=dict(os.environ, LC_ALL="C"), check=False)
    try:
        with open(tags, "rb") as f:
            data = f.read()
    except FileNotFoundError:
        data = b""
    shutil.rmtree(bindir)
    lines = data.split(b"\r\n")
    if lines and lines[-1] == b"":
        lines.pop()
    return lines


def without_directory(line):
    """The line "DIRFILE(NUM):NAME" as the default template writes it."""
    head = line[:line.find(b"):")]
    slash = head.rfind(b"/", 0, head.rfind(b"("))
    return line[slash + 1:]


def tagged_pairs(lines, root):
    """(name, path relative to root) of each line "DIRFILE(NUM):NAME"."""
    prefixes = [os.path.realpath(root).encode() + b"/"]
    prefixes.append(prefixes[0].lower())
    pairs = set()
    for line in lines:
        at = line.find(b"):")
        head, name = line[:at], line[at + 2:]
        path = head[:head.rfind(b"(")]
        for prefix in prefixes:
            if path.startswith(prefix):
                path = path[len(prefix):]
                break
        pairs.add((name, os.path.normpath(path)))
    return pairs


def report(zemraks, root, folders, with_ctags, out):
    for where in (root,):
        for name in SETTINGS_FILES:
            if os.path.exists(os.path.join(where, name)):
                sys.exit("functions: %s would change zemrak's settings; move it away first"
                         % os.path.join(where, name))
    functions = ctags_functions(root, folders) if with_ctags else None
    p = lambda s="": print(s, file=out)
    p()
    p("== functions of %s: zemrak beside Universal Ctags --c-kinds=f ==" % " ".join(folders))
    if functions is not None:
        p("Universal Ctags: %d functions (distinct name and file)" % len(functions))
    p("%-32s %-15s %16s %10s %9s %14s" % ("zemrak", "profile", "functions found", "tag lines", "repeated",
                                          "with dir"))
    scratch = tempfile.mkdtemp(prefix="zemrak-functions-")
    try:
        for zemrak in zemraks:
            for label, profile in PROFILES:
                lines = zemrak_tags(zemrak, root, folders, profile, scratch)
                repeated = len(lines) - len(set(without_directory(line) for line in lines))
                repeated_with_dir = len(lines) - len(set(lines))
                found = ""
                if functions is not None:
                    hit = len(functions & tagged_pairs(lines, root))
                    found = "%d (%.1f %%)" % (hit, 100.0 * hit / len(functions)) if functions else "0"
                p("%-32s %-15s %16s %10d %9d %14d" % (zemrak, label, found, len(lines), repeated,
                                                    repeated_with_dir))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


KIND_NAMES = {"f": "functions", "m": "members", "t": "typedefs", "d": "macros", "v": "variables",
              "s": "structs", "u": "unions", "g": "enums", "e": "enumerators", "x": "externs", "l": "locals"}


def report_kinds(zemraks, root, folders, kinds, out):
    """For each kind letter, how many of Universal Ctags' names of that kind
    zemrak writes under the same name for the same file, for both profiles."""
    found = ctags_names(root, folders, kinds)
    p = lambda s="": print(s, file=out)
    p()
    p("== names of %s by kind: zemrak beside Universal Ctags --c-kinds=%s ==" % (" ".join(folders), kinds))
    p("%-32s %-15s " % ("zemrak", "profile") +
      " ".join("%20s" % ("%s (%d)" % (KIND_NAMES.get(k, k), len(found[k]))) for k in kinds))
    scratch = tempfile.mkdtemp(prefix="zemrak-functions-")
    try:
        for zemrak in zemraks:
            for label, profile in PROFILES:
                pairs = tagged_pairs(zemrak_tags(zemrak, root, folders, profile, scratch), root)
                cells = []
                for k in kinds:
                    hit = len(found[k] & pairs)
                    cells.append("%20s" % ("%d (%.1f %%)" % (hit, 100.0 * hit / len(found[k])) if found[k] else "0"))
                p("%-32s %-15s " % (zemrak, label) + " ".join(cells))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--zemrak", action="append", required=True, help="a zemrak program (may be repeated)")
    ap.add_argument("--kernel", required=True, help="the kernel tree")
    ap.add_argument("--folders", nargs="+", default=["lib"], help="folders of the tree, or . for all")
    ap.add_argument("--no-ctags", action="store_true", help="count zemrak's lines only")
    ap.add_argument("--kinds", help="also the names of these Universal Ctags kinds found, e.g. fmtd")
    ap.add_argument("--keywords", help="a type-word list (DataTypeList) for zemrak; none by default")
    args = ap.parse_args()
    global KEYWORDS
    KEYWORDS = args.keywords
    if not args.no_ctags and shutil.which("ctags-universal") is None:
        sys.exit("functions: ctags-universal not found (Debian package universal-ctags)")
    report(args.zemrak, args.kernel, args.folders, not args.no_ctags, sys.stdout)
    if args.kinds and not args.no_ctags:
        report_kinds(args.zemrak, args.kernel, args.folders, args.kinds, sys.stdout)


if __name__ == "__main__":
    main()
