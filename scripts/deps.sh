#!/usr/bin/env bash
# Installs the Debian packages that the build needs, when any is missing.
# Sourced by the other scripts; everything it says goes to standard error.
#
# Required: the compiler, CMake, the libraries the code links, and what the
# tests read (the XHTML DTDs and their validator).
olvex_packages=(g++ cmake ninja-build pkg-config libgmp-dev libicu-dev libgtest-dev libgmock-dev
                libbenchmark-dev binutils libxml2-dev libxml2-utils w3c-sgml-lib)
# Optional: each adds tests when present, and the build runs without it.
#   clang, libclang-rt-14-dev  the path literals checked under a second compiler, and the fuzz run
#   autotools-dev              config.sub, for the triple normalisation tests
#   libboost-dev               cpp_int, a peer of the big-number benchmarks
olvex_optional_packages=(clang libclang-rt-14-dev autotools-dev libboost-dev)

olvex_missing() {
  local p
  for p in "$@"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || echo "$p"
  done
}

olvex_install_deps() {
  local missing optional
  mapfile -t missing < <(olvex_missing "${olvex_packages[@]}")
  mapfile -t optional < <(olvex_missing "${olvex_optional_packages[@]}")
  [ ${#missing[@]} -eq 0 ] && [ ${#optional[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq >&2
    if [ ${#missing[@]} -gt 0 ]; then
      echo "installing: ${missing[*]}" >&2
      apt-get install -y -qq "${missing[@]}" >/dev/null
    fi
    if [ ${#optional[@]} -gt 0 ]; then
      echo "installing (optional): ${optional[*]}" >&2
      apt-get install -y -qq "${optional[@]}" >/dev/null ||
        echo "optional packages not installed; the tests they add are skipped" >&2
    fi
  else
    if [ ${#optional[@]} -gt 0 ]; then
      echo "optional Debian packages missing (their tests are skipped): ${optional[*]}" >&2
    fi
    if [ ${#missing[@]} -gt 0 ]; then
      echo "missing Debian packages; install them with:" >&2
      echo "  sudo apt-get install -y ${missing[*]}" >&2
      return 1
    fi
  fi
}
