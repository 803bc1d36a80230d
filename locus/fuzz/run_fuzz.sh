#!/usr/bin/env bash
# run_fuzz.sh CLANGXX SOURCE_DIR LIBLOCUS LUMOSTD_DIR WORK_DIR SECONDS
# Builds the path fuzzer with libFuzzer and runs it for a few seconds from a
# fixed seed; fails on any crash, sanitizer report or broken law.
set -euo pipefail
cxx=$1 src=$2 lib=$3 lumo=$4 work=$5 seconds=$6
mkdir -p "$work/corpus"
"$cxx" -std=c++20 -g -O1 -fsanitize=fuzzer,address,undefined -fno-sanitize-recover=undefined \
  -I"$src/include" -I"$src/../lumostd/include" "$src/fuzz/path_fuzz.cpp" "$lib" \
  -Wl,-rpath,"$(dirname "$lib")" -Wl,-rpath,"$lumo" -o "$work/path_fuzz"
cd "$work"
./path_fuzz -seed=1 -max_total_time="$seconds" -print_final_stats=1 corpus
