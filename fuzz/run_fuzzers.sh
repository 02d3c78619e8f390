#!/usr/bin/env bash
# Builds the fuzz targets with clang and runs each for a fixed time, starting
# from its corpus in the repository (new inputs go to a scratch folder, the
# repository's corpus is not changed). Any finding (a broken promise, a
# sanitizer report, a crash, a timeout, running out of memory) fails the run
# and leaves the input in the scratch folder, whose path is printed (the
# folder is removed when nothing was found).
#
# usage: fuzz/run_fuzzers.sh [SECONDS_PER_TARGET] [BUILD_DIR]
# Without clang-14 it says so and ends with status 0.
set -euo pipefail
cd "$(dirname "$0")/.."
root=$PWD  # the targets change into a scratch folder: every path given them is absolute
seconds=${1:-60}
build=${2:-build-fuzz}
if ! command -v clang++-14 >/dev/null 2>&1; then
  echo "fuzz: clang++-14 is not installed; the fuzz targets are not run"
  exit 0
fi
CC=clang-14 CXX=clang++-14 cmake -S . -B "$build" -DSATLINK_FUZZ=ON -DCMAKE_BUILD_TYPE=RelWithDebInfo >/dev/null
build=$(cd "$build" && pwd)
targets=(chansim_config chansim_run satvis_orbit satvis_keys satvis_omm
         satvis_tle chansim_counts chansim_sweep_jobs chansim_cli satvis_cli)
cmake --build "$build" -j"$(nproc)" --target "${targets[@]/#/fuzz_}"
scratch=$(mktemp -d /tmp/satlink-fuzz-run-XXXXXX)
echo "fuzz: scratch folder $scratch"
failed=0
for t in "${targets[@]}"; do
  # Every target checks for leaks: chansim's stops come back as values.
  leaks=1
  case $t in
    chansim_counts|chansim_sweep_jobs) dict=$root/fuzz/chansim_files.dict ;;
    chansim_cli) dict=$root/fuzz/chansim_cli.dict ;;
    chansim_*) dict=$root/fuzz/chansim.dict ;;
    satvis_omm) dict=$root/fuzz/omm.dict ;;
    satvis_tle) dict=$root/fuzz/satvis_tle.dict ;;
    satvis_cli) dict=$root/fuzz/satvis_cli.dict ;;
    *) dict=$root/fuzz/satvis.dict ;;
  esac
  mkdir -p "$scratch/$t"
  if ! (cd "$scratch" && ASAN_OPTIONS="detect_leaks=$leaks" "$build/bin/fuzz_$t" -max_total_time="$seconds" -timeout=10 -rss_limit_mb=2048 \
      -close_fd_mask=3 -print_final_stats=1 -dict="$dict" -detect_leaks="$leaks" \
      -artifact_prefix="$scratch/$t-" "$scratch/$t" "$root/fuzz/corpus/$t" >"$scratch/$t.log" 2>&1); then
    echo "fuzz: $t found a fault:"
    grep -E "broken promise|ERROR|SUMMARY|Test unit written" "$scratch/$t.log" || tail -20 "$scratch/$t.log"
    failed=1
  else
    echo "fuzz: $t $(grep -E '^stat::number_of_executed_units' "$scratch/$t.log" | awk '{print $2}') executions, no finding"
  fi
done
# Without a finding there is nothing to keep.
[ "$failed" -eq 0 ] && rm -rf "$scratch"
exit $failed
