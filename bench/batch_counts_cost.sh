#!/usr/bin/env bash
# What counting the events by batch of blocks costs: two builds of chansim
# (before and after, or any two) run on the benchmark links one after the
# other, alternately, RUNS times each, on one thread and on every core;
# prints the median wall seconds of each and the ratio NEW / OLD, and checks
# that both print the same bytes.
#
# usage: bench/batch_counts_cost.sh OLD_CHANSIM NEW_CHANSIM [RUNS] [WORKLOAD_DIR]
set -euo pipefail
old=$(realpath "$1")
new=$(realpath "$2")
runs=${3:-5}
workloads=${4:-$(dirname "$0")/workloads}
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
printf '%-12s %8s %10s %10s %8s\n' workload threads 'old s' 'new s' 'new/old'
for dir in "$workloads"/*/; do
  name=$(basename "$dir")
  [ -f "$dir/diplom.ini" ] || continue
  for threads in 1 all; do
    args=()
    [ "$threads" = 1 ] && args=(--threads 1)
    tmp=$(mktemp -d)
    for ((i = 0; i < runs; i++)); do
      (cd "$dir" && /usr/bin/time -f '%e' -o "$tmp/old.$i" "$old" "${args[@]}" >"$tmp/out.old")
      (cd "$dir" && /usr/bin/time -f '%e' -o "$tmp/new.$i" "$new" "${args[@]}" >"$tmp/out.new")
    done
    cmp -s "$tmp/out.old" "$tmp/out.new" || { echo "$name: the two builds print different bytes" >&2; exit 1; }
    to=$(cat "$tmp"/old.* | median)
    tn=$(cat "$tmp"/new.* | median)
    printf '%-12s %8s %10s %10s %8.3f\n' "$name" "$threads" "$to" "$tn" \
      "$(echo "$tn / $to" | bc -l)"
    rm -rf "$tmp"
  done
done
