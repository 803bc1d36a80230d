#!/usr/bin/env bash
# Installs the Debian packages that the build needs, when any is missing.
# Sourced by the other scripts.
olvex_packages=(g++ cmake ninja-build pkg-config libgmp-dev libicu-dev libgtest-dev libgmock-dev
                libbenchmark-dev binutils libxml2-dev libxml2-utils w3c-sgml-lib autotools-dev
                clang libclang-rt-14-dev)

olvex_install_deps() {
  local missing=()
  for p in "${olvex_packages[@]}"; do
    dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q 'install ok installed' || missing+=("$p")
  done
  [ ${#missing[@]} -eq 0 ] && return 0
  if [ "$(id -u)" -eq 0 ]; then
    echo "installing: ${missing[*]}"
    export DEBIAN_FRONTEND=noninteractive
    apt-get update -qq && apt-get install -y -qq "${missing[@]}" >/dev/null
  else
    echo "missing Debian packages; install them with:" >&2
    echo "  sudo apt-get install -y ${missing[*]}" >&2
    return 1
  fi
}
