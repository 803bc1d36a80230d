#!/usr/bin/env bash
# Builds the Ardeck benchmarks once with each engine selected, runs every
# operation beside its peers (the median of three repetitions), and prints the
# table of bench/README.md.  Usage: ardeck/bench/run.sh [build-directory]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$root/build/ardeck-bench}
filter='^[a-z][A-Za-z_]*/[a-z0-9_]+/[a-z0-9_]+$'
for engine in gmp native; do
  cmake -S "$root" -B "$out/$engine" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DARDECK_ENGINE="$engine" \
        -DOLVEX_BUILD_TESTS=OFF -DOLVEX_BUILD_BENCHMARKS=ON >/dev/null
  cmake --build "$out/$engine" -j6 --target ardeck_bench >/dev/null
  # The native build is run for Ardeck's own rows only: the peers and the
  # engine rows are the same code in both builds.
  f=$filter
  if [ "$engine" = native ]; then f='^[a-z][A-Za-z_]*/ardeck/'; fi
  "$out/$engine/ardeck/ardeck_bench" --benchmark_filter="$f" --benchmark_min_time=0.05 \
      --benchmark_repetitions=3 --benchmark_report_aggregates_only=true \
      --benchmark_out_format=json --benchmark_out="$out/$engine.json" >/dev/null
done
python3 "$root/ardeck/bench/ratios.py" "$out/gmp.json" "$out/native.json"
