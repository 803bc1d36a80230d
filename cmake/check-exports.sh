#!/usr/bin/env bash
# check-exports.sh LIB NAMESPACE_REGEX C_REGEX INCLUDE_DIR SOURCE_DIR API_MACRO
# Fails when the shared library LIB exports anything but what its public
# headers declare:
#  - the export macro API_MACRO is written only in the headers under
#    INCLUDE_DIR, never in SOURCE_DIR, so nothing private is marked for export;
#  - every strong dynamic symbol is in one of the library's C++ namespaces or
#    one of its C names, and its name is declared in a header under INCLUDE_DIR.
# Weak symbols (template instantiations, inline functions and the ABI data of
# exported types) and the sanitizer's ODR indicators are left aside: they carry
# no API of their own.
set -euo pipefail
lib=$1 ns=${2:-} cnames=${3:-} include=${4:-} source=${5:-} macro=${6:-}
status=0

if [ -n "$macro" ] && [ -d "$source" ]; then
  marked=$(grep -rlw -- "$macro" "$source" || true)
  if [ -n "$marked" ]; then
    echo "$macro marks declarations outside the public headers, in:"; echo "$marked"
    status=1
  fi
fi

symbols=$(nm -D --defined-only -C "$lib" |
  awk '$2 ~ /^[TDBR]$/ { $1=""; $2=""; sub(/^ +/, ""); print }' |
  grep -Ev '^(_init|_fini|_edata|_end|__bss_start)$|^__odr_asan[._]' || true)

bad=$(printf '%s\n' "$symbols" | sed '/^$/d' |
  { if [ -n "$ns" ]; then grep -Ev "(^|[ <(,*&])(${ns})"; else cat; fi; } |
  { if [ -n "$cnames" ]; then grep -Ev "^(${cnames})$"; else cat; fi; } || true)
if [ -n "$bad" ]; then
  echo "$lib exports symbols outside its namespaces:"
  echo "$bad" | head -50
  status=1
fi

# The name a symbol declares: what "typeinfo for", "vtable for" ... name, up
# to its parameter list, without template arguments, its last component.
declared_name() {
  awk '{
    s = $0
    sub(/^(typeinfo name for |typeinfo for |vtable for |VTT for |guard variable for )/, "", s)
    gsub(/\[abi:[a-z0-9]+\]/, "", s)
    if (match(s, /operator[^(]*\(/)) { print "operator"; next }
    out = ""; depth = 0
    for (i = 1; i <= length(s); i++) {
      c = substr(s, i, 1)
      if (c == "<") depth++
      else if (c == ">") depth--
      else if (c == "(" && depth == 0) break
      else if (depth == 0) out = out c
    }
    n = split(out, parts, "::"); name = parts[n]; sub(/^~/, "", name); gsub(/ /, "", name)
    print name
  }'
}

if [ -n "$include" ] && [ -n "$symbols" ]; then
  undeclared=$(printf '%s\n' "$symbols" | sed '/^$/d' | while IFS= read -r sym; do
    name=$(printf '%s\n' "$sym" | declared_name)
    [ "$name" = operator ] && continue
    grep -rqw -- "$name" "$include" || echo "$sym"
  done)
  if [ -n "$undeclared" ]; then
    echo "$lib exports symbols that no header under $include declares:"
    echo "$undeclared" | head -50
    status=1
  fi
fi

[ $status -eq 0 ] && echo "$lib: exports only what its public headers declare"
exit $status
