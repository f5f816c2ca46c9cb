#!/usr/bin/env python3
"""A C tree in the style of 1980s MS-DOS code, written with every name known,
and how many of its functions, members and typedefs each zemrak tags.

    python3 bench/dos_tree.py --zemrak build-bench/zemrak [--zemrak OTHER] \
        [--files 120] [--seed 1] [--keep DIR]

The tree (deterministic from its seed) has CR LF line ends, Shift-JIS
comments and strings (many with 0x5C as a second byte), old-style
definitions with several parameter lines and `register`, heads written
twice under `#ifdef __STDC__` (ANSI first or old-style first), Turbo C
`asm` lines and `asm { }` blocks, bit-field structures, far function
pointers, `interrupt far` handlers, ternaries with literals after
`return`, and `#define` lines with comments that run on to the next line.
Each zemrak runs over it with /s and a keyword.lst of the era's type
words; the table gives, against the names the generator wrote: functions
found, members found, typedefs found, and the names tagged that are only
parameters (old-style parameter declarations taken for globals).
"""

import argparse
import os
import random
import shutil
import subprocess
import tempfile

KEYWORDS = ("char short int long unsigned signed float double void static register auto const volatile "
            "far near huge interrupt cdecl pascal return goto case default sizeof "
            "BYTE WORD DWORD").split()

# Japanese text for comments and strings; several characters end in 0x5C.
JAPANESE = ["表示", "能力", "ソート", "画面表示", "機能", "予定表", "構造体", "割り込み", "初期化", "終了処理",
            "ファイル読み込み", "十進数", "漢字コード", "申告"]


def sjis(text):
    return text.encode("shift_jis")


class Tree:
    def __init__(self, seed, asm=True):
        self.random = random.Random(seed)
        self.asm = asm
        self.functions = set()   # (name, file)
        self.members = set()
        self.typedefs = set()
        self.parameters = set()  # names that are parameters only
        self.serial = 0

    def name(self, prefix):
        self.serial += 1
        return "%s%d" % (prefix, self.serial)

    def jp(self):
        return sjis(self.random.choice(JAPANESE))

    def comment(self):
        return b"/* " + self.jp() + b" */"

    def params(self, count):
        names = [self.name("p_") for _ in range(count)]
        self.parameters.update(names)
        return names

    def old_style_head(self, fname, params):
        # The parameters declared over several lines, one or two a line,
        # register among them.
        out = [b"int", fname.encode() + b"(" + b", ".join(p.encode() for p in params) + b")"]
        i = 0
        while i < len(params):
            kind = self.random.choice([b"register int", b"char far *", b"unsigned", b"long", b"register char *"])
            group = params[i:i + self.random.randint(1, 2)]
            out.append(kind + b" " + b", ".join(p.encode() for p in group) + b";      " + self.comment())
            i += len(group)
        return out

    def ansi_head(self, fname, params):
        return [b"int " + fname.encode() + b"(" + b", ".join(b"int " + p.encode() for p in params) + b")"]

    def body(self):
        r = self.random
        lines = [b"{", b"    register int i;", b"    char *msg;"]
        for _ in range(r.randint(1, 6)):
            choice = r.randint(0, 7)
            if not self.asm and choice in (0, 1, 6):
                choice = 4
            if choice == 0:
                lines.append(b"    asm mov ax, 0" + str(r.randint(1, 9)).encode() + b"h")
                lines.append(b"    asm int 21h     ; DOS call, don't return")
            elif choice == 1:
                lines += [b"    asm {", b"        push ds", b"        mov dx, offset msg ; '}' skip",
                          b"        mov al, '}'", b"        pop ds", b"    }"]
            elif choice == 2:
                lines.append(b"    msg = flag ? \"" + self.jp() + b"\" : \"}\";")
            elif choice == 3:
                lines.append(b"    return c ? '{' : '}';")
            elif choice == 4:
                lines.append(b"    printf(\"" + self.jp() + b"\\n\");   " + self.comment())
            elif choice == 5:
                lines += [b"    for (i = 0; i < 10; i++) {", b"        if (tbl[i] == '\\\\')", b"            break;",
                          b"    }"]
            elif choice == 6:
                lines.append(b"    _asm { mov ah, 4Ch }")
            else:
                lines += [b"again:", b"    if (--i) goto again;"]
        lines += [b"    return 0;", b"}"]
        return lines

    def function(self, file):
        r = self.random
        fname = self.name("fn_")
        self.functions.add((fname, file))
        params = self.params(r.randint(1, 4))
        form = r.randint(0, 4)
        lines = [self.comment()]
        if form == 0:
            lines += self.old_style_head(fname, params)
        elif form == 1:
            lines += [b"#ifdef __STDC__"] + self.ansi_head(fname, params) + [b"#else"]
            lines += self.old_style_head(fname, params) + [b"#endif"]
        elif form == 2:
            lines += [b"#ifndef __STDC__"] + self.old_style_head(fname, params) + [b"#else"]
            lines += self.ansi_head(fname, params) + [b"#endif"]
        elif form == 3:
            lines += [b"void interrupt far " + fname.encode() + b"()"]
        else:
            lines += self.ansi_head(fname, params)
        return lines + self.body() + [b""]

    def structure(self):
        r = self.random
        tname = self.name("T_")
        self.typedefs.add(tname)
        lines = [b"typedef struct {    " + self.comment()]
        for _ in range(r.randint(2, 5)):
            m = self.name("m_")
            self.members.add(m)
            form = r.randint(0, 3)
            if form == 0:
                lines.append(b"    unsigned " + m.encode() + b" : " + str(r.randint(1, 7)).encode() + b";")
            elif form == 1:
                m2 = self.name("m_")
                self.members.add(m2)
                lines.append(b"    unsigned " + m.encode() + b" : 3, " + m2.encode() + b" : 1;")
            elif form == 2:
                lines.append(b"    void (far *" + m.encode() + b")(int);")
            else:
                lines.append(b"    BYTE " + m.encode() + b"[8];")
        if r.random() < 0.5:
            lines.append(b"    unsigned : 4;")
        lines.append(b"} " + tname.encode() + b";")
        return lines + [b""]

    def pointer_typedef(self):
        tname = self.name("isr_")
        self.typedefs.add(tname)
        return [b"typedef void (interrupt far *" + tname.encode() + b")(void);", b""]

    def header(self):
        lines = [b"/* " + self.jp() + b" */", b"#ifndef DOSDEF_H", b"#define DOSDEF_H",
                 b"typedef unsigned char BYTE;", b"typedef unsigned int WORD;",
                 b"typedef unsigned long DWORD;",
                 b"#define VRAM_SEG 0xA000  /* " + self.jp(), b"   " + self.jp() + b" */",
                 b"#define MSG_OK \"/* ok\"", b""]
        for _ in range(3):
            lines += self.structure()
        lines += self.pointer_typedef() + [b"#endif", b""]
        return lines

    def source(self, file):
        r = self.random
        lines = [b"/*", b" * " + file.encode() + b"  " + self.jp(), b" */", b"#include <stdio.h>",
                 b"#include \"dosdef.h\"", b"", b"static char *tbl = \"" + self.jp() + b"\";", b""]
        for _ in range(r.randint(4, 12)):
            if r.random() < 0.2:
                lines += self.structure()
            elif r.random() < 0.1:
                lines += self.pointer_typedef()
            else:
                lines += self.function(file)
        return lines


def write_tree(root, files, seed, asm):
    tree = Tree(seed, asm)
    os.makedirs(root, exist_ok=True)
    texts = {"dosdef.h": tree.header()}
    for i in range(files):
        name = "src%03d.c" % i
        texts[name] = tree.source(name)
    for name, lines in texts.items():
        with open(os.path.join(root, name), "wb") as f:
            f.write(b"\r\n".join(lines) + b"\r\n")
    with open(os.path.join(root, "keyword.lst"), "wb") as f:
        f.write(b"\r\n".join(k.encode() for k in KEYWORDS) + b"\r\n")
    return tree


def tags_of(zemrak, root, scratch):
    bindir = tempfile.mkdtemp(dir=scratch)
    program = os.path.join(bindir, "zemrak")
    shutil.copy(os.path.abspath(zemrak), program)
    tags = os.path.join(bindir, "tags")
    with open(os.path.join(bindir, "zemrak.ini"), "w") as f:
        f.write("[ZEMRAK]\nOutputFileName=%s\nOutputFormat=[file]|[num]|[data]\nDataTypeList=%s\n"
                % (tags, os.path.join(root, "keyword.lst")))
    subprocess.run([program, "/s", "*.c", "*.h"], cwd=root, stdin=subprocess.DEVNULL,
                   stdout=subprocess.DEVNULL, env=dict(os.environ, LC_ALL="C"), check=False)
    pairs = set()
    try:
        with open(tags, "rb") as f:
            for line in f.read().split(b"\r\n"):
                if line:
                    file, _, name = line.decode("latin-1").split("|", 2)
                    pairs.add((name, os.path.basename(file)))
    except FileNotFoundError:
        pass
    shutil.rmtree(bindir)
    return pairs


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("--zemrak", action="append", required=True)
    ap.add_argument("--files", type=int, default=120)
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--keep", help="write the tree here and keep it")
    ap.add_argument("--no-asm", action="store_true", help="no asm in the function bodies")
    args = ap.parse_args()
    scratch = tempfile.mkdtemp(prefix="zemrak-dos-")
    try:
        root = args.keep or os.path.join(scratch, "tree")
        tree = write_tree(root, args.files, args.seed, not args.no_asm)
        print("== 1980s MS-DOS tree%s: %d files, seed %d: %d functions, %d members, %d typedefs written =="
              % (" without asm" if args.no_asm else "", args.files + 1, args.seed, len(tree.functions),
                 len(tree.members), len(tree.typedefs)))
        print("%-40s %18s %18s %16s %12s" % ("zemrak", "functions found", "members found", "typedefs found",
                                             "parameters"))
        for zemrak in args.zemrak:
            pairs = tags_of(zemrak, root, scratch)
            names = {name for name, _ in pairs}
            f = len(tree.functions & pairs)
            m = len(tree.members & names)
            t = len(tree.typedefs & names)
            p = len(tree.parameters & names)
            pct = lambda n, d: "%d (%.1f %%)" % (n, 100.0 * n / d) if d else "0"
            print("%-40s %18s %18s %16s %12d" % (zemrak, pct(f, len(tree.functions)), pct(m, len(tree.members)),
                                                 pct(t, len(tree.typedefs)), p))
    finally:
        shutil.rmtree(scratch, ignore_errors=True)


if __name__ == "__main__":
    main()
