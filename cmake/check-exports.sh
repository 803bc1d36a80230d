#!/usr/bin/env bash
# check-exports.sh LIB NAMESPACE_REGEX C_REGEX
# Fails when the shared library LIB defines a strong dynamic symbol that is
# neither in one of its exported C++ namespaces nor one of its exported C names.
# Weak symbols (template instantiations, inline functions and the ABI data of
# exported types) and the sanitizer's ODR indicators are left aside: they carry
# no API of their own.
set -euo pipefail
lib=$1 ns=${2:-} cnames=${3:-}
bad=$(nm -D --defined-only -C "$lib" |
  awk '$2 ~ /^[TDBR]$/ { $1=""; $2=""; sub(/^ +/, ""); print }' |
  grep -Ev '^(_init|_fini|_edata|_end|__bss_start)$|^__odr_asan[._]' |
  { if [ -n "$ns" ]; then grep -Ev "(^|[ <(,*&])(${ns})"; else cat; fi; } |
  { if [ -n "$cnames" ]; then grep -Ev "^(${cnames})$"; else cat; fi; } || true)
if [ -n "$bad" ]; then
  echo "$lib exports symbols outside its public API:"
  echo "$bad" | head -50
  exit 1
fi
echo "$lib: exports only its public API"
