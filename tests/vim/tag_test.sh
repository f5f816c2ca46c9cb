#!/usr/bin/env bash
# Vim's own tag command over a tags file written with the Vim profile of the
# examples (doc/examples/vim/zemrak.ini): `:tag NAME` must open the file that
# defines NAME with the cursor on the line that holds it, for a target in a
# subdirectory with capitals and for a header reached through IncludeDir;
# first with 'notagbsearch' over the file as written, then with binary
# search over the file sorted byte-wise, as the profile says.
# Usage: tag_test.sh <zemrak> <profile>. Exit 77 (skipped) when there is no Vim.
set -u
zemrak=$1
profile=$2
vim=$(command -v vim || command -v vim.nox || command -v vim.basic || true)
if [ -z "$vim" ]; then
  echo "no vim on PATH: skipped"
  exit 77
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/zemrak-vim-XXXXXX")
trap 'rm -rf "$work"' EXIT
root=$work/Project
mkdir -p "$root/Src/Lib" "$root/include"
printf '#include <defs.h>\nint screen_mode;\n\nint main(void)\n{\n    return 0;\n}\n' >"$root/Src/Main.c"
printf '#include "../../include/defs.h"\nstatic int kanji_count;\n\nvoid draw_kanji(int code)\n{\n}\n' >"$root/Src/Lib/kanji.c"
printf '#define KANJI_MAX 94\n\ntypedef int VRAM;\n' >"$root/include/defs.h"
cp "$profile" "$root/zemrak.ini" || exit 1

cd "$root" || exit 1
if ! LC_ALL=C "$zemrak" /s '*.c' >"$work/console" 2>&1; then
  echo "zemrak failed:"; cat "$work/console"; exit 1
fi

# name, the file (from the project's top) and line that define it
expected="main Src/Main.c 4
screen_mode Src/Main.c 2
draw_kanji Src/Lib/kanji.c 4
kanji_count Src/Lib/kanji.c 2
KANJI_MAX include/defs.h 1
VRAM include/defs.h 3"

cat >"$work/check.vim" <<'VIM'
let s:out = []
for s:name in split($TAG_NAMES)
  try
    execute 'tag ' . s:name
    let s:file = fnamemodify(expand('%:p'), ':s?^' . $PROJECT . '/??')
    let s:at = stridx(getline('.'), s:name) >= 0 ? 'on' : 'off'
    call add(s:out, s:name . ' ' . s:file . ' ' . line('.') . ' ' . s:at)
  catch
    call add(s:out, s:name . ' not found: ' . v:exception)
  endtry
endfor
call writefile(s:out, $CHECK_OUT)
qall!
VIM

names=$(printf '%s\n' "$expected" | cut -d' ' -f1 | tr '\n' ' ')
want=$(printf '%s\n' "$expected" | sed 's/$/ on/')
status=0
check() {  # title, Vim option
  rm -f "$work/result"
  # Each :tag starts in a fresh window of the project's top.
  TAG_NAMES=$names PROJECT=$(pwd -P) CHECK_OUT=$work/result \
    "$vim" -es -u NONE -i NONE -N --cmd "set $2" -S "$work/check.vim" </dev/null >/dev/null 2>&1
  got=$(cat "$work/result" 2>/dev/null)
  if [ "$got" != "$want" ]; then
    echo "$1: the tags did not lead to the names"
    diff <(printf '%s\n' "$want") <(printf '%s\n' "$got")
    echo "--- tags"; cat -A tags
    status=1
  else
    echo "$1: $(printf '%s\n' "$want" | wc -l) names found on their lines"
  fi
}
check "as written, notagbsearch" notagbsearch
LC_ALL=C sort -o tags tags
check "sorted byte-wise, binary search" tagbsearch
exit $status
