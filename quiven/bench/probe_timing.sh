#!/usr/bin/env bash
# Times a full host probe against the external commands it runs and against
# cmake configuring a trivial C and C++ project, all in the same run.
#
#   quiven/bench/probe_timing.sh build/default/quiven/quiven-probe [runs]
#
# Two measures of the probe's own overhead: its wall time minus the time of
# replaying, in order, every command it logged ("Execute: " lines at -vv)
# over the test files it kept (--keep-temp); and, when perf is there, the CPU
# time of the probe process alone (its children not counted), which is the
# steadier figure on a busy machine.
set -euo pipefail
probe=$(realpath "$1")
runs=${2:-7}
work=$(mktemp -d "${TMPDIR:-/tmp}/quiven-bench.XXXXXX")
trap 'rm -rf "$work"' EXIT
export TMPDIR="$work/tmp"
mkdir -p "$TMPDIR"

now() { date +%s.%N; }
median() { sort -n | awk '{a[NR]=$1} END {print (NR%2) ? a[(NR+1)/2] : (a[NR/2]+a[NR/2+1])/2}'; }

# The commands of one probe, with the test files they work on.
"$probe" -vv --keep-temp -o "$work/target.txt" 2>"$work/log"
sed -n 's/^ *Execute: //p' "$work/log" > "$work/commands"
ncommands=$(wc -l < "$work/commands")

replay() {
  local -a cmd
  while read -r -a cmd; do "${cmd[@]}" </dev/null >/dev/null 2>&1 || true; done < "$work/commands"
}

mkdir -p "$work/cmake-src"
cat > "$work/cmake-src/CMakeLists.txt" <<'CMAKE'
cmake_minimum_required(VERSION 3.16)
project(trivial C CXX)
CMAKE

: > "$work/probe.times"; : > "$work/replay.times"; : > "$work/cmake.times"; : > "$work/self.times"
haveperf=$(command -v perf >/dev/null && perf stat --no-inherit -e task-clock -x, -o /dev/null true 2>/dev/null && echo 1 || true)
for ((i = 0; i < runs; i++)); do
  rm -rf "${TMPDIR:?}"/tmp[0-9]*
  t0=$(now); "$probe" -q -o "$work/t.txt"; t1=$(now)
  echo "$t1 - $t0" | bc -l >> "$work/probe.times"
  "$probe" -vv --keep-temp -o "$work/t.txt" 2>/dev/null  # fresh test files for the replay
  t0=$(now); replay; t1=$(now)
  echo "$t1 - $t0" | bc -l >> "$work/replay.times"
  rm -rf "$work/cmake-build"
  t0=$(now); cmake -S "$work/cmake-src" -B "$work/cmake-build" >/dev/null; t1=$(now)
  echo "$t1 - $t0" | bc -l >> "$work/cmake.times"
  if [ -n "$haveperf" ]; then
    perf stat --no-inherit -e task-clock -x, -o "$work/perf" "$probe" -q -o "$work/t.txt"
    awk -F, '/task-clock/ {print $1 / 1000}' "$work/perf" >> "$work/self.times"
  fi
done

p=$(median < "$work/probe.times"); r=$(median < "$work/replay.times"); c=$(median < "$work/cmake.times")
printf 'runs: %d, external commands per probe: %d\n' "$runs" "$ncommands"
printf '%-40s %8.3f s\n' "quiven-probe (full host probe)" "$p"
printf '%-40s %8.3f s\n' "its external commands, replayed" "$r"
printf '%-40s %8.3f s\n' "cmake configure, trivial C and C++" "$c"
printf 'probe overhead: %.1f %% of the probe; probe / cmake configure: %.2f\n' \
  "$(echo "($p - $r) / $p * 100" | bc -l)" "$(echo "$p / $c" | bc -l)"
if [ -n "$haveperf" ]; then
  s=$(median < "$work/self.times")
  printf '%-40s %8.3f s (%.1f %% of the probe)\n' "CPU time of the probe process alone" "$s" \
    "$(echo "$s / $p * 100" | bc -l)"
fi
