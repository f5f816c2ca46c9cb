#!/usr/bin/env python3
"""Writes a tree of old-style MS-DOS C sources to measure taggers on.

The tree is a set of program folders (prog_*/) with their .c and .h files and
a shared include/ folder. The code is the kind a PC-9801 project held:
many #define constants and function-like macros, typedefs of structures and
unions, far pointers, interrupt handlers, block and // comments, Shift-JIS
comments and strings, CR LF line ends in part of the files and a Ctrl-Z at
the end of a few. Sources include their own program's headers in double
quotes (same folder, so every include names one path) and the shared headers
in angle brackets.

Everything is decided by the seed: the same arguments write the same bytes.
--macros sets the number of distinct #define names (include guards counted),
and the .c files then use those names, as statements, in returns, case
labels and declarations, so that a tree with a million macro names can be
made and tagged. The summary printed at the end is also written to
MANIFEST.json in the tree.
"""

import argparse
import json
import os
import random
import shutil
import sys

ENCODING = "cp932"  # Shift-JIS as MS-DOS wrote it

WORDS = (
    "vram gdc crtc kbd fdd hdd tvram palette cursor buf len ptr attr mode "
    "font kanji line rect page disp scroll beep timer dma pic port vect irq "
    "code data seg off col row x y width height color text gram plane bank "
    "sector track head drive cmd stat flag mask bit byte word count index "
    "table list node item key val name path file dir size pos top bottom "
    "left right move copy fill clear draw put get set init term open close "
    "read write seek find next prev first last load save send recv mouse "
    "joy sound fm ssg rhythm note tone vol env lfo midi serial print lpt "
    "rs232c modem ems xms himem bios dos env arg opt help menu win box "
    "frame shadow blink rev under kana roma conv dict yomi gaiji jis sjis"
).split()

MODULE_WORDS = (
    "gdc crtc kbd fdd disk snd fm mouse text gvram kanji font menu win "
    "edit view term comm print timer dict conv game map sprite file util "
    "bios ems serial midi gaiji calc"
).split()

JP_WORDS = (
    "初期化 画面 表示 バッファ キーボード 割り込み 処理 設定 文字 色 "
    "ファイル 読み込み 書き込み エラー 終了 開始 関数 変数 構造体 ポインタ "
    "漢字 テキスト グラフィック 座標 範囲 チェック 送信 受信 待ち 禁止 "
    "許可 解除 登録 削除 検索 変換 辞書 音源 演奏 停止 再開 領域 確保 "
    "解放 ドライブ セクタ トラック ヘッド 行 桁 属性 反転 点滅 下線 "
    "パレット 転送 消去 描画 移動 複写 ソート 能力 予約 注意 未使用 "
    "ＶＲＡＭ ＧＤＣ ＣＲＴＣ ＦＭ音源 マウス ＲＳ－２３２Ｃ ＥＭＳ"
).split()

JP_TAILS = ("する", "します", "を行う", "の処理", "用", "です", "", "中", "済み")

TYPES = ("int", "unsigned int", "char", "unsigned char", "long", "unsigned long",
         "short", "BYTE", "WORD", "DWORD", "BOOL")
FAR_TYPES = ("BYTE far *", "WORD far *", "char far *", "void far *", "char *", "int *")

# Fixed base types of the tree; every other typedef name is made per header.
BASE_TYPES = (
    ("BYTE", "unsigned char"), ("WORD", "unsigned int"), ("DWORD", "unsigned long"),
    ("BOOL", "int"), ("LPSTR", "char far *"), ("LPBYTE", "BYTE far *"),
)


def jp(rng, lo=1, hi=4):
    """A Japanese phrase that never ends in a byte 0x5C second byte."""
    words = [rng.choice(JP_WORDS) for _ in range(rng.randint(lo, hi))]
    # A trailing tail keeps the phrase from ending in a double-byte character
    # whose second byte is a backslash (表, 能, ソ): before "*/" it would hide
    # the asterisk in a DOS compiler's eyes, and before a line end join lines.
    return "".join(words) + rng.choice(JP_TAILS) + "。"


def en(rng, lo=2, hi=6):
    return " ".join(rng.choice(WORDS) for _ in range(rng.randint(lo, hi)))


class Text(list):
    """The pieces of one file, with their length in characters so far."""

    def __init__(self):
        super().__init__()
        self.size = 0

    def append(self, piece):
        list.append(self, piece)
        self.size += len(piece)


class Names:
    """Distinct identifiers for the whole tree, made from the word list."""

    def __init__(self, rng):
        self.rng = rng
        self.used = set()
        self.serial = 0

    def make(self, parts, upper=False, prefix=""):
        rng = self.rng
        base = prefix + "_".join(rng.choice(WORDS) for _ in range(parts))
        if upper:
            base = base.upper()
        name = base
        while name in self.used or name[0].isdigit():
            self.serial += 1
            name = "%s%d" % (base, self.serial)
        self.used.add(name)
        return name

    def fixed(self, name):
        self.used.add(name)
        return name


class Header:
    def __init__(self, path, folder, module, size, shared):
        self.path = path          # relative to the tree root
        self.folder = folder
        self.module = module
        self.size = size          # bytes aimed at
        self.shared = shared
        self.macros = 0           # distinct #define names to write, guard included
        self.const_macros = []    # names usable as values and case labels
        self.value_macros = []    # strings and function-like macros: values
        self.stmt_macros = []     # names usable as statements: NAME(x);
        self.type_macros = []     # names usable as types
        self.types = []           # typedef names
        self.structs = []         # struct tags (for struct TAG *p)
        self.functions = []       # (name, return type, parameter count)
        self.globals = []         # extern variables
        self.includes = []        # header paths it includes
        self.guard = None


class Source:
    def __init__(self, path, folder, module, size):
        self.path = path
        self.folder = folder
        self.module = module
        self.size = size
        self.macros = 0
        self.headers = []         # Header records it includes


def plan(args, rng):
    """Decides the folders, the files, their sizes and the macros of each."""
    n_files = max(4, args.files)
    n_shared = max(1, n_files // 25)
    n_progs = max(1, (n_files - n_shared) // 30)
    progs = []
    used = set()
    for i in range(n_progs):
        word = MODULE_WORDS[i % len(MODULE_WORDS)]
        name = "prog_%s%d" % (word, i // len(MODULE_WORDS)) if i >= len(MODULE_WORDS) else "prog_" + word
        while name in used:
            name += "x"
        used.add(name)
        progs.append(name)

    total = int(args.mb * 1024 * 1024)
    # File sizes: most files near the mean, a few much larger, as in old trees.
    weights = [rng.lognormvariate(0.0, 0.7) for _ in range(n_files)]
    scale = total / sum(weights)
    sizes = [max(600, int(w * scale)) for w in weights]

    headers, sources = [], []
    names_in_folder = {}
    for i in range(n_files):
        if i < n_shared:
            folder, module, shared = "include", rng.choice(MODULE_WORDS), True
        else:
            folder = progs[(i - n_shared) % n_progs]
            module, shared = folder[5:], False
        taken = names_in_folder.setdefault(folder, set())
        is_header = shared or rng.random() < 0.35
        ext = ".h" if is_header else ".c"
        while True:
            stem = (module + "_" + rng.choice(WORDS))[:8] if rng.random() < 0.7 else rng.choice(WORDS)[:8]
            if stem + ext not in taken:
                break
            stem = stem[:6] + "%02d" % rng.randint(0, 99)
            if stem + ext not in taken:
                break
        taken.add(stem + ext)
        path = folder + "/" + stem + ext
        if is_header:
            headers.append(Header(path, folder, module, sizes[i] // 2, shared))
        else:
            sources.append(Source(path, folder, module, sizes[i]))
    # Every program folder needs a header of its own and a source.
    for folder in progs:
        if not any(h.folder == folder for h in headers):
            headers.append(Header(folder + "/" + folder[5:13] + ".h", folder, folder[5:], 4000, False))
        if not any(s.folder == folder for s in sources):
            sources.append(Source(folder + "/main.c", folder, folder[5:], 8000))

    # Macro names: by default about as many per MB as a large real tree holds
    # (2,200 distinct names a MB); with --macros exactly that many.
    wanted = args.macros if args.macros > 0 else int(args.mb * 2200)
    guards = len(headers)
    rest = max(0, wanted - guards)
    share_c = 0.15
    c_total = int(rest * share_c) if sources else 0
    h_total = rest - c_total
    spread(headers, h_total, rng)
    spread(sources, c_total, rng)
    for h in headers:
        h.macros += 1  # the include guard

    # Includes: each source its program's headers and some shared ones;
    # headers a few others of their folder (guards keep it finite for a
    # compiler; the tagger scans every file once anyway).
    by_folder = {}
    for h in headers:
        by_folder.setdefault(h.folder, []).append(h)
    shared = by_folder.get("include", [])
    for s in sources:
        own = by_folder.get(s.folder, [])
        pick = rng.sample(own, min(len(own), rng.randint(1, 6)))
        more = rng.sample(shared, min(len(shared), rng.randint(0, 3)))
        s.headers = more + pick
    for h in headers:
        own = [o for o in by_folder.get(h.folder, []) if o is not h]
        h.includes = rng.sample(own, min(len(own), rng.randint(0, 2)))
    return progs, headers, sources


def spread(files, count, rng):
    if not files or count <= 0:
        return
    total = sum(f.size for f in files)
    given = 0
    for f in files:
        n = count * f.size // total
        f.macros += n
        given += n
    for _ in range(count - given):
        rng.choice(files).macros += 1


# ---- writing ----------------------------------------------------------------

def banner(rng, path, out):
    name = os.path.basename(path)
    out.append("/*\n")
    out.append(" *  %s  -- %s\n" % (name, jp(rng, 2, 4)))
    out.append(" *\n")
    out.append(" *  Copyright (C) 19%d  %s\n" % (rng.randint(86, 96), en(rng, 2, 3)))
    for _ in range(rng.randint(1, 4)):
        out.append(" *  %s\n" % jp(rng, 2, 6))
    out.append(" */\n\n")


def define_line(rng, name, kind, names):
    """One #define of the given kind; may span lines."""
    if kind == "const":
        value = rng.choice(("0x%04X" % rng.randint(0, 0xFFFF), "%d" % rng.randint(0, 4000),
                            "(%d * %d)" % (rng.randint(1, 80), rng.randint(1, 25)),
                            "0x%02XU" % rng.randint(0, 255), "%dL" % rng.randint(0, 99999)))
        tail = rng.random()
        if tail < 0.5:
            return "#define %-24s %-10s /* %s */\n" % (name, value, jp(rng, 1, 3))
        if tail < 0.6:
            return "#define %-24s %s // %s\n" % (name, value, en(rng, 1, 4))
        return "#define %-24s %s\n" % (name, value)
    if kind == "stmt":
        if rng.random() < 0.35:
            return ("#define %s(p) \\\n"
                    "\tdo { \\\n"
                    "\t\toutp(0x%02X, (p)); \\\n"
                    "\t\t%s = inp(0x%02X); \\\n"
                    "\t} while (0)\n") % (name, rng.randint(0, 255), "_" + rng.choice(WORDS),
                                           rng.randint(0, 255))
        return "#define %s(a)\t(outp(0x%02X, (a) & 0x%02X))\n" % (
            name, rng.randint(0, 255), rng.randint(0, 255))
    if kind == "type":
        return "#define %-24s %s\n" % (name, rng.choice(("unsigned char far *", "int near",
                                                        "void far", "unsigned int", "long")))
    if kind == "func":
        return "#define %s(x, y)\t((x) + (y) * %d)\t/* %s */\n" % (name, rng.choice((80, 40, 640)),
                                                                   jp(rng, 1, 2))
    return "#define %-24s \"%s\"\n" % (name, jp(rng, 2, 5))


MACRO_KINDS = ("const",) * 6 + ("stmt",) * 2 + ("func",) * 2 + ("type", "str")


def write_defines(rng, holder, count, names, out, upper_prefix):
    """count macros, in groups with comments and #ifdef blocks between them."""
    written = 0
    while written < count:
        group = min(count - written, rng.randint(3, 24))
        if rng.random() < 0.5:
            out.append("\n/* %s */\n" % jp(rng, 1, 4))
        else:
            out.append("\n")
        cond = rng.random() < 0.2
        if cond:
            out.append("#ifdef %s\n" % rng.choice(("PC98", "PC9801", "MSDOS", "DEBUG", "TURBOC", "LSI_C")))
        for _ in range(group):
            kind = rng.choice(MACRO_KINDS)
            name = names.make(rng.choice((2, 2, 2, 3)), upper=True, prefix=upper_prefix)
            out.append(define_line(rng, name, kind, names))
            if holder is not None:
                if kind == "const":
                    holder.const_macros.append(name)
                elif kind == "stmt":
                    holder.stmt_macros.append(name)
                elif kind == "type":
                    holder.type_macros.append(name)
                elif kind == "func":
                    holder.value_macros.append(name + "(%s, 1)")
                else:
                    holder.value_macros.append(name)
        if cond:
            out.append("#endif\n")
        written += group
    return written


def struct_body(rng, indent, depth, names):
    out = []
    taken = set()
    for _ in range(rng.randint(2, 9)):
        r = rng.random()
        member = rng.choice(WORDS) + ("_" + rng.choice(WORDS) if rng.random() < 0.5 else "")
        while member in taken:
            member += "%d" % rng.randint(0, 9)
        taken.add(member)
        if r < 0.55:
            out.append("%s%s\t%s;\n" % (indent, rng.choice(TYPES), member))
        elif r < 0.7:
            out.append("%s%s%s;\t/* %s */\n" % (indent, rng.choice(FAR_TYPES), member, jp(rng, 1, 2)))
        elif r < 0.8:
            out.append("%s%s\t%s[%d];\n" % (indent, rng.choice(TYPES), member, rng.choice((2, 8, 16, 80, 256))))
        elif r < 0.87:
            out.append("%svoid\t(far *%s)(int);\n" % (indent, member))
        elif r < 0.93:
            out.append("%sunsigned\t%s : %d;\n" % (indent, member, rng.randint(1, 7)))
        elif depth < 2:
            kw = rng.choice(("struct", "union"))
            out.append("%s%s %s {\n" % (indent, kw, names.make(2, prefix="tag_")))
            out.append(struct_body(rng, indent + "\t", depth + 1, names))
            out.append("%s} %s;\n" % (indent, member))
        else:
            out.append("%sint\t%s;\n" % (indent, member))
    return "".join(out)


def write_header(rng, h, names, base_header):
    out = Text()
    banner(rng, h.path, out)
    h.guard = names.fixed("_%s_" % h.path.replace("/", "_").replace(".", "_").upper())
    out.append("#ifndef %s\n#define %s\n\n" % (h.guard, h.guard))
    if base_header is not h:
        out.append("#include <%s>\n" % base_header.path.split("/")[-1])
        for inc in h.includes:
            out.append("#include \"%s\"\n" % os.path.basename(inc.path))
    prefix = h.module.upper()[:4] + "_"
    macros_left = h.macros - 1
    blocks = 0
    while True:
        size = out.size
        if size >= h.size and macros_left <= 0 and blocks >= 2:
            break
        blocks += 1
        r = rng.random()
        if macros_left > 0 and (r < 0.45 or size >= h.size):
            # Large counts go out in big runs so the file stays near its size.
            run = macros_left if size >= h.size else min(macros_left, rng.randint(8, 60))
            macros_left -= write_defines(rng, h, run, names, out, prefix)
        elif r < 0.62:
            tag = names.make(2, prefix="tag_")
            tname = names.make(1, upper=True, prefix=h.module.upper()[:3])
            kw = "union" if rng.random() < 0.15 else "struct"
            out.append("\n/* %s */\ntypedef %s %s {\n" % (jp(rng, 1, 3), kw, tag))
            out.append(struct_body(rng, "\t", 0, names))
            ptr = names.fixed("LP" + tname) if ("LP" + tname) not in names.used else None
            if ptr:
                out.append("} %s, far *%s;\n" % (tname, ptr))
                h.types.append(ptr)
            else:
                out.append("} %s;\n" % tname)
            h.types.append(tname)
            h.structs.append((kw, tag))
        elif r < 0.70:
            tname = names.make(1, upper=True, prefix=h.module.upper()[:3] + "_")
            out.append("typedef %s\t%s;\n" % (rng.choice(TYPES), tname))
            h.types.append(tname)
        elif r < 0.75:
            ename = names.make(1, prefix="e")
            out.append("\nenum %s {\n" % ename)
            for k in range(rng.randint(2, 8)):
                out.append("\t%s%s,\n" % (names.make(1, upper=True, prefix="E" + h.module.upper()[:3] + "_"),
                                          " = %d" % k if k == 0 else ""))
            out.append("};\n")
        elif r < 0.85:
            out.append("\n/* %s */\n" % jp(rng, 1, 3))
            for _ in range(rng.randint(2, 8)):
                fname = names.make(2, prefix=h.module[:4] + "_")
                params = rng.randint(0, 3)
                ret = rng.choice(("void", "int", "BYTE", "WORD", "char far *", "BOOL"))
                plist = ", ".join("%s %s%d" % (rng.choice(TYPES), rng.choice(WORDS), k)
                                  for k in range(params)) or "void"
                call = rng.choice(("", "far ", "near ", "pascal "))
                out.append("extern %s %s%s(%s);\n" % (ret, call, fname, plist))
                h.functions.append((fname, ret, params))
        else:
            for _ in range(rng.randint(1, 5)):
                gname = names.make(2, prefix="g_")
                out.append("extern %s\t%s;\t/* %s */\n" % (rng.choice(TYPES), gname, jp(rng, 1, 2)))
                h.globals.append(gname)
    out.append("\n#endif\t/* %s */\n" % h.guard)
    return "".join(out)


def statement(rng, indent, ctx, depth):
    """One statement of a function body; nested blocks always open after a
    keyword, as C writes them."""
    r = rng.random()
    if r < 0.14 and ctx["stmt"]:
        return "%s%s(%s);\n" % (indent, rng.choice(ctx["stmt"]), rng.choice(ctx["locals"]))
    if r < 0.26:
        pool = ctx["value"] if ctx["value"] and rng.random() < 0.4 else ctx["const"]
        value = rng.choice(pool) if pool else str(rng.randint(0, 99))
        if "%s" in value:
            value = value % rng.choice(ctx["locals"])
        return "%s%s = %s;\n" % (indent, rng.choice(ctx["locals"]), value)
    if r < 0.38 and ctx["funcs"]:
        fname, _, params = rng.choice(ctx["funcs"])
        args = ", ".join(rng.choice(ctx["locals"] + ctx["const"][:20]) for _ in range(params))
        return "%s%s(%s);\n" % (indent, fname, args)
    if r < 0.45:
        return "%s/* %s */\n" % (indent, jp(rng, 1, 5))
    if r < 0.50:
        return "%s// %s\n" % (indent, jp(rng, 1, 4) if rng.random() < 0.6 else en(rng, 2, 6))
    if r < 0.55:
        return "%sprintf(\"%s\\n\", %s);\n" % (indent, jp(rng, 1, 4) + " %d", rng.choice(ctx["locals"]))
    if r < 0.60:
        return "%s%s = (%s)MK_FP(0x%04X, %s);\n" % (indent, rng.choice(ctx["locals"]), rng.choice(FAR_TYPES),
                                                    rng.choice((0xA000, 0xA200, 0xA800, 0xB000, 0xE000)),
                                                    rng.choice(ctx["locals"]))
    if depth >= 3:
        return "%s%s++;\n" % (indent, rng.choice(ctx["locals"]))
    inner = indent + "\t"
    if r < 0.70:
        cond = "%s %s %s" % (rng.choice(ctx["locals"]), rng.choice(("==", "!=", "<", ">=")),
                             rng.choice(ctx["const"]) if ctx["const"] else "0")
        body = "".join(statement(rng, inner, ctx, depth + 1) for _ in range(rng.randint(1, 4)))
        s = "%sif (%s) {\n%s%s}" % (indent, cond, body, indent)
        if rng.random() < 0.3:
            body = "".join(statement(rng, inner, ctx, depth + 1) for _ in range(rng.randint(1, 3)))
            s += " else {\n%s%s}" % (body, indent)
        return s + "\n"
    if r < 0.80:
        v = rng.choice(ctx["locals"])
        body = "".join(statement(rng, inner, ctx, depth + 1) for _ in range(rng.randint(1, 4)))
        return "%sfor (%s = 0; %s < %d; %s++) {\n%s%s}\n" % (indent, v, v, rng.randint(2, 400), v, body, indent)
    if r < 0.86:
        body = "".join(statement(rng, inner, ctx, depth + 1) for _ in range(rng.randint(1, 3)))
        return "%swhile (!(inp(0x%02X) & 0x%02X)) {\n%s%s}\n" % (indent, rng.randint(0, 255), 1 << rng.randint(0, 7),
                                                               body, indent)
    out = ["%sswitch (%s) {\n" % (indent, rng.choice(ctx["locals"]))]
    labels = ctx["const"] if ctx["const"] else [str(k) for k in range(10)]
    for _ in range(rng.randint(2, 6)):
        out.append("%scase %s:\n" % (indent, rng.choice(labels)))
        for _ in range(rng.randint(1, 3)):
            out.append(statement(rng, inner, ctx, depth + 2))
        out.append("%sbreak;\n" % inner)
    out.append("%sdefault:\n%sbreak;\n%s}\n" % (indent, inner, indent))
    return "".join(out)


def write_source(rng, s, names):
    out = Text()
    banner(rng, s.path, out)
    for sys_inc in rng.sample(("stdio.h", "stdlib.h", "string.h", "dos.h", "conio.h", "bios.h", "jctype.h"),
                              rng.randint(1, 4)):
        out.append("#include <%s>\n" % sys_inc)
    for h in s.headers:
        if h.shared:
            out.append("#include <%s>\n" % os.path.basename(h.path))
        else:
            out.append("#include \"%s\"\n" % os.path.basename(h.path))
    out.append("\n")
    ctx = {"const": [], "value": [], "stmt": [], "types": [], "funcs": [], "structs": []}
    for h in s.headers:
        ctx["const"] += h.const_macros
        ctx["value"] += h.value_macros
        ctx["stmt"] += h.stmt_macros
        ctx["types"] += h.types + h.type_macros
        ctx["funcs"] += h.functions
        ctx["structs"] += h.structs
    # A source's own macros come at its top, as local constants.
    local = Header(s.path, s.folder, s.module, 0, False)
    if s.macros:
        write_defines(rng, local, s.macros, names, out, "L" + s.module.upper()[:3] + "_")
        ctx["const"] += local.const_macros
        ctx["value"] += local.value_macros
        ctx["stmt"] += local.stmt_macros
        ctx["types"] += local.type_macros
    # Keep the lists short: uses are drawn from a few hundred names at most.
    for key in ("const", "value", "stmt", "types", "funcs", "structs"):
        if len(ctx[key]) > 400:
            ctx[key] = rng.sample(ctx[key], 400)
    out.append("\n")
    for _ in range(rng.randint(2, 8)):
        gname = names.make(2, prefix=s.module[:4] + "_")
        r = rng.random()
        if r < 0.3:
            out.append("static %s\t%s[%d];\n" % (rng.choice(TYPES), gname, rng.choice((16, 80, 256, 1024))))
        elif r < 0.5 and ctx["types"]:
            out.append("%s\t%s;\t/* %s */\n" % (rng.choice(ctx["types"]), gname, jp(rng, 1, 3)))
        elif r < 0.6 and ctx["structs"]:
            out.append("%s %s far *%s;\n" % (rng.choice(ctx["structs"]) + (gname,)))
        elif r < 0.8:
            out.append("%s\t%s = %s;\n" % (rng.choice(TYPES), gname,
                                            rng.choice(ctx["const"]) if ctx["const"] else "0"))
        else:
            out.append("char\t*%s[] = {\n" % gname)
            for _ in range(rng.randint(2, 6)):
                out.append("\t\"%s\",\n" % jp(rng, 1, 4))
            out.append("};\n")
    while out.size < s.size:
        fname = names.make(2, prefix=s.module[:4] + "_")
        out.append("\n/*\n * %s -- %s\n *\n * %s\n */\n" % (fname, jp(rng, 1, 3), en(rng, 4, 10)))
        ret = rng.choice(("void", "int", "static int", "void far", "static void near", "void interrupt far",
                          "BOOL", "WORD"))
        params = rng.randint(0, 3)
        plist = ", ".join("%s %s" % (rng.choice(TYPES), "a%d" % k) for k in range(params)) or "void"
        out.append("%s %s(%s)\n{\n" % (ret, fname, plist))
        locals_ = ["a%d" % k for k in range(params)]
        for _ in range(rng.randint(1, 5)):
            v = rng.choice(WORDS) + str(rng.randint(0, 9))
            if v in locals_:
                continue
            locals_.append(v)
            ty = rng.choice(ctx["types"]) if ctx["types"] and rng.random() < 0.4 else rng.choice(TYPES)
            out.append("\t%s%s\t%s;\n" % ("register " if rng.random() < 0.2 else "", ty, v))
        out.append("\n")
        ctx["locals"] = locals_
        for _ in range(rng.randint(3, 16)):
            out.append(statement(rng, "\t", ctx, 0))
        if rng.random() < 0.2:
            label = rng.choice(("retry", "error", "done", "again"))
            out.append("%s:\n\tif (%s) goto %s;\n" % (label, rng.choice(locals_), label))
        if "void" not in ret:
            value = rng.choice(ctx["const"]) if ctx["const"] and rng.random() < 0.5 else rng.choice(locals_)
            out.append("\treturn %s;\n" % value)
        out.append("}\n")
    return "".join(out)


def write_large(rng, args, progs, headers, names, summary):
    """One source of --large-mb MiB in a program folder of its own, which
    sorts among the others (prog_large), so the search meets it mid-tree:
    pieces of generated code one after another, LF line ends, no Ctrl-Z."""
    folder = "prog_large"
    while folder in progs:
        folder += "x"
    os.makedirs(os.path.join(args.out, folder), exist_ok=True)
    path = os.path.join(args.out, folder, "large.c")
    aimed = int(args.large_mb * 1024 * 1024)
    shared = [h for h in headers if h.shared]
    written = piece = 0
    with open(path, "wb") as f:
        while written < aimed:
            s = Source("%s/large.c" % folder, folder, "large", min(4 << 20, aimed - written))
            s.headers = rng.sample(shared, min(len(shared), 3))
            s.macros = s.size * 2200 // (1 << 20)
            raw = write_source(rng, s, names).encode(ENCODING)
            f.write(raw)
            written += len(raw)
            piece += 1
    summary["files"] += 1
    summary["bytes"] += written
    summary["large_file"] = {"path": "%s/large.c" % folder, "bytes": written, "pieces": piece}


def write_tiny(args):
    """--files sources of 100 to 600 bytes, a thousand to a folder: a
    comment, a macro, a global and a short function each."""
    rng = random.Random(args.seed)
    if os.path.exists(args.out):
        shutil.rmtree(args.out)
    total = 0
    for i in range(args.files):
        folder = os.path.join(args.out, "d%03d" % (i // 1000))
        if i % 1000 == 0:
            os.makedirs(folder)
        name = "t%05d" % i
        lines = ["/* %s: %s */\n" % (name, en(rng, 2, 5)),
                 "#define %s_%s %d\n" % (name.upper(), rng.choice(WORDS).upper(), rng.randint(0, 999)),
                 "static %s %s_%s;\n" % (rng.choice(TYPES), name, rng.choice(WORDS))]
        for _ in range(rng.randint(0, 3)):
            lines.append("int %s_%s%d(int a)\n{\n\treturn a + %d;\n}\n"
                         % (name, rng.choice(WORDS), rng.randint(0, 99), rng.randint(0, 99)))
        raw = "".join(lines).encode(ENCODING)
        with open(os.path.join(folder, name + (".h" if i % 4 == 0 else ".c")), "wb") as f:
            f.write(raw)
        total += len(raw)
    return {"shape": "tiny", "seed": args.seed, "files": args.files, "bytes": total}


def write_chain(args):
    """--files sources, each ending in the typedef of a type word made from
    the one the file before it ended in (typedef T00041 T00042;), and
    declaring with that one from its start: a scan made ahead of its turn,
    beside the scan of the file before, asks about a name that file makes
    only at its end, and takes a "no" that its turn will not uphold."""
    rng = random.Random(args.seed)
    if os.path.exists(args.out):
        shutil.rmtree(args.out)
    os.makedirs(args.out)
    total = 0
    for i in range(args.files):
        t, prev = "T%05d" % i, "T%05d" % (i - 1)
        ty = prev if i else "long"
        lines = ["/* %s: %s */\n" % (t, en(rng, 3, 8))]
        for k in range(rng.randint(40, 80)):
            lines.append("%s g%05d_%d;\n" % (ty, i, k))
            lines.append("static %s f%05d_%d(%s a, int b)\n{\n\t%s x = a;\n"
                         "\tif (b > %d) x += b;\n\treturn x;\n}\n"
                         % (ty, i, k, ty, ty, rng.randint(0, 99)))
        lines.append("typedef %s %s;\n" % (ty, t))
        raw = "".join(lines).encode(ENCODING)
        with open(os.path.join(args.out, "c%05d.c" % i), "wb") as f:
            f.write(raw)
        total += len(raw)
    return {"shape": "chain", "seed": args.seed, "files": args.files, "bytes": total}


def main():
    ap = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    ap.add_argument("out", help="folder to write (emptied first)")
    ap.add_argument("--seed", type=int, default=1)
    ap.add_argument("--files", type=int, default=300, help="number of .c and .h files")
    ap.add_argument("--mb", type=float, default=12.0, help="approximate total size in MiB")
    ap.add_argument("--macros", type=int, default=0,
                    help="distinct #define names (0: about 2,200 a MiB)")
    ap.add_argument("--crlf", type=float, default=0.5, help="share of program folders written with CR LF")
    ap.add_argument("--shape", choices=("program", "tiny", "chain"), default="program",
                    help="program: program folders as above; tiny: --files files of a few "
                         "hundred bytes; chain: --files files, each defining a type from the "
                         "type of the file before it")
    ap.add_argument("--large-mb", type=float, default=0.0,
                    help="program shape: one more source of this many MiB, among the others")
    args = ap.parse_args()

    if args.shape != "program":
        summary = write_tiny(args) if args.shape == "tiny" else write_chain(args)
        with open(os.path.join(args.out, "MANIFEST.json"), "w") as f:
            json.dump(summary, f, indent=1, sort_keys=True)
        json.dump(summary, sys.stdout, sort_keys=True)
        sys.stdout.write("\n")
        return

    rng = random.Random(args.seed)
    names = Names(rng)
    for base, _ in BASE_TYPES:
        names.fixed(base)
    progs, headers, sources = plan(args, rng)
    crlf_folders = set(p for p in progs if rng.random() < args.crlf)

    if os.path.exists(args.out):
        shutil.rmtree(args.out)
    for folder in ["include"] + progs:
        os.makedirs(os.path.join(args.out, folder), exist_ok=True)

    # The base header of the tree comes first: every shared header includes it.
    base_header = next((h for h in headers if h.shared), headers[0])
    summary = {"seed": args.seed, "files": 0, "bytes": 0, "lines": 0,
               "define_lines": 0, "distinct_macro_names": 0, "crlf_files": 0, "ctrl_z_files": 0}
    defines_seen = set()

    def emit(rel, text):
        data = text
        for line in text.split("\n"):
            s = line.lstrip()
            if s.startswith("#define"):
                summary["define_lines"] += 1
                defines_seen.add(s.split()[1].split("(")[0])
        summary["lines"] += text.count("\n")
        folder = rel.split("/")[0]
        if folder in crlf_folders:
            data = data.replace("\n", "\r\n")
            summary["crlf_files"] += 1
        raw = data.encode(ENCODING)
        if rng.random() < 0.05:
            raw += b"\x1a"  # an old editor's end-of-file mark
            summary["ctrl_z_files"] += 1
        with open(os.path.join(args.out, rel), "wb") as f:
            f.write(raw)
        summary["files"] += 1
        summary["bytes"] += len(raw)

    order = [base_header] + [h for h in headers if h is not base_header]
    for h in order:
        text = write_header(rng, h, names, base_header)
        if h is base_header:
            text = text.replace("#define %s\n" % h.guard,
                                "#define %s\n\n" % h.guard + "".join(
                                    "typedef %s\t%s;\n" % (t, n) for n, t in BASE_TYPES), 1)
        emit(h.path, text)
    for s in sources:
        emit(s.path, write_source(rng, s, names))
    if args.large_mb > 0:
        write_large(rng, args, progs, headers, names, summary)
    summary["distinct_macro_names"] = len(defines_seen)
    with open(os.path.join(args.out, "MANIFEST.json"), "w") as f:
        json.dump(summary, f, indent=1, sort_keys=True)
    json.dump(summary, sys.stdout, sort_keys=True)
    sys.stdout.write("\n")


if __name__ == "__main__":
    main()
