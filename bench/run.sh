#!/usr/bin/env bash
# `make bench`: speed of zemrak beside the floor (cat) and the peer taggers.
#
#   BENCH_TREES   trees to measure, blank or comma separated (default: quick)
#                 gen-small gen-large gen-macros gen-macros-small lib mid full
#                 quick = gen-small lib mid; all = every tree; shapes = the
#                 trees of the thread table; a folder's path is a tree too
#   BENCH_THREADS thread counts for a table of them (1 2 4 8 default;
#                 always:N runs N with ZEMRAK_SCAN_AHEAD=always)
#   BENCH_BASELINE another build of zemrak, measured beside at those counts
#   BENCH_REPEAT  runs of each command (default 3); medians are reported
#   BENCH_TIMEOUT seconds before one run is given up (default 900)
#   BENCH_PEERS   0 to measure cat and zemrak only (default 1)
#   BENCH_CALLGRIND 1 to count zemrak's instructions once per tree (slow)
#   BENCH_RESET_REFERENCE 1 to replace the kept reference output
#
# Everything lives under bench/cache/ (git-ignored): the kernel tree, the
# generated trees, the outputs of the last run and the reference outputs.
# Nothing here runs in `make test`.
set -euo pipefail

here=$(cd "$(dirname "$0")" && pwd)
root=$(cd "$here/.." && pwd)
cache="$here/cache"
build="$root/build-bench"
mkdir -p "$cache"

# --- tools -------------------------------------------------------------------
# package:command pairs; a package is installed only when its command is absent.
needed="universal-ctags:ctags-universal exuberant-ctags:ctags-exuberant emacs-bin-common:etags.emacs
vmtouch:vmtouch time:/usr/bin/time cmake:cmake ninja-build:ninja g++:g++ python3:python3"
missing=()
for pair in $needed; do
  pkg=${pair%%:*} cmd=${pair#*:}
  command -v "$cmd" >/dev/null 2>&1 || missing+=("$pkg")
done
kernel_tar=/usr/src/linux-source-6.1.tar.xz
[ -e "$kernel_tar" ] || [ -e "$cache/linux/.unpacked" ] || missing+=(linux-source-6.1)
if [ ${#missing[@]} -gt 0 ]; then
  if [ "$(id -u)" -ne 0 ]; then
    echo "bench: missing packages: ${missing[*]} (run as root, or install them)" >&2
    exit 1
  fi
  echo "bench: installing ${missing[*]}"
  apt-get update -qq
  DEBIAN_FRONTEND=noninteractive apt-get install -y -qq "${missing[@]}" >/dev/null
fi

# --- the program, built for speed --------------------------------------------
quiet() {  # runs a step, showing its output only when it fails
  local out
  if ! out=$("$@" 2>&1); then
    printf '%s\n' "$out" >&2
    echo "bench: failed: $*" >&2
    exit 1
  fi
}
quiet cmake -S "$root" -B "$build" -G Ninja -DCMAKE_BUILD_TYPE=Release -DZEMRAK_TESTS=OFF
quiet cmake --build "$build" --target zemrak

# --- the kernel tree, unpacked once --------------------------------------------
if [ ! -e "$cache/linux/.unpacked" ]; then
  echo "bench: unpacking $kernel_tar into $cache/linux (once)"
  rm -rf "$cache/linux" "$cache/linux.tmp"
  mkdir -p "$cache/linux.tmp"
  tar -xJf "$kernel_tar" -C "$cache/linux.tmp" --strip-components=1
  mv "$cache/linux.tmp" "$cache/linux"
  touch "$cache/linux/.unpacked"
fi

exec python3 "$here/measure.py" --zemrak "$build/zemrak" --cache "$cache" --kernel "$cache/linux"
