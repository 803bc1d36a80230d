#!/usr/bin/env bash
# quiven-probe for targets other than this machine, with fake cross compilers
# (this machine need have no cross toolchain), the tools named by the
# environment, and the clean-up of temporary directories when a signal ends
# the probe.
set -euo pipefail
probe="$1"
work=$(mktemp -d "${TMPDIR:-/tmp}/quiven-target-test.XXXXXX")
trap 'rm -rf "$work"' EXIT
fake="$work/bin"
mkdir -p "$fake" "$work/tmp"
export TMPDIR="$work/tmp"
unset CC CXX CPP LD AR NM RANLIB READELF

fail() { echo "FAIL: $*"; exit 1; }
status() { set +e; "$@"; echo $?; set -e; }
field() { grep "^, $1 = " "$2" | sed "s/^, $1 = //"; }

# A cross gcc that is this machine's gcc under the target's name: the probe
# can only go by what it is told.
printf '#!/bin/sh\nexec gcc "$@"\n' > "$fake/aarch64-linux-gnu-gcc"
chmod +x "$fake/aarch64-linux-gnu-gcc"

# A cross triple with this machine's compiler is refused, naming the triple
# and the options that mend it.
for triple in wasm32-unknown-wasi aarch64-unknown-linux-gnu x86_64-w64-mingw32 arm-unknown-linux-gnueabihf; do
  for cc in "" "--with-cc clang" "--with-cc gcc"; do
    # shellcheck disable=SC2086
    rc=$(status "$probe" -q --triple "$triple" $cc -o "$work/out.txt" 2>"$work/err")
    [ "$rc" -eq 1 ] || fail "$triple $cc: exit $rc"
    grep -q "cross target $triple" "$work/err" || fail "$triple $cc: no triple in: $(cat "$work/err")"
    grep -q -- "--target-prefix" "$work/err" && grep -q -- "--with-cc" "$work/err" ||
      fail "$triple $cc: no remedy in: $(cat "$work/err")"
    [ ! -s "$work/out.txt" ] || fail "$triple $cc: a description was written"
  done
done

# An empty target prefix names no cross compiler.
rc=$(status "$probe" -q --triple aarch64-unknown-linux-gnu --target-prefix "" -o /dev/null 2>"$work/err")
[ "$rc" -eq 1 ] && grep -q "cross target aarch64-unknown-linux-gnu" "$work/err" || fail "empty prefix: exit $rc"

# So is a cross target whose C++ compiler is this machine's.
rc=$(PATH="$fake:$PATH" status "$probe" -q --triple aarch64-unknown-linux-gnu --target-prefix aarch64-linux-gnu- \
  -o /dev/null 2>"$work/err")
[ "$rc" -eq 1 ] && grep -q "C++ compiler .* cross target aarch64-unknown-linux-gnu" "$work/err" &&
  grep -q -- "--with-cxx" "$work/err" || fail "host C++ compiler taken: $(cat "$work/err")"
printf '#!/bin/sh\nexec g++ "$@"\n' > "$fake/aarch64-linux-gnu-g++"
chmod +x "$fake/aarch64-linux-gnu-g++"

# The compilers of a target prefix build for the target; programs built for
# it do not run here unless the user says so.
PATH="$fake:$PATH" "$probe" -q --triple aarch64-unknown-linux-gnu --target-prefix aarch64-linux-gnu- \
  -o "$work/prefix.txt" || fail "target prefix refused"
[ "$(field tgtLocallyExecutable "$work/prefix.txt")" = False ] || fail "cross target said to run here"
grep -q 'tgtArchOs = .*ArchAArch64' "$work/prefix.txt" || fail "not an AArch64 description"
grep -q "tgtCCompiler = .*$fake/aarch64-linux-gnu-gcc" "$work/prefix.txt" || fail "not the prefixed compiler"
PATH="$fake:$PATH" "$probe" -q --triple aarch64-unknown-linux-gnu --target-prefix aarch64-linux-gnu- --no-cross \
  -o "$work/runs.txt"
[ "$(field tgtLocallyExecutable "$work/runs.txt")" = True ] || fail "--no-cross ignored"
# A triple of this machine's architecture and OS is no cross target.
"$probe" -q --triple "$(uname -m)-pc-linux-gnu" -o "$work/host.txt"
[ "$(field tgtLocallyExecutable "$work/host.txt")" = True ] || fail "host triple said not to run here"

# CC names the compiler as --with-cc does, and --with-cc wins over it.
CC="$fake/aarch64-linux-gnu-gcc" CXX="$fake/aarch64-linux-gnu-g++" "$probe" -q --triple aarch64-unknown-linux-gnu \
  -o "$work/env.txt" || fail "CC not taken"
grep -q "tgtCCompiler = .*$fake/aarch64-linux-gnu-gcc" "$work/env.txt" || fail "CC not the compiler"
rc=$(status env CC="$fake/aarch64-linux-gnu-gcc" "$probe" -q --with-cc "$work/no-such-cc" 2>"$work/err")
[ "$rc" -eq 1 ] && grep -q "no-such-cc" "$work/err" || fail "--with-cc not above CC"
for v in CXX CPP LD AR NM RANLIB READELF; do
  env "$v=$work/no-such-$v" "$probe" -vv --no-ld-search -o /dev/null >"$work/log" 2>&1 || true
  grep -q "no-such-$v" "$work/log" || fail "$v not read"
done

# A triple that names no known target is refused before any tool is looked for.
rc=$(PATH=/nonexistent status "$probe" -q --triple i686-pc-linux-gnu 2>"$work/err")
[ "$rc" -eq 1 ] && grep -qx "quiven-probe: Unknown architecture i686" "$work/err" || fail "i686: $(cat "$work/err")"

# "checking for C compiler..." once per run.
"$probe" -o /dev/null 2>"$work/log"
[ "$(grep -cx 'checking for C compiler\.\.\.' "$work/log")" -eq 1 ] || fail "C compiler checked more than once"

# ARM detection asks the compiler with the flags it is used with: a clang
# that takes --target for ARM (given an stdio.h of its own) is found ARMv7.
if command -v clang >/dev/null; then
  mkdir -p "$work/include"
  echo 'int printf(const char *, ...);' > "$work/include/stdio.h"
  cat > "$fake/clang" <<EOF
#!/bin/sh
case " \$* " in *" --target=arm-"*) exec $(command -v clang) -nostdinc -isystem "$work/include" "\$@";; esac
exec $(command -v clang) "\$@"
EOF
  chmod +x "$fake/clang"
  PATH="$fake:$PATH" "$probe" --with-cc clang --triple arm-unknown-linux-gnueabihf -o /dev/null \
    2>"$work/arm.log" || true
  grep -q '^found whether Cc supports --target: .*--target=arm-unknown-linux-gnueabihf' "$work/arm.log" ||
    fail "target flag not taken: $(cat "$work/arm.log")"
  grep -q '^found ARM ISA: ARMv7$' "$work/arm.log" || fail "ARM ISA: $(grep -A3 'ARM ISA' "$work/arm.log")"
  grep -q '^found ARM ABI: HARD$' "$work/arm.log" || fail "ARM ABI: $(grep -A3 'ARM ABI' "$work/arm.log")"
fi

# A signal mid-probe removes the probe's temporary directories, then ends it.
cat > "$fake/slowcc" <<EOF
#!/bin/sh
echo \$\$ > "$work/slowcc.pid"
exec sleep 10
EOF
chmod +x "$fake/slowcc"
set -m  # background jobs take SIGINT as a foreground one would
for sig in INT TERM HUP; do
  rm -f "$work/slowcc.pid"
  "$probe" -q --with-cc "$fake/slowcc" -o /dev/null 2>/dev/null &
  pid=$!
  for _ in $(seq 100); do [ -s "$work/slowcc.pid" ] && break; sleep 0.1; done
  [ -s "$work/slowcc.pid" ] || fail "the probe never ran its compiler"
  [ -n "$(ls "$TMPDIR")" ] || fail "no temporary directory while probing"
  kill "-$sig" "$pid"
  set +e; wait "$pid"; rc=$?; set -e
  kill "$(cat "$work/slowcc.pid")" 2>/dev/null || true
  [ "$rc" -eq $((128 + $(kill -l "$sig"))) ] || fail "SIG$sig: exit $rc"
  [ -z "$(ls "$TMPDIR")" ] || fail "SIG$sig left $(ls "$TMPDIR")"
done
set +m
# A signal ignored when the probe starts (nohup) stays ignored.
rm -f "$work/slowcc.pid"
(trap '' HUP; exec "$probe" -q --with-cc "$fake/slowcc" -o /dev/null 2>/dev/null) &
pid=$!
for _ in $(seq 100); do [ -s "$work/slowcc.pid" ] && break; sleep 0.1; done
kill -HUP "$pid"
sleep 0.5
kill -0 "$pid" 2>/dev/null || fail "an ignored SIGHUP ended the probe"
kill -TERM "$pid"
set +e; wait "$pid"; rc=$?; set -e
kill "$(cat "$work/slowcc.pid")" 2>/dev/null || true
[ "$rc" -eq 143 ] && [ -z "$(ls "$TMPDIR")" ] || fail "after an ignored SIGHUP: exit $rc, left '$(ls "$TMPDIR")'"
# With --keep-temp the directories stay.
rm -f "$work/slowcc.pid"
"$probe" -q --keep-temp --with-cc "$fake/slowcc" -o /dev/null 2>/dev/null &
pid=$!
for _ in $(seq 100); do [ -s "$work/slowcc.pid" ] && break; sleep 0.1; done
kill -TERM "$pid"
set +e; wait "$pid"; rc=$?; set -e
kill "$(cat "$work/slowcc.pid")" 2>/dev/null || true
[ "$rc" -eq 143 ] && [ -n "$(ls "$TMPDIR")" ] || fail "--keep-temp: exit $rc, left '$(ls "$TMPDIR")'"
echo "targets ok"
