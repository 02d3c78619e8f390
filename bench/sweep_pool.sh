#!/bin/sh
# Sweeps on one pool of threads, 10 points each, BLOCKS blocks a point:
#   rayleigh   examples/two-branch-rayleigh (a link that does not split),
#              A[151] = 0.3 .. 1.2
#   gauss      examples/uncoded-gauss (a link that splits), Eb/N0 0 .. 9 dB
#   gauss-rule the same with an error rule that never holds, so that every
#              point runs in chunks with the rules tested between them
# each on one thread and on every core, and with OLD the same on every core
# of another build (the previous one), in turn RUNS times. Prints the median
# wall seconds and the medians of the pairwise ratios, and checks that every
# table is the same apart from the time columns.
# usage: bench/sweep_pool.sh CHANSIM [RUNS] [BLOCKS] [OLD]
set -eu
chansim=${1:?usage: sweep_pool.sh CHANSIM [RUNS] [BLOCKS] [OLD]}
runs=${2:-5}
blocks=${3:-300000}
old=${4:-}
here=$(cd "$(dirname "$0")/.." && pwd)
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
sweep() {  # WORKLOAD LABEL PROGRAM [--threads N]; with no --threads, every core
  workload=$1 label=$2 program=$3
  shift 3
  case $workload in
    rayleigh) set -- "$here/examples/two-branch-rayleigh/diplom.ini" \
                --param 'A[151]' --values 0.3:0.1:1.2 "$@" ;;
    gauss) set -- "$here/examples/uncoded-gauss/diplom.ini" --ebn0 0:1:9 "$@" ;;
    gauss-rule) set -- "$here/examples/uncoded-gauss/diplom.ini" --ebn0 0:1:9 \
                  --stop-errors 2000000000 "$@" ;;
  esac
  /usr/bin/time -a -o "$work/log" -f "$workload $label %e" "$program" sweep "$@" \
    --max-blocks "$blocks" > "$work/$workload-$label.csv" 2>/dev/null
}
i=0
while [ "$i" -lt "$runs" ]; do
  for w in rayleigh gauss gauss-rule; do
    sweep "$w" one "$chansim" --threads 1
    sweep "$w" all "$chansim"
    [ -z "$old" ] || sweep "$w" old "$old"
  done
  i=$((i + 1))
done
/usr/bin/python3 - "$work" "$(nproc)" <<'PY'
import csv, statistics, sys
work, cores = sys.argv[1], sys.argv[2]
rows = [line.split() for line in open(work + '/log') if len(line.split()) == 3]
def walls(w, label):
    return [float(r[2]) for r in rows if r[0] == w and r[1] == label]
def table(w, label):
    t = list(csv.reader(open('%s/%s-%s.csv' % (work, w, label))))
    keep = [i for i, n in enumerate(t[0]) if n not in ('seconds', 'blocks_per_second', 'command_line')]
    return [[r[i] for i in keep] for r in t]
ratio = lambda a, b: statistics.median(x / y for x, y in zip(a, b))
print('cores: %s; medians of %d runs' % (cores, len(walls('rayleigh', 'one'))))
print('%-11s %10s %10s %10s %12s %12s' % ('workload', '1 thread', 'all cores', 'old, all',
                                         '1 / all', 'old / new'))
for w in ('rayleigh', 'gauss', 'gauss-rule'):
    one, every, old = walls(w, 'one'), walls(w, 'all'), walls(w, 'old')
    assert table(w, 'all') == table(w, 'one'), w + ': 1 thread and every core differ'
    if old:
        assert table(w, 'old') == table(w, 'one'), w + ': the old build differs'
    print('%-11s %9.3fs %9.3fs %10s %12.2f %12s' % (
        w, statistics.median(one), statistics.median(every),
        '%.3fs' % statistics.median(old) if old else '-', ratio(one, every),
        '%.2f' % ratio(old, every) if old else '-'))
PY
