#!/usr/bin/env bash
# Builds the libraries and runs the main job.
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
olvex_install_deps
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)"
# Until the toolchain probe program exists, the main job is the test suite of
# what has been built.
ctest --preset default -j "$(nproc)"
