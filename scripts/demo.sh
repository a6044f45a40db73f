#!/usr/bin/env bash
# Builds the libraries and runs the demo program, which makes a model and reports what it did.
set -euo pipefail
cd "$(dirname "$0")/.."
scripts/install-deps.sh
cmake -S . -B build -G Ninja -DFAMILY_BENCHMARKS=OFF >/dev/null
cmake --build build --target modeller_demo
./build/examples/modeller_demo "$@"
