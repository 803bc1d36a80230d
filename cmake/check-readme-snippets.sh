#!/usr/bin/env bash
# check-readme-snippets.sh SOURCE_DIR WORK_DIR CXX LIBRARY...
# Compiles every ```cpp block of the README files under SOURCE_DIR against the
# libraries given, and runs each block that a ```output block follows,
# comparing what it prints with that block.  A block's #include lines go to
# the top of its file; a block without a main function becomes the body of one.
set -euo pipefail
src=$1 work=$2 cxx=$3; shift 3
libs=("$@")
rm -rf "$work"; mkdir -p "$work"

includes=()
for d in "$src"/*/include; do includes+=(-I"$d"); done
link=()
for l in "${libs[@]}"; do link+=("$l" -Wl,-rpath,"$(dirname "$l")"); done

# Cut each README into numbered blocks: N.cpp, and N.out when an output block follows.
n=0
while IFS= read -r readme; do
  rel=${readme#"$src/"}
  awk -v dir="$work" -v rel="$rel" -v start="$n" '
    BEGIN { n = start; mode = "" }
    /^[ \t]*```cpp[ \t]*$/ { n++; mode = "cpp"; file = dir "/" n ".cpp";
                             print rel ":" NR > (dir "/" n ".where"); last = n; next }
    /^[ \t]*```output[ \t]*$/ { if (last == n && n > 0 && !used[n]) { mode = "out"; used[n] = 1;
                                file = dir "/" n ".out"; printf "" > file } else mode = "skip"; next }
    /^[ \t]*```/ { if (mode == "cpp") last = n; else last = -1; mode = ""; next }
    mode == "cpp" || mode == "out" { line = $0; sub(/^  /, "", line); print line > file; next }
    NF > 0 { last = -1 }
    END { print n > (dir "/count") }
  ' "$readme"
  n=$(cat "$work/count")
done < <(find "$src" -name README.md -not -path '*/build/*' -not -path '*/.git/*' | sort)

check_block() {
  local i=$1 where body
  where=$(cat "$work/$i.where")
  body="$work/$i.cpp"
  {
    grep -E '^[[:space:]]*#include' "$body" || true
    if grep -qE '\bmain[[:space:]]*\(' "$body"; then
      grep -vE '^[[:space:]]*#include' "$body"
    else
      echo 'int main() {'
      grep -vE '^[[:space:]]*#include' "$body"
      echo '}'
    fi
  } >"$work/$i.full.cpp"
  if ! "$cxx" -std=c++20 -Wno-unused-result -Wno-unused-variable "${includes[@]}" \
       "$work/$i.full.cpp" -o "$work/$i.exe" "${link[@]}" 2>"$work/$i.err"; then
    echo "$where: the block does not compile"; head -20 "$work/$i.err"; return 1
  fi
  if [ -f "$work/$i.out" ]; then
    if ! (cd "$work" && "./$i.exe") >"$work/$i.got" 2>&1 || ! diff -u "$work/$i.out" "$work/$i.got"; then
      echo "$where: the block does not print what its output block shows"; return 1
    fi
  fi
}
failed=0
for i in $(seq 1 "$n"); do
  check_block "$i" >"$work/$i.log" 2>&1 &
  if [ $((i % $(nproc))) -eq 0 ]; then wait; fi
done
wait
for i in $(seq 1 "$n"); do
  if [ -s "$work/$i.log" ]; then cat "$work/$i.log"; failed=1; fi
done
[ $failed -eq 0 ] || exit 1
echo "$n README blocks compile; those with an output block print it"
