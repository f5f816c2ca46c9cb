#!/usr/bin/env bash
# Every tag line of a DOS-style tree opens in a real Vim: `vim -q tags` over
# a tree with subdirectories, names on disk in capitals, a backslash include,
# an IncludeDir header and a directory named in UTF-8. Each quickfix entry
# must name an existing file and a line of it that holds the tagged name.
# Usage: quickfix_test.sh <zemrak>. Exit 77 (skipped) when there is no Vim.
set -u
zemrak=$1
vim=$(command -v vim || command -v vim.nox || command -v vim.basic || true)
if [ -z "$vim" ]; then
  echo "no vim on PATH: skipped"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/zemrak-vim-XXXXXX")
trap 'rm -rf "$work"' EXIT
# The project sits in a directory whose name has capitals, as a home
# directory's Projects would.
root=$work/Projects/Pc98
mkdir -p "$root/Src/Lib" "$root/Inc" "$root/表示"
printf '/* main */\r\nint screen_mode;\r\n#include "Lib\\Kanji.H"\r\n#include <pc98.h>\r\nint main(void)\r\n{\r\n    return 0;\r\n}\r\n' >"$root/Src/MAIN.C"
printf '#define KANJI_MAX 94\r\nchar *kanji_name = "\x95\x5c";\r\n' >"$root/Src/Lib/Kanji.H"
printf 'typedef int VRAM;\nextern int gdc_init(void);\n#define PC98_TEXT 0xA000\n' >"$root/Inc/PC98.H"
printf 'static char *label = "\xe8\xa1\xa8\xe7\xa4\xba";\nint show_line(int y)\n{\n    return y;\n}\n' >"$root/表示/Show.c"
printf '[ZEMRAK]\nOutputFormat=[dir][file]([num]):[data]\nIncludeDir=%s/inc\n' "$root" >"$root/zemrak.ini"

cd "$root" || exit 1
if ! LC_ALL=C "$zemrak" /s '*.c' >"$work/console" 2>&1; then
  echo "zemrak failed:"; cat "$work/console"; exit 1
fi
lines=$(wc -l <tags)
if [ "$lines" -lt 8 ]; then
  echo "only $lines tag lines:"; cat tags; exit 1
fi

# Each entry: valid, its file readable, its line holding the name.
cat >"$work/check.vim" <<'VIM'
let s:out = []
for s:e in getqflist()
  let s:name = bufname(s:e.bufnr)
  let s:text = substitute(s:e.text, '\r$', '', '')
  if !s:e.valid || s:name ==# '' || !filereadable(s:name)
    call add(s:out, 'NO FILE: ' . s:name . ' ' . s:text)
    continue
  endif
  let s:lines = readfile(s:name)
  if s:e.lnum < 1 || s:e.lnum > len(s:lines) || stridx(s:lines[s:e.lnum - 1], s:text) < 0
    call add(s:out, 'NOT ON ITS LINE: ' . s:name . ':' . s:e.lnum . ' ' . s:text)
    continue
  endif
  call add(s:out, 'ok ' . s:text)
endfor
call writefile(s:out, $CHECK_OUT)
qall!
VIM
CHECK_OUT=$work/result "$vim" -es -u NONE -i NONE -N --cmd 'set encoding=latin1' -q tags -S "$work/check.vim" </dev/null >/dev/null 2>&1
if [ ! -f "$work/result" ]; then
  echo "vim wrote no result"; exit 1
fi
entries=$(wc -l <"$work/result")
ok=$(grep -c '^ok ' "$work/result")
echo "$lines tag lines, $entries quickfix entries, $ok opened at their name"
if [ "$entries" -ne "$lines" ] || [ "$ok" -ne "$lines" ]; then
  grep -v '^ok ' "$work/result"
  echo "--- tags"; cat tags
  exit 1
fi
