#!/usr/bin/env bash
# Builds the libraries and runs the main job: the toolchain probe of this
# machine.  The target description goes to standard output (and to
# build/default/target.txt), the probe log to standard error.
# Extra arguments go to quiven-probe (for example --triple T, -vv).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
olvex_install_deps
cmake --preset default >/dev/null
cmake --build --preset default -j "$(nproc)" --target quiven-probe
probe=build/default/quiven/quiven-probe
"$probe" -v -o build/default/target.txt "$@"
cat build/default/target.txt
