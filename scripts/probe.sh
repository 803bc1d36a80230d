#!/usr/bin/env bash
# Builds the libraries and runs the main job: the toolchain probe of this
# machine.  The target description goes to standard output (and to
# build/default/target.txt), the probe log to standard error.
# Extra arguments go to quiven-probe (for example --triple T, -vv).
set -euo pipefail
cd "$(dirname "$0")/.."
source scripts/deps.sh
olvex_install_deps
# The build's own output goes to standard error, so that standard output holds
# the description alone.
cmake --preset default >&2
cmake --build --preset default -j "$(nproc)" --target quiven-probe >&2
probe=build/default/quiven/quiven-probe
"$probe" -v -o build/default/target.txt "$@"
cat build/default/target.txt
