#!/usr/bin/env bash
# What running a --blocks range in segments (so that SIGTERM can keep its
# counts) costs: one long range of each benchmark link counted by two
# builds, alternately, RUNS times each, on THREADS threads; prints the
# median wall seconds of each and their ratio, and checks that both write
# the same counts. "sine" is the uncoded4 link with the sine-wave source,
# whose blocks start late only after the sine phase is worked out from
# block 1, so that every segment's start costs time in proportion to the
# blocks before it.
#
# usage: bench/range_segments.sh CHANSIM PREVIOUS_CHANSIM [BLOCKS] [THREADS] [RUNS]
#   BLOCKS: the range 1:BLOCKS (default 40000000), THREADS (default 4),
#   RUNS (default 5).
set -euo pipefail
new=$(realpath "$1")
old=$(realpath "$2")
blocks=${3:-40000000}
threads=${4:-4}
runs=${5:-5}
workloads=$(dirname "$0")/workloads
median() { sort -g | awk '{a[NR]=$1} END {print a[int((NR+1)/2)]}'; }
printf '%-12s %10s %10s %10s %8s\n' workload blocks 'new s' 'previous s' ratio
sine=(--set 'V[1]=1' --set 'A[1]=0' --set 'A[2]=0.01' --set 'A[5]=1' --set 'A[6]=-1')
for dir in "$workloads"/*/ sine; do
  name=$(basename "$dir")
  extra=()
  if [ "$dir" = sine ]; then dir=$workloads/uncoded4; extra=("${sine[@]}"); fi
  [ -f "$dir/diplom.ini" ] || continue
  tmp=$(mktemp -d)
  args=("$dir/diplom.ini" --set "M=$blocks" --blocks "1:$blocks" --threads "$threads"
        "${extra[@]}" --checkpoint-every 0)
  for ((i = 0; i < runs; i++)); do
    /usr/bin/time -f '%e' -o "$tmp/t-new.$i" "$new" "${args[@]}" --counts "$tmp/new.json"
    /usr/bin/time -f '%e' -o "$tmp/t-old.$i" "$old" "${args[@]:0:$((${#args[@]} - 2))}" --counts "$tmp/old.json"
  done
  strip() { grep -v '"seconds"\|"checksum"' "$1"; }
  cmp -s <(strip "$tmp/new.json") <(strip "$tmp/old.json") ||
    { echo "$name: the two builds count differently" >&2; exit 1; }
  a=$(cat "$tmp"/t-new.* | median)
  b=$(cat "$tmp"/t-old.* | median)
  awk -v n="$name" -v m="$blocks" -v a="$a" -v b="$b" 'BEGIN {
    printf "%-12s %10d %10.3f %10.3f %8.3f\n", n, m, a, b, a / b }'
  rm -rf "$tmp"
done
