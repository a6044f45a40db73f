#!/usr/bin/env bash
# Installs a configured build into a temporary prefix and builds examples/consumer/ against the
# installed tree twice, with CMake's find_package and with pkg-config, running each program.
# Usage: scripts/check-install.sh <build dir>
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
prefix=$work/prefix
cmake --install "$build" --prefix "$prefix" > "$work/install.log"
libdir=$(find "$prefix" -name libsolcore.so -printf '%h\n' | head -n 1)

echo "== consumer built with find_package"
cmake -S examples/consumer -B "$work/consumer" -G Ninja -DCMAKE_PREFIX_PATH="$prefix" > "$work/configure.log"
cmake --build "$work/consumer" > "$work/build.log"
"$work/consumer/consumer" "$work/find_package.stl"

echo "== consumer built with pkg-config"
export PKG_CONFIG_PATH=$libdir/pkgconfig
# shellcheck disable=SC2046  # the flags are meant to split into words
c++ -std=c++20 -o "$work/consumer_pc" examples/consumer/consumer.cpp \
  $(pkg-config --cflags --libs setrix makrin meshor) -Wl,-rpath,"$libdir"
"$work/consumer_pc" "$work/pkg_config.stl"
