#!/bin/sh
# End to end: probe this machine, read the description back, print it again.
# The printed text must come back byte for byte, and every usage mistake and
# damaged description must be refused with its own exit status.
set -eu
probe="$1"
work=$(mktemp -d "${TMPDIR:-/tmp}/quiven-probe-test.XXXXXX")
trap 'rm -rf "$work"' EXIT

"$probe" -v -o "$work/target.txt" 2>"$work/log" || { cat "$work/log"; exit 1; }
grep -q '^found for C compiler for linking command: CcLink$' "$work/log"
head -n 1 "$work/target.txt" | grep -qx 'Target'
[ "$(wc -l < "$work/target.txt")" -eq 42 ]

"$probe" --read "$work/target.txt" > "$work/again.txt"
cmp "$work/target.txt" "$work/again.txt"
"$probe" --read "$work/again.txt" -o "$work/third.txt"
cmp "$work/target.txt" "$work/third.txt"

# The description read from a respaced copy is the same description.
tr '\n' ' ' < "$work/target.txt" > "$work/flat.txt"
"$probe" --read "$work/flat.txt" | cmp - "$work/target.txt"

status() { set +e; "$@" >/dev/null 2>&1; echo $?; set -e; }
sed 's/tgtNm/tgtNM/' "$work/target.txt" > "$work/bad.txt"
[ "$(status "$probe" --read "$work/bad.txt")" -eq 1 ]
[ "$(status "$probe" --read "$work/missing.txt")" -eq 2 ]
[ "$(status "$probe" --no-such-option)" -eq 64 ]
[ "$(status "$probe" --read)" -eq 64 ]
[ "$(status "$probe" -q --with-cc "$work/no-such-cc")" -eq 1 ]
echo "round trip ok"
