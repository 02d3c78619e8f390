#!/usr/bin/env bash
# Speed-up of chansim over threads on the benchmark links: each workload
# run with --threads 1 and with the default thread count (every core of
# the affinity mask), alternately, RUNS times each; prints the median wall
# seconds, ns per symbol, the speed-up and the peak resident memory, and
# checks that both print the same bytes.
#
# usage: bench/threads_speedup.sh CHANSIM [RUNS] [WORKLOAD_DIR]
#   WORKLOAD_DIR holds one folder per link with its diplom.ini (default:
#   bench/workloads beside this script).
set -euo pipefail
chansim=$(realpath "$1")
runs=${2:-3}
workloads=${3:-$(dirname "$0")/workloads}
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
printf '%-12s %8s %10s %10s %10s %10s %8s %9s\n' workload symbols 't1 s' 'ns/sym' 'all s' 'ns/sym' speedup 'peak KiB'
for dir in "$workloads"/*/; do
  name=$(basename "$dir")
  [ -f "$dir/diplom.ini" ] || continue
  tmp=$(mktemp -d)
  for ((i = 0; i < runs; i++)); do
    (cd "$dir" && /usr/bin/time -f '%e %M' -o "$tmp/t1.$i" "$chansim" --threads 1 >"$tmp/out1")
    (cd "$dir" && /usr/bin/time -f '%e %M' -o "$tmp/tn.$i" "$chansim" >"$tmp/outn")
  done
  cmp -s "$tmp/out1" "$tmp/outn" || { echo "$name: --threads 1 and the default print different bytes" >&2; exit 1; }
  ns=$(grep -o '@NS=[0-9]*' "$dir/diplom.ini" | head -1 | cut -d= -f2)
  m=$(grep -o '@M=[0-9]*' "$dir/diplom.ini" | head -1 | cut -d= -f2)
  t1=$(cat "$tmp"/t1.* | awk '{print $1}' | median)
  tn=$(cat "$tmp"/tn.* | awk '{print $1}' | median)
  peak=$(cat "$tmp"/t1.* "$tmp"/tn.* | awk '{print $2}' | sort -n | tail -1)
  awk -v n="$name" -v s=$((ns * m)) -v a="$t1" -v b="$tn" -v p="$peak" 'BEGIN {
    printf "%-12s %8.2e %10.3f %10.1f %10.3f %10.1f %8.2f %9d\n", n, s, a, a * 1e9 / s, b, b * 1e9 / s, a / b, p }'
  rm -rf "$tmp"
done
