#!/usr/bin/env bash
# Builds the Ardeck benchmarks (both engines are in the one binary), runs every
# operation beside its peers (fifteen repetitions, the repetitions of all rows
# shuffled together so that a slow spell of the machine falls on every column
# alike rather than on the rows that ran during it, and the fastest of each
# row kept), and prints the tables and the goal summary of bench/README.md.
# Usage: ardeck/bench/run.sh [build-directory] [benchmark filter]
set -euo pipefail
root=$(cd "$(dirname "$0")/../.." && pwd)
out=${1:-$root/build/ardeck-bench}
filter=${2:-.}
cmake -S "$root" -B "$out" -G Ninja -DCMAKE_BUILD_TYPE=RelWithDebInfo -DARDECK_ENGINE=gmp \
      -DOLVEX_BUILD_TESTS=OFF -DOLVEX_BUILD_BENCHMARKS=ON >/dev/null
cmake --build "$out" -j6 --target ardeck_bench >/dev/null
"$out/ardeck/ardeck_bench" --benchmark_filter="$filter" --benchmark_min_time=0.025 \
    --benchmark_repetitions=15 --benchmark_enable_random_interleaving=true --benchmark_display_aggregates_only=true \
    --benchmark_out_format=json --benchmark_out="$out/run.json" >/dev/null
python3 "$root/ardeck/bench/ratios.py" "$out/run.json"
