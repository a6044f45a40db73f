#!/usr/bin/env bash
# Builds everything twice, plainly and with the address and undefined-behaviour sanitisers,
# runs every test of both builds, and builds and runs a program against the installed plain
# build (scripts/check-install.sh).
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
jobs=$(nproc)
cmake -S . -B build -G Ninja -DFAMILY_WERROR=ON
cmake --build build -j "$jobs"
cmake -S . -B build-sanitize -G Ninja -DFAMILY_SANITIZE=ON -DFAMILY_BENCHMARKS=OFF -DFAMILY_WERROR=ON
cmake --build build-sanitize -j "$jobs"
status=0
echo "== tests (plain build)"
ctest --test-dir build -j "$jobs" --output-on-failure || status=1
echo "== tests (address and undefined-behaviour sanitisers)"
ASAN_OPTIONS=detect_leaks=1 UBSAN_OPTIONS=print_stacktrace=1 \
  ctest --test-dir build-sanitize -j "$jobs" --output-on-failure || status=1
echo "== installed package"
scripts/check-install.sh build || status=1
exit $status
