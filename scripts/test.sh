#!/usr/bin/env bash
# Builds every configuration (GMP engine, portable engine, sanitizers, and
# ThreadSanitizer over the threaded libraries) and runs
# all tests.  Usage: scripts/test.sh [preset ...]   (default: all of them)
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
olvex_install_deps

presets=("$@")
[ ${#presets[@]} -gt 0 ] || presets=(default native sanitize tsan)
jobs=$(nproc)
for preset in "${presets[@]}"; do
  echo "=== $preset: configure and build"
  cmake --preset "$preset" >/dev/null
  cmake --build --preset "$preset" -j "$jobs"
  echo "=== $preset: tests"
  ctest --preset "$preset" -j "$jobs"
done
echo "all configurations passed: ${presets[*]}"
