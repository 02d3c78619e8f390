#!/bin/sh
# A sweep on one pool of threads: a 10-point sweep of a link that does not
# split (examples/two-branch-rayleigh, A[151] = 0.3 .. 1.2, BLOCKS blocks a
# point) on one thread and on every core, run in turn RUNS times; with OLD,
# the same sweep on every core of another build (the previous one, whose
# points ran one after the other) in the same turns. Prints the median wall
# seconds of each, the median of the pairwise wall ratios, and checks that
# the tables are the same apart from the time columns.
# usage: bench/sweep_pool.sh CHANSIM [RUNS] [BLOCKS] [OLD]
set -eu
chansim=${1:?usage: sweep_pool.sh CHANSIM [RUNS] [BLOCKS] [OLD]}
runs=${2:-5}
blocks=${3:-300000}
old=${4:-}
here=$(cd "$(dirname "$0")/.." && pwd)
config=$here/examples/two-branch-rayleigh/diplom.ini
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sweep() {  # LABEL PROGRAM [--threads N]; with no --threads, every core
  label=$1 program=$2
  shift 2
  /usr/bin/time -a -o "$work/log" -f "$label %e %U" "$program" sweep "$config" "$@" \
    --param 'A[151]' --values 0.3:0.1:1.2 --max-blocks "$blocks" > "$work/$label.csv"
}
i=0
while [ "$i" -lt "$runs" ]; do
  sweep one "$chansim" --threads 1
  sweep all "$chansim"
  [ -z "$old" ] || sweep old "$old"
  i=$((i + 1))
done
/usr/bin/python3 - "$work" "$(nproc)" <<'PY'
import csv, statistics, sys
work, cores = sys.argv[1], sys.argv[2]
rows = [line.split() for line in open(work + '/log') if line.split()[0] in ('one', 'all', 'old')]
of = lambda label: [float(r[1]) for r in rows if r[0] == label]
def table(label):
    t = list(csv.reader(open('%s/%s.csv' % (work, label))))
    keep = [i for i, n in enumerate(t[0]) if n not in ('seconds', 'blocks_per_second', 'command_line')]
    return [[r[i] for i in keep] for r in t]
assert table('all') == table('one'), 'the tables on 1 thread and on every core differ'
one, every = of('one'), of('all')
print('cores: %s' % cores)
print('1 thread:    wall %.3f s (median of %d)' % (statistics.median(one), len(one)))
print('every core:  wall %.3f s (median of %d)' % (statistics.median(every), len(every)))
print('1 thread / every core wall, median of pairs: %.2f'
      % statistics.median(a / b for a, b in zip(one, every)))
old = of('old')
if old:
    assert table('old') == table('one'), 'the old build gives another table'
    print('old build, every core: wall %.3f s' % statistics.median(old))
    print('old / new on every core, median of pairs: %.2f'
          % statistics.median(a / b for a, b in zip(old, every)))
PY
