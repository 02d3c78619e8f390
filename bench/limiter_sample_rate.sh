#!/bin/sh
# Interference samples per second of the limiter channel on one core, with
# and without Gaussian noise: the rates chansim assumes for its notice
# before a long limiter run. usage: bench/limiter_sample_rate.sh CHANSIM
set -eu
chansim=${1:?usage: limiter_sample_rate.sh CHANSIM}
here=$(cd "$(dirname "$0")/.." && pwd)
config=$here/examples/differential-limiter-impulse/diplom.ini
# A[171] = 0.75, A[174] = 0.001: 751 sampling instants per symbol, NS = 4.
samples=$((751 * 4 * 2000))
for noise in 0.3 0; do
  seconds=$("$chansim" "$config" --threads 1 --set 'A[174]=0.001' --set M=2000 \
    --set 'A[156]=0' --set 'A[201]=0' --set "A[151]=$noise" --format json |
    /usr/bin/python3 -c 'import json, sys; print(json.load(sys.stdin)["seconds"])')
  /usr/bin/python3 -c "print('A[151] = $noise: %.3g interference samples per second' % ($samples / $seconds))"
done
