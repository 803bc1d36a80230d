#!/usr/bin/env bash
# check-install.sh BUILD_DIR STAGE_DIR CXX
# Installs the build into STAGE_DIR/prefix, then, against that prefix only:
# compiles every public header on its own, and builds and runs the consumer
# program once through the CMake package and once through pkg-config.
set -euo pipefail
build=$1 stage=$2 cxx=$3
here=$(cd "$(dirname "$0")" && pwd)
prefix=$stage/prefix
rm -rf "$stage"
mkdir -p "$stage"
cmake --install "$build" --prefix "$prefix" >"$stage/install.log"
libdir=$prefix/lib
[ -d "$libdir" ] || libdir=$(dirname "$(find "$prefix" -name 'libardeck.so' | head -1)")

# Every public header compiles by itself with nothing but the prefix.
find "$prefix/include" -name '*.hpp' -o -name '*.h' | sort >"$stage/headers"
compile_alone() {
  local rel=${1#"$prefix/include/"} lang=c++ std=-std=c++20
  case $rel in *.h) lang=c std=-std=c11;; esac
  printf '#include <%s>\n' "$rel" |
    "$cxx" -x $lang $std -fsyntax-only -I"$prefix/include" - 2>&1 ||
    { echo "public header does not compile on its own: $rel"; return 1; }
}
export -f compile_alone; export prefix cxx
xargs -P "$(nproc)" -I{} bash -c 'compile_alone {}' <"$stage/headers"
echo "$(wc -l <"$stage/headers") public headers compile on their own"

expected=$'-36893488147419103232\n/usr/lib\n<p>a &amp; b</p>\n7\nJust (-3)'

# Through the CMake package.
cmake -S "$here/consumer" -B "$stage/cmake-build" -DCMAKE_PREFIX_PATH="$prefix" \
      -DCMAKE_CXX_COMPILER="$cxx" >"$stage/cmake.log"
cmake --build "$stage/cmake-build" >>"$stage/cmake.log"
got=$("$stage/cmake-build/consumer")
[ "$got" = "$expected" ] || { echo "CMake consumer printed:"; echo "$got"; exit 1; }
echo "find_package(olvex): consumer built and ran"

# Through pkg-config.
export PKG_CONFIG_PATH=$libdir/pkgconfig
mods="ardeck locus vellum pellow ottrel falkin quiven tolmer"
# shellcheck disable=SC2046
"$cxx" -std=c++20 "$here/consumer/consumer.cpp" -o "$stage/consumer-pc" \
       $(pkg-config --cflags --libs $mods) -Wl,-rpath,"$libdir"
got=$("$stage/consumer-pc")
[ "$got" = "$expected" ] || { echo "pkg-config consumer printed:"; echo "$got"; exit 1; }
echo "pkg-config: consumer built and ran"
