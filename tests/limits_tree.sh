#!/bin/bash
# The program over a real tree (the kernel's, by default) under limits on
# address space: the least limit at which one thread finishes is found by
# halving, then the default number of threads runs at limits above it and
# must end as one thread does at the same limit: the same exit status, the
# same console bytes, the same tags bytes. Trees of this size hold
# structures (the names met ahead, the targets' names) that the small trees
# of the test suite do not make large enough to matter.
#
# limits_tree.sh PROGRAM TREE
set -u
program=$(realpath "$1")
tree=$2
[ -x "$program" ] || { echo "limits: no program at $1" >&2; exit 2; }
[ -d "$tree" ] || { echo "limits: no tree at $tree (run make bench once, or set LIMITS_TREE)" >&2; exit 2; }
[ ! -e "$tree/zemrak.ini" ] || { echo "limits: $tree/zemrak.ini would change the settings" >&2; exit 2; }
command -v prlimit >/dev/null || { echo "limits: prlimit is missing" >&2; exit 2; }

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
# The program with a profile beside it, so that the tags go to work/.
cp "$program" "$work/zemrak"
printf '[ZEMRAK]\nCommentBCPL=on\nOutputFileName=%s/tags\n' "$work" > "$work/zemrak.ini"

# Runs at limit (bytes) with threads ("" for the default); the console goes
# to work/$3.console, the tags to work/$3.tags; gives the exit status.
run() {
  local limit=$1 threads=$2 name=$3 status
  rm -f "$work/tags"
  (cd "$tree" && env -u ZEMRAK_THREADS ${threads:+ZEMRAK_THREADS=$threads} prlimit --as="$limit" \
    "$work/zemrak" /s '*.c' '*.h' > "$work/$name.console" 2>&1 < /dev/null)
  status=$?
  if [ -e "$work/tags" ]; then mv "$work/tags" "$work/$name.tags"; else : > "$work/$name.tags"; fi
  return $status
}

mib=$((1 << 20))
fails=$((16 * mib)) finishes=$((4096 * mib))
run $finishes 1 edge || { echo "limits: one thread does not finish in 4 GiB" >&2; exit 1; }
while [ $((finishes - fails)) -gt $mib ]; do
  mid=$(( (fails + finishes) / 2 ))
  if run $mid 1 edge; then finishes=$mid; else fails=$mid; fi
done
echo "limits: one thread finishes from $((finishes / mib)) MiB"

bad=0
for above in 2 4 8 16 32 64 128 256 512; do
  limit=$((finishes + above * mib))
  run $limit 1 one; one=$?
  run $limit "" default; default=$?
  if [ $one -ne 0 ]; then
    echo "limits: +$above MiB: one thread ended with $one here (the edge moves from run to run); skipped"
  elif [ $default -eq $one ] && cmp -s "$work/one.console" "$work/default.console" &&
       cmp -s "$work/one.tags" "$work/default.tags"; then
    echo "limits: +$above MiB: the default ended as one thread did"
  else
    echo "limits: +$above MiB: one thread ended with $one, the default with $default; $(
      cmp "$work/one.console" "$work/default.console" 2>&1 | head -1)"
    tail -n 2 "$work/default.console"
    bad=1
  fi
done
exit $bad
