#!/usr/bin/env bash
# Speed-up of chansim over threads: each link run with --threads 1 and with
# the default thread count (every core of the affinity mask), alternately,
# RUNS times each; prints the median wall seconds, ns per symbol, the
# speed-up and the peak resident memory, and checks that both print the
# same bytes. For a link whose chunks start from the state pass it also
# times the pass alone: a range of the last block only, which passes every
# block before it, on one thread (column "pass", as a share of the
# one-thread run). A longer range would be run in segments, its first
# block alone (to time the start), each segment passing from block 1.
# A link whose models write while its blocks run (column "chunks" =
# jump+lines or pass+lines: its chunks started by jump-ahead or from the
# state pass, the lines kept by chunk and put out in block order) is timed
# with its output written to a file; bench/writing_links holds three of them.
#
# usage: bench/threads_speedup.sh CHANSIM [RUNS] [WORKLOAD_DIR...]
#   each WORKLOAD_DIR holds one folder per link with its diplom.ini
#   (default: bench/workloads beside this script); the shipped examples
#   are `examples`.
#   TARGET_SECONDS=S (environment): M of each link scaled (--set M=...) so
#   that one thread takes about S seconds, from one run at the file's M.
set -euo pipefail
chansim=$(realpath "$1")
runs=${2:-3}
shift $(($# < 2 ? $# : 2))
dirs=("$@")
[ ${#dirs[@]} -gt 0 ] || dirs=("$(dirname "$0")/workloads")
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
printf '%-30s %-10s %10s %9s %9s %9s %9s %8s %6s %9s\n' link chunks 'M' 't1 s' 'ns/sym' 'all s' \
  'ns/sym' speedup pass 'peak KiB'
for workloads in "${dirs[@]}"; do
  for dir in "$workloads"/*/; do
    name=$(basename "$dir")
    [ -f "$dir/diplom.ini" ] || continue
    tmp=$(mktemp -d)
    ns=$(grep -o '@NS=[0-9]*' "$dir/diplom.ini" | head -1 | cut -d= -f2)
    m=$(grep -o '@M=[0-9]*' "$dir/diplom.ini" | head -1 | cut -d= -f2)
    if [ -n "${TARGET_SECONDS:-}" ]; then
      # Probed with ten times the blocks until a run takes 0.2 s or more,
      # then scaled to the target.
      while :; do
        (cd "$dir" && /usr/bin/time -f '%e' -o "$tmp/probe" "$chansim" --threads 1 --set "M=$m" >/dev/null)
        if awk -v t="$(cat "$tmp/probe")" -v m="$m" 'BEGIN { exit !(t >= 0.2 || m * 10 > 2147483647) }'; then
          break
        fi
        m=$((m * 10))
      done
      m=$(awk -v m="$m" -v t="$(cat "$tmp/probe")" -v s="$TARGET_SECONDS" 'BEGIN {
        x = t > 0.01 ? m * s / t : m * s / 0.01; if (x > 2147483647) x = 2147483647; printf "%d", x }')
    fi
    set_m=(--set "M=$m")
    chunks=jump-ahead
    # Read whole before the tests: under pipefail, grep -q leaving early
    # could make the check's write fail and the test miss a match.
    listing=$("$chansim" check "$dir/diplom.ini" "${set_m[@]}")
    if grep -q 'state pass' <<<"$listing"; then chunks=state-pass; fi
    if grep -q 'kept by chunk' <<<"$listing"; then
      if [ "$chunks" = state-pass ]; then chunks=pass+lines; else chunks=jump+lines; fi
    fi
    for ((i = 0; i < runs; i++)); do
      (cd "$dir" && /usr/bin/time -f '%e %M' -o "$tmp/t1.$i" "$chansim" --threads 1 "${set_m[@]}" >"$tmp/out1")
      (cd "$dir" && /usr/bin/time -f '%e %M' -o "$tmp/tn.$i" "$chansim" "${set_m[@]}" >"$tmp/outn")
    done
    cmp -s "$tmp/out1" "$tmp/outn" || { echo "$name: --threads 1 and the default print different bytes" >&2; exit 1; }
    pass=-
    if { [ "$chunks" = state-pass ] || [ "$chunks" = pass+lines ]; } && [ "$m" -gt 1 ]; then
      for ((i = 0; i < runs; i++)); do
        (cd "$dir" && /usr/bin/time -f '%e' -o "$tmp/tp.$i" "$chansim" --threads 1 "${set_m[@]}" \
          --blocks "$m:$m" --counts "$tmp/last.json" >/dev/null)
        rm -f "$tmp/last.json"
      done
      pass=$(cat "$tmp"/tp.* | median)
    fi
    t1=$(cat "$tmp"/t1.* | awk '{print $1}' | median)
    tn=$(cat "$tmp"/tn.* | awk '{print $1}' | median)
    peak=$(cat "$tmp"/t1.* "$tmp"/tn.* | awk '{print $2}' | sort -n | tail -1)
    awk -v n="$name" -v c="$chunks" -v m="$m" -v s="$(awk -v a="$ns" -v b="$m" 'BEGIN {print a * b}')" \
        -v a="$t1" -v b="$tn" -v p="$peak" -v q="$pass" 'BEGIN {
      share = q == "-" ? "-" : sprintf("%.2f", q / a)
      printf "%-30s %-10s %10d %9.3f %9.1f %9.3f %9.1f %8.2f %6s %9d\n", n, c, m, a, a * 1e9 / s, b,
             b * 1e9 / s, a / b, share, p }'
    rm -rf "$tmp"
  done
done
