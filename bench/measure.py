#!/usr/bin/env python3
"""Measures zemrak beside cat and the peer taggers; run by bench/run.sh.

For each tree: the .c/.h files are listed, locked in the page cache with
vmtouch, and every command runs BENCH_REPEAT times, the commands taking
turns so that each repetition of one sits beside a repetition of the others.
Wall time is taken around the process, CPU time (user + system) from the
rusage that wait4 reports for it and the children it waited for, peak RSS
from /usr/bin/time.
zemrak's tags file and console output are hashed on every run and must not
change between runs; they are also compared with a kept reference.
"""

import argparse
import filecmp
import hashlib
import io
import json
import os
import shutil
import signal
import statistics
import subprocess
import sys
import threading
import time

import functions  # beside this script

HERE = os.path.dirname(os.path.abspath(__file__))

# Generated trees: arguments of gen_tree.py. The two macro trees have the
# same density of #define names, so their time per MB should agree if the
# cost of a name does not grow with the number of names.
GEN_TREES = {
    "gen-small": ["--seed", "1", "--files", "300", "--mb", "12"],
    "gen-large": ["--seed", "2", "--files", "600", "--mb", "96"],
    "gen-macros-small": ["--seed", "4", "--files", "100", "--mb", "20", "--macros", "250000"],
    "gen-macros": ["--seed", "3", "--files", "400", "--mb", "80", "--macros", "1000000"],
    # Shapes that decide whether scanning ahead pays: very many tiny files;
    # one 500 MB file among 2,000 ordinary ones; a chain of files each making
    # a type word of the one before it.
    "gen-tiny": ["--shape", "tiny", "--seed", "5", "--files", "100000"],
    "gen-one-large": ["--seed", "7", "--files", "2000", "--mb", "40", "--large-mb", "477"],
    "gen-chain": ["--shape", "chain", "--seed", "6", "--files", "3000"],
}
# Copied trees: a folder of this machine, copied once into the cache (a
# tree is never tagged in place).
COPIED_TREES = {
    "usr-include": "/usr/include",
}
# Kernel trees: folders of the kernel tree; None is the whole tree.
KERNEL_TREES = {
    "lib": ["lib"],
    "mid": ["kernel", "lib", "mm", "fs/ext4", "include/linux"],
    "full": None,
}
QUICK = ["gen-small", "lib", "mid"]
ALL = ["gen-small", "gen-large", "gen-macros-small", "gen-macros", "lib", "mid", "full",
       "gen-tiny", "gen-one-large", "gen-chain", "usr-include"]
# The shapes of the table of thread counts (BENCH_THREADS).
SHAPES = ["full", "mid", "gen-tiny", "gen-one-large", "gen-chain", "usr-include"]
# Pairs whose time per MB shows whether zemrak's time grows linearly.
LINEAR_PAIRS = [("gen-small", "gen-large"), ("gen-macros-small", "gen-macros"), ("mid", "full")]

PROFILE_MARK = "; written by bench/measure.py for one measured run; removed after it\n"
SETTINGS_FILES = ("zemrak.ini", "keyword.lst", "uputfile.lst", "uputdata.lst")


def log(*parts):
    print("bench:", *parts, file=sys.stderr, flush=True)


# ---- trees ------------------------------------------------------------------

def generated_tree(name, cache):
    """The generated tree, written again only when its arguments or the
    generator changed."""
    root = os.path.join(cache, "gen", name)
    with open(os.path.join(HERE, "gen_tree.py"), "rb") as f:
        stamp = hashlib.sha256(f.read() + repr(GEN_TREES[name]).encode()).hexdigest()
    stamp_path = os.path.join(root, ".stamp")
    try:
        with open(stamp_path) as f:
            if f.read().strip() == stamp:
                return root
    except OSError:
        pass
    log("generating", name, " ".join(GEN_TREES[name]))
    subprocess.run([sys.executable, os.path.join(HERE, "gen_tree.py"), root] + GEN_TREES[name],
                   check=True, stdout=subprocess.DEVNULL)
    with open(stamp_path, "w") as f:
        f.write(stamp + "\n")
    return root


def copied_tree(name, cache):
    """The copy of COPIED_TREES[name] in the cache, made once (cp -a: links
    stay links, so /s enters no linked folder)."""
    root = os.path.join(cache, "copy", name)
    if os.path.exists(os.path.join(root, ".copied")):
        return root
    log("copying", COPIED_TREES[name], "into", root, "(once)")
    shutil.rmtree(root, ignore_errors=True)
    os.makedirs(os.path.dirname(root), exist_ok=True)
    subprocess.run(["cp", "-a", COPIED_TREES[name], root + ".tmp"], check=True)
    os.rename(root + ".tmp", root)
    open(os.path.join(root, ".copied"), "w").close()
    return root


def list_sources(root, folders):
    """The .c and .h files below the folders, as zemrak's /s finds them:
    folders whose names begin with a dot and links to folders are not
    entered; links to regular files count. Paths relative to root, sorted."""
    found = []
    for top in folders:
        for dirpath, dirnames, filenames in os.walk(os.path.join(root, top)):
            dirnames[:] = sorted(d for d in dirnames if not d.startswith("."))
            for name in filenames:
                if name.startswith(".") or os.path.splitext(name)[1].lower() not in (".c", ".h"):
                    continue
                path = os.path.join(dirpath, name)
                if os.path.isfile(path):
                    found.append(os.path.relpath(path, root))
    found.sort()
    return found


def fingerprint(root, files):
    h = hashlib.sha256()
    total = 0
    for rel in files:
        st = os.stat(os.path.join(root, rel))
        total += st.st_size
        h.update(("%s\0%d\0%d\n" % (rel, st.st_size, st.st_mtime_ns)).encode("utf-8", "surrogateescape"))
    return h.hexdigest(), total


# ---- running ----------------------------------------------------------------

class Result:
    def __init__(self):
        self.wall = []
        self.cpu = []
        self.user = []
        self.sys = []
        self.faults = []
        self.rss_kib = []
        self.status = []
        self.timed_out = False
        self.digests = []     # zemrak: (tags digest, console digest) per run
        self.kept = []        # zemrak: outputs of runs that differ from the first
        self.out_lines = None


def run_once(argv, cwd, stdin_path, stdout_path, stderr_path, timeout, env):
    """Runs argv; returns (wall s, (user s, system s, page faults), peak RSS
    KiB, exit status or None when it was given up at the timeout).

    The command runs under /usr/bin/time, which only reports the peak RSS:
    a child forked from this Python process would carry Python's own RSS
    high-water mark across its exec. Wall time is taken here, CPU time from
    wait4 (time's own share is a millisecond or so)."""
    rss_path = stderr_path + ".rss"
    argv = ["/usr/bin/time", "-f", "%M", "-o", rss_path, "--"] + argv
    stdin = open(stdin_path, "rb") if stdin_path else subprocess.DEVNULL
    stdout = open(stdout_path, "wb") if stdout_path else subprocess.DEVNULL
    stderr = open(stderr_path, "wb")
    killed = []

    try:
        start = time.perf_counter()
        proc = subprocess.Popen(argv, cwd=cwd, stdin=stdin, stdout=stdout, stderr=stderr,
                                env=env, start_new_session=True)

        def give_up():
            killed.append(True)
            try:
                os.killpg(proc.pid, signal.SIGKILL)
            except ProcessLookupError:
                pass

        timer = threading.Timer(timeout, give_up)
        timer.start()
        _, raw, usage = os.wait4(proc.pid, 0)
        wall = time.perf_counter() - start
        timer.cancel()
        status = None if killed else os.waitstatus_to_exitcode(raw)
        proc.returncode = os.waitstatus_to_exitcode(raw)
    finally:
        for f in (stdin, stdout):
            if f is not subprocess.DEVNULL:
                f.close()
        stderr.close()
    rss = float("nan")
    try:
        with open(rss_path) as f:
            rss = int(f.read().split()[-1])
    except (OSError, ValueError, IndexError):
        pass
    if status not in (0, None):
        with open(stderr_path, "rb") as f:
            err = f.read(400).decode("utf-8", "replace").strip()
        log("%s: exit status %s %s" % (os.path.basename(argv[6]), status, err))
    return wall, (usage.ru_utime, usage.ru_stime, usage.ru_minflt + usage.ru_majflt), rss, status


def sha_file(path):
    h = hashlib.sha256()
    try:
        with open(path, "rb") as f:
            for block in iter(lambda: f.read(1 << 20), b""):
                h.update(block)
    except FileNotFoundError:
        return "missing"
    return h.hexdigest()


def count_lines(path):
    n = 0
    try:
        with open(path, "rb") as f:
            for block in iter(lambda: f.read(1 << 20), b""):
                n += block.count(b"\n")
    except FileNotFoundError:
        return None
    return n


class Lock:
    """Keeps the files in the page cache while measuring (vmtouch -l)."""

    def __init__(self, root, files, work):
        self.pidfile = os.path.join(work, "vmtouch.pid")
        self.listfile = os.path.join(work, "vmtouch.list")
        with open(self.listfile, "wb") as f:
            for rel in files:
                f.write(os.path.join(root, rel).encode("utf-8", "surrogateescape") + b"\0")
        self.pid = None

    def __enter__(self):
        if shutil.which("vmtouch") is None:
            log("vmtouch not found: the files are NOT locked in memory; figures may measure the disk")
            return self
        if os.path.exists(self.pidfile):
            os.unlink(self.pidfile)
        subprocess.run(["vmtouch", "-q", "-d", "-l", "-w", "-m", "4G", "-P", self.pidfile,
                        "-0", "-b", self.listfile], check=True)
        for _ in range(200):
            if os.path.exists(self.pidfile):
                break
            time.sleep(0.05)
        with open(self.pidfile) as f:
            self.pid = int(f.read().strip())
        return self

    def resident(self):
        """vmtouch's own count of the pages of the files that are in memory."""
        if self.pid is None:
            return "not locked (no vmtouch)"
        run = subprocess.run(["vmtouch", "-0", "-b", self.listfile], capture_output=True, text=True)
        for line in run.stdout.splitlines():
            if "Resident Pages" in line:
                return "locked by vmtouch; " + " ".join(line.split())
        return "locked by vmtouch"

    def __exit__(self, *exc):
        if self.pid:
            try:
                os.kill(self.pid, signal.SIGTERM)
            except ProcessLookupError:
                pass
            self.pid = None


# ---- one tree -----------------------------------------------------------------

def check_clean(root, program_dir):
    """No settings may be picked up from a former run or from the tree."""
    for where in (root, program_dir):
        for name in SETTINGS_FILES:
            path = os.path.join(where, name)
            if not os.path.exists(path):
                continue
            with open(path, "rb") as f:
                own = f.read().startswith(PROFILE_MARK.encode())
            if own:
                os.unlink(path)  # left by an interrupted run of ours
            else:
                sys.exit("bench: %s would change zemrak's settings; move it away first" % path)


def thread_count(token):
    """(ZEMRAK_THREADS or None for the default, scan ahead always) of one
    entry of BENCH_THREADS: a count from 1 up or "default", with "always:"
    in front to run it with ZEMRAK_SCAN_AHEAD=always. None when it is
    neither."""
    always = token.startswith("always:")
    count = token[len("always:"):] if always else token
    if count == "default":
        return None, always
    if count.isdigit() and int(count) >= 1:
        return int(count), always
    return None


def zemrak_variants(threads, baseline):
    """(label, slug, CommentBCPL on, ZEMRAK_THREADS or None, scan ahead
    always, program) of each zemrak command. Without a list of thread
    counts: default settings and CommentBCPL=on, each on the default number
    of threads and on one. With one: CommentBCPL=on at each count
    ("default": ZEMRAK_THREADS unset), and the same for the baseline
    program when one is given."""
    if not threads:
        return [("zemrak", "zemrak", False, None, False, None),
                ("zemrak CommentBCPL=on", "zemrak-bcpl", True, None, False, None),
                ("zemrak 1 thread", "zemrak-1", False, 1, False, None),
                ("zemrak 1 thread BCPL=on", "zemrak-1-bcpl", True, 1, False, None)]
    out = []
    for who, program in (("zemrak", None), ("baseline", baseline)):
        if who == "baseline" and not program:
            continue
        for t in threads:
            n, always = thread_count(t)
            label = "%s %s%s" % (who, "default" if n is None else "%d thread%s" % (n, "s" if n > 1 else ""),
                                 " always" if always else "")
            out.append((label, "%s-t%s" % (who, t.replace(":", "-")), True, n, always, program))
    return out


def commands(folders, files, zemrak, work, peers, variants):
    """(label, argv, stdin file, stdout file, None or, for zemrak, its variant:
    {"bcpl": CommentBCPL on, "threads": ZEMRAK_THREADS or None, "always":
    ZEMRAK_SCAN_AHEAD=always, "dir": where the program, its profile and the
    tags file it writes are})."""
    listnl = os.path.join(work, "files.list")
    list0 = os.path.join(work, "files.list0")
    with open(listnl, "wb") as f, open(list0, "wb") as g:
        for rel in files:
            b = rel.encode("utf-8", "surrogateescape")
            f.write(b + b"\n")
            g.write(b + b"\0")
    zargs = functions.zemrak_arguments(folders, os.path.join(work, "specs.rsp"))
    dirs = ["."] if folders is None else list(folders)
    out = lambda name: os.path.join(work, name)
    cmds = [("cat", ["sh", "-c", 'exec xargs -0 cat -- < "$0" > /dev/null', list0], None, None, None)]
    # zemrak on the default number of threads and on one, each variant a
    # copy of the program with its profile beside it (the tree holds none,
    # so that one is read): nothing is written into the tree.
    for label, slug, bcpl, threads, always, other in variants:
        bindir = out("prog-" + slug)
        os.makedirs(bindir, exist_ok=True)
        program = os.path.join(bindir, "zemrak")
        shutil.copy(other or zemrak, program)
        with open(os.path.join(bindir, "zemrak.ini"), "w") as f:
            f.write(PROFILE_MARK + "[ZEMRAK]\nOutputFileName=%s\n%s"
                    % (os.path.join(bindir, "tags"), "CommentBCPL=on\n" if bcpl else ""))
        cmds.append((label, [program] + zargs, None, out(slug + ".console"),
                     {"bcpl": bcpl, "threads": threads, "always": always, "dir": bindir}))
    if peers:
        ctags_opts = ["--languages=C", "--langmap=C:+.h", "-R"]
        cmds += [
            ("ctags (Universal)", ["ctags-universal"] + ctags_opts + ["-f", out("uctags.tags")] + dirs,
             None, None, None),
            ("ctags (Universal) --sort=no",
             ["ctags-universal"] + ctags_opts + ["--sort=no", "-f", out("uctags-nosort.tags")] + dirs,
             None, None, None),
            ("ctags-exuberant", ["ctags-exuberant"] + ctags_opts + ["-f", out("ectags.tags")] + dirs,
             None, None, None),
            ("etags.emacs", ["etags.emacs", "-o", out("etags.TAGS"), "-"], listnl, None, None),
        ]
        for label, argv, _, _, zem in cmds:
            if zem is None and label != "cat" and shutil.which(argv[0]) is None:
                log("%s not found: %s is left out" % (argv[0], label))
        cmds = [c for c in cmds if c[0] == "cat" or c[4] is not None or shutil.which(c[1][0])]
    return cmds


def measure_tree(tree, args, repeat, timeout, peers):
    cache = args.cache
    if tree in GEN_TREES:
        root, folders = generated_tree(tree, cache), None
    elif tree in COPIED_TREES:
        root, folders = copied_tree(tree, cache), None
    elif tree in args.folder_trees:
        root, folders = args.folder_trees[tree], None
    else:
        root, folders = args.kernel, KERNEL_TREES[tree]
    files = list_sources(root, folders if folders else ["."])
    if not files:
        sys.exit("bench: no .c/.h files in %s" % tree)
    digest, total = fingerprint(root, files)
    mb = total / 1e6
    work = os.path.join(cache, "out", tree)
    shutil.rmtree(work, ignore_errors=True)
    os.makedirs(work)
    zemrak = args.zemrak
    check_clean(root, os.path.dirname(zemrak))
    if args.baseline:
        check_clean(root, os.path.dirname(args.baseline))
    variants = zemrak_variants(args.threads, args.baseline)
    cmds = commands(folders, files, zemrak, work, peers and not args.threads, variants)
    env = dict(os.environ, LC_ALL="C")
    env.pop("ZEMRAK_THREADS", None)
    env.pop("ZEMRAK_SCAN_AHEAD", None)
    results = {c[0]: Result() for c in cmds}
    log("%s: %d files, %.1f MB; %d runs of %d commands" % (tree, len(files), mb, repeat, len(cmds)))
    with Lock(root, files, work) as lock:
        resident = lock.resident()
        for rep in range(repeat):
            for index, (label, argv, stdin, stdout, zem) in enumerate(cmds):
                res = results[label]
                if res.timed_out:
                    continue
                is_zemrak = zem is not None
                run_env = env
                if is_zemrak:
                    tags_written = os.path.join(zem["dir"], "tags")
                    if os.path.exists(tags_written):
                        os.unlink(tags_written)
                    run_env = dict(env)
                    if zem["threads"]:
                        run_env["ZEMRAK_THREADS"] = str(zem["threads"])
                    if zem["always"]:
                        run_env["ZEMRAK_SCAN_AHEAD"] = "always"
                errfile = os.path.join(work, "stderr-%d.txt" % index)
                # zemrak's later runs write beside the first, and are kept
                # only when they differ from it.
                console = stdout
                if is_zemrak and rep > 0:
                    console = "%s.run%d.console" % (stdout[:-len(".console")], rep + 1)
                wall, cpu, rss, status = run_once(argv, root, stdin, console, errfile, timeout, run_env)
                res.wall.append(wall)
                res.user.append(cpu[0])
                res.sys.append(cpu[1])
                res.faults.append(cpu[2])
                res.cpu.append(cpu[0] + cpu[1])
                res.rss_kib.append(rss)
                res.status.append(status)
                if status is None:
                    res.timed_out = True
                    log("%s: %s gave up after %d s" % (tree, label, timeout))
                if is_zemrak:
                    tags = console[:-len(".console")] + ".tags"
                    if os.path.exists(tags_written):
                        os.replace(tags_written, tags)
                    elif os.path.exists(tags):
                        os.unlink(tags)
                    res.digests.append((sha_file(tags), sha_file(console)))
                    if rep > 0:
                        if res.digests[-1] == res.digests[0]:
                            for path in (tags, console):
                                if os.path.exists(path):
                                    os.unlink(path)
                        else:
                            res.kept.append(console[:-len(".console")])
    for label, argv, stdin, stdout, zem in cmds:
        res = results[label]
        if zem is not None:
            res.out_lines = count_lines(stdout[:-len(".console")] + ".tags")
            res.coverage = coverage(stdout, root, files)
        else:
            # The peers' outputs are only counted (on the whole tree they
            # come to gigabytes).
            for flag in ("-f", "-o"):
                if flag in argv:
                    path = argv[argv.index(flag) + 1]
                    res.out_lines = count_lines(path)
                    if os.path.exists(path):
                        os.unlink(path)
    report = {"tree": tree, "files": len(files), "bytes": total, "mb": mb, "results": results,
              "threads": os.cpu_count() or 1,
              "cmds": cmds, "work": work, "fingerprint": digest, "root": root, "resident": resident}
    report["checks"] = check_outputs(tree, cmds, results, work, digest, args)
    return report


def coverage(console, root, files):
    """What the console says zemrak scanned, beside the files listed: each
    scan prints the file's path (built from the current directory, folded to
    lower case); "Error : " lines are the messages of the scan."""
    prefix = os.path.realpath(root).lower().encode() + b"/"
    listed = set(f.lower() for f in files)
    scans, errors, other = [], 0, 0
    try:
        with open(console, "rb") as f:
            for line in f:
                line = line.rstrip(b"\r\n")
                if line.startswith(prefix):
                    scans.append(os.path.normpath(line[len(prefix):].decode("utf-8", "surrogateescape")))
                elif line.startswith(b"Error : "):
                    errors += 1
                else:
                    other += 1
    except FileNotFoundError:
        return "no console output"
    seen = set(scans)
    inside = seen & listed
    return ("%d scans of %d distinct files: %d of the %d files listed (%d listed files differ only "
            "in case from another), %d outside the list, %d scanned again under another path; "
            "%d error lines, %d other lines" % (
                len(scans), len(seen), len(inside), len(files), len(files) - len(listed),
                len(seen - listed), len(scans) - len(seen), errors, other))


def check_outputs(tree, cmds, results, work, digest, args):
    """Same bytes on every repetition; same bytes as the kept reference."""
    lines = []
    for label, argv, stdin, stdout, zem in cmds:
        if zem is None:
            continue
        res = results[label]
        kinds = sorted(set(res.digests))
        status = sorted(set(s for s in res.status if s is not None))
        if len(kinds) == 1:
            lines.append("%s: tags file and console output identical on all %d runs (exit status %s)"
                         % (label, len(res.digests), ",".join(map(str, status))))
        else:
            lines.append("%s: OUTPUT CHANGED BETWEEN RUNS (%d different results in %d runs; "
                         "runs that differ from the first kept as %s.*)"
                         % (label, len(kinds), len(res.digests),
                            ", ".join(os.path.relpath(k, HERE) + ".*" for k in res.kept)))
        if kinds and kinds[0][0] == "missing":
            lines.append("%s: no tags file was written" % label)
        variant = "bcpl" if zem["bcpl"] else "default"
        ref = os.path.join(args.cache, "reference-%s-%s" % (tree, variant))
        tags = stdout[:-len(".console")] + ".tags"
        lines.append("%s: %s" % (label, compare_reference(ref, tags, stdout, digest, args.reset_reference,
                                                          len(kinds) == 1)))
    # The bytes of each variant against the first of the same settings (one
    # thread against the default number, or every count against the first
    # of the list), compared whole.
    by_variant = {}
    for label, argv, stdin, stdout, zem in cmds:
        if zem is not None:
            by_variant.setdefault(zem["bcpl"], []).append((label, stdout))
    for bcpl, runs in sorted(by_variant.items()):
        lb, cb = runs[0]
        for la, ca in runs[1:]:
            verdict = []
            for kind, a, b in (("tags", ca[:-len(".console")] + ".tags", cb[:-len(".console")] + ".tags"),
                               ("console", ca, cb)):
                same = os.path.exists(a) and os.path.exists(b) and filecmp.cmp(a, b, shallow=False)
                verdict.append("%s %s" % (kind, "SAME" if same else "DIFFERENT (" + first_difference(a, b) + ")"))
            lines.append("threads: %s against %s, compared byte for byte: %s" % (la, lb, ", ".join(verdict)))
    return lines


def compare_reference(ref, tags, console, digest, reset, steady):
    """Compares the first run's output with the kept reference; saves it as
    the reference when there is none (or it is of other files, or a reset
    was asked for) and the output was the same on every run."""
    meta_path = ref + ".json"
    meta = None
    if os.path.exists(meta_path) and not reset:
        with open(meta_path) as f:
            meta = json.load(f)
    if meta is not None and meta.get("fingerprint") == digest:
        verdict = []
        for kind, path in (("tags", tags), ("console", console)):
            kept = ref + "." + kind
            same = sha_file(kept) == sha_file(path)
            verdict.append("%s %s" % (kind, "SAME" if same else "DIFFERENT"))
            if not same:
                verdict[-1] += " (" + first_difference(kept, path) + ")"
        return "against the reference of %s: %s" % (meta.get("saved", "?"), ", ".join(verdict))
    if not steady:
        return "no reference saved from output that changed between runs"
    why = "reset" if reset else "saved"
    if meta is not None:
        why = "of other files replaced"
    for kind, path in (("tags", tags), ("console", console)):
        if os.path.exists(path):
            shutil.copyfile(path, ref + "." + kind)
        elif os.path.exists(ref + "." + kind):
            os.unlink(ref + "." + kind)
    with open(meta_path, "w") as f:
        json.dump({"fingerprint": digest, "saved": time.strftime("%Y-%m-%d %H:%M")}, f)
    return "reference %s (%s.*)" % (why, os.path.relpath(ref, HERE))


def first_difference(a, b):
    try:
        with open(a, "rb") as fa, open(b, "rb") as fb:
            n = 0
            for la, lb in zip(fa, fb):
                n += 1
                if la != lb:
                    return "first at line %d" % n
            rest_a, rest_b = fa.read(), fb.read()
            if rest_a or rest_b:
                return "one is longer, from line %d" % (n + 1)
    except FileNotFoundError as e:
        return "missing: %s" % e.filename
    return "?"


def callgrind(report, args):
    """Instructions zemrak executes on the tree, an exact figure."""
    cmds = report["cmds"]
    one = next((c for c in cmds if c[0] == "zemrak 1 thread"), None)
    if one is None:
        return "callgrind left out: no one-thread command"
    label, argv, zem = one[0], one[1], one[4]
    out = os.path.join(report["work"], "callgrind.txt")
    root = report["root"]
    run = subprocess.run(["valgrind", "--tool=callgrind", "--callgrind-out-file=" + out] + argv,
                         cwd=root, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                         stderr=subprocess.PIPE, env=dict(os.environ, LC_ALL="C", ZEMRAK_THREADS="1"))
    tags = os.path.join(zem["dir"], "tags")
    if os.path.exists(tags):
        os.unlink(tags)
    for line in run.stderr.decode("utf-8", "replace").splitlines():
        if "Collected :" in line:
            n = int(line.split(":")[-1])
            return "%s under callgrind: %d instructions, %.0f per byte" % (label, n, n / report["bytes"])
    return "callgrind gave no count"


# ---- printing -----------------------------------------------------------------

def median(xs):
    return statistics.median(xs) if xs else float("nan")


def print_tree(report, out):
    res = report["results"]
    mb = report["mb"]
    cat = median(res["cat"].wall) if "cat" in res else None
    zem = median(res["zemrak"].wall) if "zemrak" in res else None
    p = lambda s="": print(s, file=out)
    p()
    p("== %s: %d files, %.1f MB (%s) ==" % (report["tree"], report["files"], mb, report["root"]))
    p("%-29s %9s %15s %8s %9s %8s %7s %8s %8s %9s" % (
        "command", "wall med", "wall min-max", "cpu med", "peak RSS", "MB/s", "ms/MB",
        "/zemrak", "/cat", "lines out"))
    for label, argv, *_ in report["cmds"]:
        r = res[label]
        w = median(r.wall)
        c = median(r.cpu)
        rss = max(r.rss_kib) / 1024 if r.rss_kib else float("nan")
        bad = ""
        if r.timed_out:
            bad = "  gave up (timeout)"
        elif any(s != 0 for s in r.status):
            bad = "  exit status %s" % sorted(set(r.status))
        vs_z = "%.2f" % (w / zem) if zem and label != "zemrak" else ""
        vs_c = "%.2f" % (w / cat) if cat and label != "cat" else ""
        lines = "" if r.out_lines is None else "%d" % r.out_lines
        p("%-29s %8.3fs %6.3f-%-7.3f %7.3fs %6.1f MiB %8.1f %7.2f %8s %8s %9s%s" % (
            label, w, min(r.wall), max(r.wall), c, rss, mb / w, 1000 * w / mb, vs_z, vs_c, lines, bad))
    if report.get("resident"):
        p("page cache: %s" % report["resident"])
    z = res.get("zemrak")
    if z is not None and getattr(z, "coverage", None):
        p("zemrak console: %s" % z.coverage)
    for many, one in (("zemrak", "zemrak 1 thread"), ("zemrak CommentBCPL=on", "zemrak 1 thread BCPL=on")):
        if many in res and one in res:
            p("speedup of %s (%d threads) over one thread: %.2f" % (
                many, report["threads"], median(res[one].wall) / median(res[many].wall)))
    for line in report["checks"]:
        p(line)
    if report.get("callgrind"):
        p(report["callgrind"])


def print_threads(reports, out):
    """The table of thread counts: per tree and zemrak command, the median
    wall time, its spread over the runs, its ratios to the one-thread run of
    the same program (to its first command when it has none) and to cat,
    the fastest run, user and system time and their sum, and the peak
    memory; then, per tree, the counts that were slower than one thread and
    the smaller counts the default was slower than."""
    p = lambda s="": print(s, file=out)
    p()
    p("== thread counts (CommentBCPL=on; medians of alternating runs; spread = (max-min)/median;")
    p("   /1: against the one-thread run of the same program; min: the fastest run;")
    p("   cpu = user + sys; faults: page faults, thousands; always: ZEMRAK_SCAN_AHEAD=always, the count")
    p("   as asked) ==")
    p("%-14s %-26s %8s %6s %5s %5s %8s %5s %7s %7s %7s %5s %8s %5s %7s" % (
        "tree", "command", "wall", "spread", "/1", "/cat", "min", "/1", "user", "sys", "cpu", "/1",
        "peak RSS", "/1", "faults"))
    for report in reports:
        res = report["results"]
        cat = median(res["cat"].wall) if "cat" in res else float("nan")
        p("%-14s %-26s %7.3fs %5.0f%% %5s %5s %7.3fs %5s %6.3fs %6.3fs %6.3fs" % (
            report["tree"], "cat", cat, 100 * spread(res["cat"].wall), "", "", min(res["cat"].wall), "",
            median(res["cat"].user), median(res["cat"].sys), median(res["cat"].cpu)))
        rows = []
        for label, argv, stdin, stdout, zem in report["cmds"]:
            if zem is None:
                continue
            r = res[label]
            rows.append({"label": label, "who": label.split()[0], "zem": zem, "wall": median(r.wall),
                         "min": min(r.wall), "spread": spread(r.wall), "user": median(r.user),
                         "sys": median(r.sys), "cpu": median(r.cpu), "faults": median(r.faults),
                         "rss": max(r.rss_kib) / 1024 if r.rss_kib else float("nan"),
                         "bad": any(x != 0 for x in r.status)})
        one = {}
        for row in rows:
            if row["zem"]["threads"] == 1 and not row["zem"]["always"]:
                one.setdefault(row["who"], row)
        for row in rows:
            one.setdefault(row["who"], row)
        for row in rows:
            o = one[row["who"]]
            p("%-14s %-26s %7.3fs %5.0f%% %5.2f %5.2f %7.3fs %5.2f %6.3fs %6.3fs %6.3fs %5.2f %4.0f MiB %5.2f %6.1fk%s" % (
                "", row["label"], row["wall"], 100 * row["spread"], row["wall"] / o["wall"], row["wall"] / cat,
                row["min"], row["min"] / o["min"], row["user"], row["sys"], row["cpu"], row["cpu"] / o["cpu"],
                row["rss"], row["rss"] / o["rss"], row["faults"] / 1000, "  exit status not 0" if row["bad"] else ""))
        for line in slower_counts(rows, one, report["threads"]):
            p("%-14s %s" % ("", line))


# A count is slower than another when its median takes more than this
# share longer and even its fastest run is slower than the other's median:
# on a shared machine the runs of a parallel count spread far (a half and
# more under load, two commands of the same count 1.25 apart), so a
# difference of medians alone is noise.
SLOWER_BY = 0.05


def slower_counts(rows, one, processors):
    """Lines naming the counts slower than the one-thread run of the same
    program, and the counts below the default (run by the program's own
    choice) that the default was slower than; one line "none" when there
    are none."""
    def slower(a, b):
        return a["wall"] > b["wall"] * (1 + SLOWER_BY) and a["min"] > b["wall"]

    found = []
    for row in rows:
        o = one[row["who"]]
        if row is not o and slower(row, o):
            found.append("slower than one thread: %s (%.2f times its median, the fastest run %.2f times)"
                         % (row["label"], row["wall"] / o["wall"], row["min"] / o["wall"]))
    for default in (r for r in rows if r["zem"]["threads"] is None and not r["zem"]["always"]):
        for row in rows:
            n = row["zem"]["threads"]
            if row["who"] == default["who"] and not row["zem"]["always"] and n is not None and n < processors \
                    and slower(default, row):
                found.append("default slower than %s (%.2f times its median, the fastest run %.2f times)"
                             % (row["label"], default["wall"] / row["wall"], default["min"] / row["wall"]))
    return found or ["slower than one thread, or default slower than a smaller count: none"]


def spread(xs):
    return (max(xs) - min(xs)) / median(xs) if xs else float("nan")


def print_linearity(reports, out):
    by = {r["tree"]: r for r in reports}
    rows = []
    for a, b in LINEAR_PAIRS:
        if a in by and b in by and "zemrak" in by[a]["results"] and "zemrak" in by[b]["results"]:
            ra, rb = by[a], by[b]
            ta = 1000 * median(ra["results"]["zemrak"].wall) / ra["mb"]
            tb = 1000 * median(rb["results"]["zemrak"].wall) / rb["mb"]
            rows.append("zemrak ms/MB: %s %.2f (%.0f MB), %s %.2f (%.0f MB); ratio %.2f"
                        % (a, ta, ra["mb"], b, tb, rb["mb"], tb / ta))
    if rows:
        print("\n== time per MB at two sizes ==", file=out)
        for row in rows:
            print(row, file=out)


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--zemrak", required=True)
    ap.add_argument("--cache", required=True)
    ap.add_argument("--kernel", required=True)
    args = ap.parse_args()
    args.zemrak = os.path.abspath(args.zemrak)
    args.reset_reference = os.environ.get("BENCH_RESET_REFERENCE", "") == "1"
    repeat = int(os.environ.get("BENCH_REPEAT", "") or 3)
    timeout = float(os.environ.get("BENCH_TIMEOUT", "") or 900)
    peers = os.environ.get("BENCH_PEERS", "1") != "0"
    args.threads = os.environ.get("BENCH_THREADS", "").replace(",", " ").split()
    for t in args.threads:
        if thread_count(t) is None:
            sys.exit("bench: BENCH_THREADS holds %r: thread counts from 1 up, or default, "
                     "each with always: in front or not" % t)
    args.baseline = os.environ.get("BENCH_BASELINE", "") or None
    if args.baseline:
        args.baseline = os.path.abspath(args.baseline)
        if not args.threads:
            sys.exit("bench: BENCH_BASELINE is measured beside BENCH_THREADS only")
    wanted = os.environ.get("BENCH_TREES", "").replace(",", " ").split() or ["quick"]
    trees = []
    groups = {"quick": QUICK, "all": ALL, "shapes": SHAPES}
    # A folder named by its path is a tree of its own, tagged where it is
    # (the tags file is written beside the program's copy, as for every
    # tree), under the name of its last component.
    args.folder_trees = {}
    for index, name in enumerate(wanted):
        if "/" in name:
            if not os.path.isdir(name):
                sys.exit("bench: no folder %s" % name)
            path = os.path.abspath(name)
            wanted[index] = os.path.basename(path)
            if wanted[index] in args.folder_trees or wanted[index] in ALL:
                sys.exit("bench: two trees named %s" % wanted[index])
            args.folder_trees[wanted[index]] = path
    for name in wanted:
        for t in groups.get(name, [name]):
            if t in args.folder_trees:
                trees.append(t)
                continue
            if t not in GEN_TREES and t not in KERNEL_TREES and t not in COPIED_TREES:
                sys.exit("bench: unknown tree %r (known: %s, quick, all, shapes)" % (t, " ".join(ALL)))
            if t not in trees:
                trees.append(t)
    if any(c.isupper() for c in args.cache):
        log("note: the cache path holds capitals; zemrak folds paths and resolves every one "
            "without regard to case, which these figures then include")

    reports = []
    for tree in trees:
        report = measure_tree(tree, args, repeat, timeout, peers)
        if os.environ.get("BENCH_CALLGRIND") == "1":
            log("%s: zemrak under callgrind" % tree)
            report["callgrind"] = callgrind(report, args)
        reports.append(report)
        print_tree(report, sys.stdout)
        sys.stdout.flush()
    print_linearity(reports, sys.stdout)
    if args.threads:
        print_threads(reports, sys.stdout)
    # Which functions of lib/ the tags hold, beside Universal Ctags.
    functions_report = ""
    if "lib" in trees and os.environ.get("BENCH_FUNCTIONS", "1") != "0":
        if shutil.which("ctags-universal") is None:
            log("ctags-universal not found: the function comparison is left out")
        else:
            sys.path.insert(0, HERE)
            text = io.StringIO()
            functions.report([args.zemrak], args.kernel, KERNEL_TREES["lib"], True, text)
            functions_report = text.getvalue()
            sys.stdout.write(functions_report)

    stamp = time.strftime("%Y%m%d-%H%M%S")
    keep = os.path.join(args.cache, "results-%s.txt" % stamp)
    with open(keep, "w") as f:
        print("zemrak benchmark %s, %d runs each, LC_ALL=C, files locked in memory" % (stamp, repeat), file=f)
        for r in reports:
            print_tree(r, f)
        print_linearity(reports, f)
        if args.threads:
            print_threads(reports, f)
        f.write(functions_report)
    print("\n(kept in %s)" % os.path.relpath(keep, os.getcwd()))


if __name__ == "__main__":
    main()
