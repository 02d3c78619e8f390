#!/bin/sh
# What running a point in chunks (for its error rule) costs against one
# plain run of the same blocks: examples/uncoded-gauss at A[151] = 0.5 with
# 2,000,000 blocks; the rule (--stop-errors above the 2,000,000 words) makes
# the point run in chunks to its block limit. The two run in turn RUNS
# times; prints the median wall and processor seconds of each and the median
# of the pairwise wall ratios.
# usage: bench/sweep_chunks.sh CHANSIM [RUNS] [THREADS]
set -eu
chansim=${1:?usage: sweep_chunks.sh CHANSIM [RUNS] [THREADS]}
runs=${2:-7}
threads=${3:-8}
here=$(cd "$(dirname "$0")/.." && pwd)
config=$here/examples/uncoded-gauss/diplom.ini
log=$(mktemp)
trap 'rm -f "$log"' EXIT
i=0
while [ "$i" -lt "$runs" ]; do
  /usr/bin/time -a -o "$log" -f "plain %e %U" "$chansim" "$config" --threads "$threads" \
    --set 'A[151]=0.5' --set M=2000000 --quiet > /dev/null
  /usr/bin/time -a -o "$log" -f "sweep %e %U" "$chansim" sweep "$config" --threads "$threads" \
    --param 'A[151]' --values 0.5 --max-blocks 2000000 --stop-errors 2000001 > /dev/null
  i=$((i + 1))
done
/usr/bin/python3 - "$log" <<'PY'
import statistics, sys
rows = [line.split() for line in open(sys.argv[1]) if line.split()[0] in ('plain', 'sweep')]
plain = [r for r in rows if r[0] == 'plain']
sweep = [r for r in rows if r[0] == 'sweep']
med = lambda rs, k: statistics.median(float(r[k]) for r in rs)
print('plain run:   wall %.3f s, user %.3f s (median)' % (med(plain, 1), med(plain, 2)))
print('sweep point: wall %.3f s, user %.3f s (median)' % (med(sweep, 1), med(sweep, 2)))
ratios = [float(s[1]) / float(p[1]) for p, s in zip(plain, sweep)]
print('sweep / plain wall, median of %d pairs: %.3f' % (len(ratios), statistics.median(ratios)))
PY
